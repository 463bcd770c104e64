"""The system console of a dedicated server: its streams, its window on Windows, and the ways it ends."""
import signal
import subprocess

from harness import EXECUTABLE, PATIENCE, WINDOWS, EngineTest, desktop, wait_until
from user import Window, xdotool

CONSOLE_TITLE = "Nemra tolmar2021 Console"


class StreamsTest(EngineTest):
    def test_end_of_input_ends_the_last_line_but_not_the_server(self):
        engine = self.server()
        engine.process.stdin.write(b"echo ^1last line; wait 50; echo still here; quit")
        engine.process.stdin.close()
        self.assertEqual(engine.wait(), 0)
        self.assertIn("last line\nstill here\n", engine.output)
        self.assertNotIn("^1", engine.output)


if WINDOWS:
    class WindowTest(EngineTest):
        def test_typing_completion_history_and_closing(self):
            engine = self.server(con_title="Operator")
            window = Window("Operator")
            window.type("/ech\t typed\n")
            engine.expect(r"^\]\\echo +typed\ntyped$")

            window.press("Up", "BackSpace", "Return")
            engine.expect("^type$")
            window.close()
            self.assertEqual(engine.wait(), 0)

        def test_closing_the_console_of_a_client_only_hides_it(self):
            engine = self.client(viewlog=1)
            Window(CONSOLE_TITLE).close()
            wait_until(lambda: engine.get("viewlog") == "0", "the console to hide")
            self.assertFalse(xdotool("search", "--onlyvisible", "--name", f"^{CONSOLE_TITLE}$"))
            engine.quit()

        # Deliberate, see docs/choices.md: only the main thread's faults resume.
        def test_a_crash_is_a_drop_error_every_time(self):
            engine = self.server(developer=1)
            for _ in range(2):
                engine.send("crash")
                engine.expect(r"Unhandled exception caught\nException Code: \w+\nException Address: \w+ \(VMA\)")
                self.assertEqual(engine.run("echo alive"), "alive\n")
            engine.quit()

        # Deliberate, see docs/choices.md: the wait needs a window and nobody reading.
        def test_a_fatal_error_stays_on_the_screen_when_nobody_reads_the_output(self):
            self.server().quit()  # Wine is up
            nowhere = dict.fromkeys(("stdin", "stdout", "stderr"), subprocess.DEVNULL)
            process = subprocess.Popen(["wine", EXECUTABLE, *f"+set fs_homepath Z:{self.home} +set con_title Doomed".split(),
                                        *"+set dedicated 1 +set com_hunkMegs 4096".split()], env=desktop(), **nowhere)
            self.addCleanup(process.kill)
            window = Window("Doomed")
            wait_until(lambda: window.shows("#FF0000"), "the banner")
            window.close()
            self.assertEqual(process.wait(PATIENCE), 1)
else:
    class SignalTest(EngineTest):
        def test_signals_quit_cleanly(self):
            for number in (signal.SIGINT, signal.SIGTERM):
                engine = self.server()
                engine.run(f"seta signal {number.name}")
                engine.process.send_signal(number)
                self.assertEqual(engine.wait(), 0)
                self.assertIn(number.name, (engine.game / "y3config.cfg").read_text())
