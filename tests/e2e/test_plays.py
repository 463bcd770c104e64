"""One evening with the sample, as a player spends it, with the settings that it ships with."""
import array
import re
import subprocess

from harness import EngineTest, desktop, wait_until
from test_client import ACTIVE, await_state, state
from user import Window, xdotool

DISCONNECTED = 1


def place(client):
    return re.search(r"predicted (-?\d+ -?\d+ -?\d+)", client.run("where"))[1]


def colours(client, name):
    """The pixels of a screenshot shrunk to 8 by 8, as ffmpeg shrinks it."""
    path = client.game / "screenshots" / f"{name}.jpg"
    client.run(f"screenshotJPEG {name}")
    wait_until(path.exists, "the screenshot")
    scaled = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vf", "scale=8:8:flags=area",
                             "-f", "rawvideo", "-pix_fmt", "gray", "-"], capture_output=True, check=True)
    return scaled.stdout


def is_heard(samples):
    return max(map(abs, samples), default=0) > 1000


class PlayTest(EngineTest):
    def assert_world_is_drawn(self, client, name):
        shades = colours(client, name)
        self.assertGreater(max(shades) - min(shades), 40, f"{name} is nearly one colour")
        self.assertGreater(len(set(shades)), 8, f"{name} is nearly one colour")

    def assert_sound_is_heard(self):
        with subprocess.Popen(["parec", "--raw", "--format=s16le", "--channels=1", "--rate=22050", "--latency-msec=50",
                               "--device=null.monitor"], env=desktop(), stdout=subprocess.PIPE) as recorder:
            try:
                wait_until(lambda: is_heard(array.array("h", recorder.stdout.read(2 * 1000))), "a sound")
            finally:
                recorder.terminate()

    def test_an_evening_with_the_sample(self):
        # The developer's commands include the one that raises a drop error.
        client = self.client(developer=1)
        self.assertRegex(client.output, "VM file ui compiled")
        self.assertEqual(state(client), DISCONNECTED)
        window = Window("Nemra tolmar2021")
        client.run("wait 10")
        window.press("Return")
        await_state(client, ACTIVE)
        self.assertEqual(client.get("sv_pure"), "1")
        for module in "yagame", "cgame":
            self.assertRegex(client.output, f"VM file {module} compiled")

        client.run("record evening")
        start = place(client)
        xdotool("keydown", "w")
        self.addCleanup(xdotool, "keyup", "w")
        wait_until(lambda: place(client) != start, "the runner to move")
        self.assert_sound_is_heard()
        xdotool("keyup", "w")
        client.run("wait 20; stoprecord")

        client.run("vid_restart")
        await_state(client, ACTIVE)
        self.assert_world_is_drawn(client, "after-restart")
        client.run("snd_restart")
        self.assert_sound_is_heard()

        client.send("map course")
        client.expect("CL_InitCGame")
        await_state(client, ACTIVE)
        client.send("error now")
        client.expect("Testing drop error")
        await_state(client, DISCONNECTED)

        client.send("demo evening; video evening")
        client.expect(r"Wrote \d+:\d+ frames to videos/evening.avi")
        probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                "stream=nb_read_frames", "-of", "csv=p=0", client.game / "videos/evening.avi"],
                               capture_output=True, text=True, check=True)
        self.assertGreater(int(probe.stdout), 10)
        client.quit()
