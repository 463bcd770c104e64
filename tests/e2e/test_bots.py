"""A bot of the sample's game module, driven by the bot library, on a dedicated server."""
from harness import EngineTest

FINISH = r"^Runner finished in (\d+)\.\d+$"
SAID = r"^Runner: finish line, (?:made it|there)!$"
DONE = r"^Runner: course finished$"
LIMIT = 15  # seconds of the course's clock; a straight run takes about 8


class BotTest(EngineTest):
    def expect_run(self, engine):
        self.assertLess(int(engine.expect(FINISH)[1]), LIMIT)
        engine.expect(SAID)
        engine.expect(DONE)

    def test_the_bytecode_bot_finishes_again_after_a_restart_and_on_a_new_map(self):
        engine = self.server("devmap course", vm_game=2, bot_enable=1)
        engine.expect("^AAS initialized.$")
        self.assertIn("compiled", engine.run("vminfo").lower())
        engine.send("timescale 10; addbot")
        self.expect_run(engine)

        # The library stays set up over a restart, and so does the bot. A new map sets the library up again, and
        # the bot, which stays as well, with it.
        self.assertNotIn("BotLib Initialization", engine.run("map_restart 0"))
        self.expect_run(engine)
        self.assertIn("BotLib Initialization", engine.run("map course"))
        self.expect_run(engine)
        engine.quit()

    def test_without_bot_enable_there_are_no_bots(self):
        engine = self.server("map course")
        self.assertIn("Bots are not enabled.", engine.run("addbot"))
        engine.quit()
