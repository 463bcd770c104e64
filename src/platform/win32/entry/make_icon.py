"""Draws the program's icon, an amber N on a slate tile: make_icon.py <output.ico>"""

import struct
import sys
from pathlib import Path

SIZES = (16, 32, 48, 64)
SAMPLES = 4  # along each side of a pixel
TILE = (46, 52, 72)
LETTER = (255, 176, 46)
CORNER = 0.2
LEFT, RIGHT, TOP, BOTTOM, STROKE = 0.24, 0.76, 0.2, 0.8, 0.14


def color_at(x, y):
    """The colour at a point of the unit square; None outside the tile."""
    beyond_x, beyond_y = (max(abs(v - 0.5) - (0.5 - CORNER), 0) for v in (x, y))
    if beyond_x**2 + beyond_y**2 > CORNER**2:
        return None
    diagonal = LEFT + (RIGHT - STROKE - LEFT) * (y - TOP) / (BOTTOM - TOP)
    on_stroke = any(start <= x <= start + STROKE for start in (LEFT, diagonal, RIGHT - STROKE))
    return LETTER if on_stroke and TOP <= y <= BOTTOM else TILE


def pixel(column, row, size):
    offsets = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
    samples = [color_at((column + dx) / size, (row + dy) / size) for dx in offsets for dy in offsets]
    covered = [sample for sample in samples if sample]
    red, green, blue = (sum(sample[i] for sample in covered) // max(len(covered), 1) for i in range(3))
    return bytes((blue, green, red, 255 * len(covered) // len(samples)))


def bitmap(size):
    """A 32-bit bitmap from the bottom up, and behind it an empty mask, which counts towards its height."""
    header = struct.pack("<IiiHH24x", 40, size, 2 * size, 1, 32)
    pixels = b"".join(pixel(column, row, size) for row in reversed(range(size)) for column in range(size))
    return header + pixels + bytes((size + 31) // 32 * 4 * size)


def icon():
    header, entry = struct.Struct("<HHH"), struct.Struct("<BBxxHHII")
    directory, images = header.pack(0, 1, len(SIZES)), b""
    for size in SIZES:
        image = bitmap(size)
        directory += entry.pack(size, size, 1, 32, len(image), header.size + len(SIZES) * entry.size + len(images))
        images += image
    return directory + images


Path(sys.argv[1]).write_bytes(icon())
