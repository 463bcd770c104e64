"""What the client shows besides the game: a cinematic full screen, and the course's triggers."""
import re
import subprocess

from harness import EngineTest, wait_until

ACTIVE = 8
CINEMATIC = 9


def state(client):
    return int(re.search(r"state: (\d+)", client.run("clientinfo"))[1])


def shot(client, name):
    """The mean colour of a screenshot, as ffmpeg averages it."""
    path = client.game / "screenshots" / f"{name}.jpg"
    client.run(f"screenshotJPEG {name}")
    wait_until(path.exists, "the screenshot")
    scaled = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vf", "scale=1:1:flags=area",
                             "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True)
    return tuple(scaled.stdout)


class MediaTest(EngineTest):
    def test_a_cinematic_fills_the_screen_until_it_is_stopped(self):
        video = self.home / "velkor" / "video"
        video.mkdir()
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                        "color=c=0x3060c0:size=256x256:rate=30:duration=1", "-c:v", "roqvideo", video / "blue.roq"],
                       check=True)
        client = self.client()
        client.run("cinematic blue.roq 2")
        self.assertEqual(state(client), CINEMATIC)
        for got, wanted in zip(shot(client, "cinematic"), (0x30, 0x60, 0xc0)):
            self.assertAlmostEqual(got, wanted, delta=12)

        client.run("disconnect")
        self.assertNotEqual(state(client), CINEMATIC)
        client.quit()

    def test_the_start_line_shows_green_while_triggers_are_drawn(self):
        client = self.client("map course")
        wait_until(lambda: state(client) == ACTIVE, "the course")
        red, green, _ = shot(client, "plain")
        client.run("r_renderTriggerBrushes 1")
        tinted_red, tinted_green, _ = shot(client, "triggers")
        self.assertGreater(tinted_green - tinted_red, green - red + 20)
        client.quit()

    # Deliberate, see docs/choices.md: a name too long for a path is refused, not cut.
    def test_a_name_too_long_for_a_path_is_refused_and_the_client_goes_on(self):
        # Cut where a path ends, the name would end in ".dll", which only the engine's own mistake may ask for.
        stem = "a" * (2 * 260 - len("\\velkor\\screenshots\\.dll"))
        client = self.client()
        for command in ("screenshot", "screenshotJPEG", "screenshotBMP"):
            name = f"{stem}.dllx"
            client.send(f"{command} {name}")
            client.expect(r"refusing a name of \d+ characters, too long for a path")
        client.quit()
        self.assertEqual([path for path in client.game.rglob("*") if "aaaa" in path.name], [])
