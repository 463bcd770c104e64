"""Makes the sample's sounds and its music, the same bytes every time: synthesize.py <output folder>"""

import math
import random
import struct
import sys
import wave
from pathlib import Path

RATE = 22050
FULL_SCALE = 32767
ATTACK_SECONDS = 0.004


def pitch(semitones_above_a4):
    return 440 * 2 ** (semitones_above_a4 / 12)


def shaped(samples, level):
    """Rises at once and dies away to nothing, so that neither end clicks."""
    count = len(samples)
    return [level * s * min(i / (ATTACK_SECONDS * RATE), 1) * (1 - i / count) ** 2 for i, s in enumerate(samples)]


def tone(seconds, start_hz, end_hz=None, level=0.5):
    """A sine with a little of its octave, gliding between two pitches."""
    glide = ((end_hz or start_hz) - start_hz) / (2 * seconds)
    phases = (math.tau * t * (start_hz + glide * t) for t in (i / RATE for i in range(int(seconds * RATE))))
    return shaped([0.8 * math.sin(phase) + 0.2 * math.sin(2 * phase) for phase in phases], level)


def noise(seconds, brightness, level=0.5):
    """Brightness runs from a rumble near 0 to a hiss at 1."""
    source, smoothed, samples = random.Random(1), 0.0, []
    for _ in range(int(seconds * RATE)):
        smoothed += brightness * (2 * source.random() - 1 - smoothed)
        samples.append(smoothed)
    peak = max(map(abs, samples))
    return shaped([sample / peak for sample in samples], level)


def mix(*parts, loop_seconds=None):
    """Sums (start in seconds, samples) pairs. In a loop, what rings past the end is heard at the beginning."""
    starts = [int(start * RATE) for start, _ in parts]
    length = int(loop_seconds * RATE) if loop_seconds else max(at + len(p[1]) for at, p in zip(starts, parts))
    total = [0.0] * length
    for at, (_, samples) in zip(starts, parts):
        for i, sample in enumerate(samples, at):
            total[i % length] += sample
    return total


def arpeggio(notes, step_seconds):
    return mix(*((i * step_seconds, tone(0.4, pitch(note), level=0.35)) for i, note in enumerate(notes)))


def hum():
    """One second of whole cycles, which loops without a seam."""
    partials = ((55, 0.25), (110, 0.15), (112, 0.08), (165, 0.05))
    return [sum(level * math.sin(math.tau * hz * i / RATE) for hz, level in partials) for i in range(RATE)]


def music():
    """Four bars: the bass and the drum in both ears, the broken chords from side to side."""
    eighth, per_bar = 0.25, 8
    chords = ((0, 3, 7), (-4, 0, 3), (3, 7, 10), (-2, 2, 5))
    sides = ([], [])
    for bar, chord in enumerate(chords):
        for step in range(per_bar):
            start = (bar * per_bar + step) * eighth
            sides[step % 2].append((start, tone(0.45, pitch(chord[(0, 1, 2, 1)[step % 4]]), level=0.3)))
            for side in sides if step % 2 == 0 else ():
                side.append((start, tone(0.5, pitch(chord[0] - 24), level=0.35)))
                side.append((start, noise(0.05, 0.9, 0.12) if step % 4 else tone(0.12, 120, 45, 0.3)))
    return [mix(*side, loop_seconds=len(chords) * per_bar * eighth) for side in sides]


def write(path, channels):
    path.parent.mkdir(parents=True, exist_ok=True)
    samples = [round(FULL_SCALE * max(-1, min(sample, 1))) for frame in zip(*channels) for sample in frame]
    with wave.open(str(path), "wb") as file:
        file.setparams((len(channels), 2, RATE, 0, "NONE", ""))
        file.writeframes(struct.pack(f"<{len(samples)}h", *samples))


def main(folder):
    sounds = {
        "feedback/hit": tone(0.12, 880, 660),
        "menu/move": tone(0.05, 660, level=0.3),
        "menu/select": arpeggio((7, 12), 0.06),
        "player/jump": tone(0.18, 220, 440),
        "player/land": mix((0, tone(0.15, 110, 50)), (0, noise(0.1, 0.15, 0.4))),
        "player/step": noise(0.08, 0.25, 0.3),
        "world/door": mix((0, noise(0.9, 0.04)), (0, tone(0.9, 70, 95, 0.3))),
        "world/hum": hum(),
        "world/start": arpeggio((3, 10), 0.12),
        "world/finish": arpeggio((3, 7, 10, 15), 0.12),
    }
    for name, samples in sounds.items():
        write(folder / "sound" / f"{name}.wav", [samples])
    write(folder / "music" / "course.wav", music())


main(Path(sys.argv[1]))
