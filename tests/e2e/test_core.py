"""Start-up, scripts, configuration, errors and the journal."""
from harness import WINDOWS, EngineTest


class CoreTest(EngineTest):
    def test_command_line_scripts_and_log(self):
        (self.home / "velkor/script.cfg").write_text('set next "echo second $; wait; echo third"\necho first; vstr next\n')
        engine = self.start("exec script", "quit", dedicated=1, logfile=2, greeting="a + b")
        self.assertEqual(engine.wait(), 0)
        self.assertIn("execing script.cfg\nfirst\nsecond $\nthird\n", engine.output)
        self.assertNotIn("WARNING", engine.output)
        self.assertIn("first\nsecond", (engine.game / "yconsole.log").read_text())

    def test_configuration_survives_a_run_unless_safe(self):
        first = self.server()
        first.run('seta colour "dark red"; bind F5 "say hi; say ho"')
        first.quit()
        saved = (first.game / "y3config.cfg").read_bytes()
        self.assertIn(b'bind F5 "say hi; say ho"\r\n', saved)

        second = self.server(greeting="a + b")
        self.assertEqual((second.get("colour"), second.get("greeting")), ("dark red", "a + b"))
        second.send("game_restart velkor; quit")
        self.assertEqual(second.wait(), 0)
        self.assertEqual((first.game / "y3config.cfg").read_bytes(), saved)

        self.assertIn("does not exist", self.server("safe").run("print colour"))

    def test_drop_error_resumes_and_fatal_error_ends(self):
        engine = self.server(developer=1)
        engine.send("error x; echo skipped")
        engine.expect("ERROR: Testing drop error")
        self.assertEqual(engine.get("com_errorMessage"), "Testing drop error")
        self.assertNotIn("skipped\n", engine.output)

        engine.send("error")
        self.assertEqual(engine.wait(), 1)
        self.assertIn("Testing fatal error", engine.output)

    def test_impossible_hunk_is_fatal(self):
        engine = self.start(dedicated=1, com_hunkMegs=4096)
        self.assertEqual(engine.wait(), 1)
        self.assertIn("Hunk data failed to allocate 4096 megs", engine.output)

    def test_journal_replays_input_and_scripts(self):
        script = self.home / "velkor/script.cfg"
        script.write_text("echo as recorded\n")
        recording = self.server(journal=1)
        recording.run("exec script")
        recording.quit()

        script.write_text("echo changed since\n")
        replay = self.start(dedicated=1, journal=2)
        self.assertEqual(replay.wait(), 0)
        self.assertIn("as recorded", replay.output)

        for name, offset, error in (("journal.dat", 16, "Error reading from journal file"),
                                    ("journaldata.dat", 0, "Read from journalDataFile failed")):
            journal = recording.game / name
            intact = journal.read_bytes()
            journal.write_bytes(intact[:offset] + b"\xff\xff\xff\x7f" + intact[offset + 4:])
            replay = self.start(dedicated=1, journal=2)
            self.assertEqual(replay.wait(), 1)
            self.assertIn(error, replay.output)
            journal.write_bytes(intact)
