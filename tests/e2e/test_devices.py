"""The client's window, keyboard, mouse, clipboard and sound device, against a real desktop and sound server."""
import array
import re
import subprocess

from harness import WINDOWS, EngineTest, desktop, wait_until
from user import Window, xdotool

TITLE = "Nemra tolmar2021"


class DeviceTest(EngineTest):
    def playing(self, **settings):
        """A client in the sample's map, where keys and buttons go to their bindings."""
        engine = self.client("devmap course", **settings)
        wait_until(lambda: "predicted" in engine.run("where"), "the map")
        return engine, Window(TITLE)

    def heading(self, engine):
        """In degrees to the left."""
        return int(re.search(r"facing (\S+)", engine.run("wait 2; where"))[1])

    def test_keys_fire_their_bindings_and_focus_releases_them(self):
        engine, window = self.playing()
        for pressed, name in {"q": "q", "F5": "F5", "Up": "UPARROW", "KP_Enter": "KP_ENTER", "Control_R": "CTRL",
                              "Super_L": "WINDOWS"}.items():
            engine.run(f'bind {name} "echo got {name}"')
            window.press(pressed)
            engine.expect(f"^got {name}$")

        engine.run("set +held 0; set -held 0; bind k +held")  # these note the key's number
        xdotool("keydown", "k")
        self.addCleanup(xdotool, "keyup", "k")
        wait_until(lambda: engine.get("+held") != "0", "the press")
        self.assertEqual(engine.get("-held"), "0")
        xdotool("windowminimize", window.id)
        wait_until(lambda: engine.get("-held") != "0", "the release")

    def test_the_minimize_hot_key_and_command(self):
        engine, window = self.playing()
        hidden = lambda: not xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$")
        if WINDOWS:
            engine.run("in_minimize ctrl+alt+m; in_restart")
            window.press("ctrl+alt+m")
            wait_until(hidden, "the hot key to minimize the window")
            window.activate()

        engine.run("minimize")
        wait_until(hidden, "the command to minimize the window")
        engine.quit()

    # Deliberate, see docs/choices.md: the cursor path takes the window system's wheel.
    def test_mouse_buttons_wheel_and_motion(self):
        engine, _ = self.playing()
        buttons = {1: "MOUSE1", 3: "MOUSE2", 2: "MOUSE3", 4: "MWHEELUP", 5: "MWHEELDOWN", 8: "MOUSE4"}
        for source, lagged in (1, 0), (-1, 0), (-1, 1):
            engine.run(f"in_mouse {source}; in_lagged {lagged}; in_restart; wait 5")
            for button, name in buttons.items():
                engine.run(f'bind {name} "echo got {name}"')
                xdotool("click", button)
                engine.expect(f"^got {name}$")

            before = self.heading(engine)
            wait_until(lambda: xdotool("mousemove_relative", 50, 0) or 10 < (before - self.heading(engine)) % 360 < 180,
                       "a turn to the right")

    def test_console_takes_text_and_the_clipboard(self):
        engine = self.client()
        window = Window(TITLE)
        subprocess.run(["xclip", "-selection", "clipboard"], input=b"pasted\nsecond line", env=desktop(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window.press("grave")
        window.type("/echo Typed_1x")
        window.press("BackSpace", "space", "ctrl+v", "Return")
        engine.expect("^Typed_1 pasted$")

    def test_alt_enter_toggles_full_screen_and_closing_quits(self):
        engine = self.client()
        for size, fullscreen in ((1280, 1024), "1"), ((640, 360), "0"):
            Window(TITLE).press("alt+Return")
            engine.expect("created window")
            self.assertEqual(engine.get("r_fullscreen"), fullscreen)
            wait_until(lambda: Window(TITLE).size() == size, f"a window of {size}")

        Window(TITLE).close()
        self.assertEqual(engine.wait(), 0, engine.output[-4000:])

    def test_a_borderless_window_is_kept_on_its_monitor(self):
        engine = self.client(r_noborder=1, vid_xpos=5000, vid_ypos=30)
        window = Window(TITLE)
        self.assertEqual(window.size(), (640, 360))
        self.assertIn("Position: 640,30 ", xdotool("getwindowgeometry", window.id))
        engine.quit()

    def test_every_driver_plays_the_test_tone(self):
        engine, _ = self.playing()
        for driver in ("WASAPI", "DirectSound", "WASAPI") if WINDOWS else ("SDL", "SDL"):
            self.assertIn(f"Using {driver} subsystem", engine.run(f"set s_driver {driver}; snd_restart; s_info"))
            engine.run("s_testsound 1")
            with subprocess.Popen(["parec", "--raw", "--format=s16le", "--channels=1", "--rate=22050", "--latency-msec=50",
                                   "--device=null.monitor"], env=desktop(), stdout=subprocess.PIPE) as recorder:
                try:
                    wait_until(lambda: is_test_tone(array.array("h", recorder.stdout.read(2 * 1000))), f"{driver}'s tone")
                finally:
                    recorder.terminate()
        engine.quit()


def is_test_tone(samples):
    """A sine of 0.1 radians a frame and an amplitude of 20000."""
    rises = sum(a < 0 <= b for a, b in zip(samples, samples[1:]))
    return 15 <= rises <= 17 and 19000 < max(samples) < 21000
