"""The sample's second map, the mill, where runners and bots meet movers, a ladder, water, a teleporter and a jump pad."""
import re

from harness import EngineTest, wait_until
from user import Window, xdotool

FINISH = r"^Runner finished in (\d+)\.\d+$"
DONE = r"^Runner: course finished$"
LIMIT = 30  # seconds of the mill's clock; the bot's run takes about 15
TITLE = "Nemra tolmar2021"

# The bobbing platform swings round once in this time, and is at the near ledge three quarters of the way round.
BOB_PERIOD_MSEC = 4000
BOB_AT_NEAR_LEDGE_MSEC = 3000


class MillTest(EngineTest):
    def test_a_bot_runs_the_mill_and_answers_a_question(self):
        engine = self.server("devmap mill", vm_game=2, bot_enable=1)
        engine.expect("^AAS initialized.$")
        engine.send("timescale 10; addbot")
        engine.expect(r"^loaded runner from bots/runner_t\.c$")

        # The reply chats match the question and take the word that it asks about.
        engine.send("say Runner, how is the wheel?")
        engine.expect(r"^Runner: the wheel turns well, thank you$")
        self.assertLess(int(engine.expect(FINISH)[1]), LIMIT)
        engine.expect(DONE)
        engine.quit()

    def test_a_player_runs_the_mill_by_the_keys(self):
        client = self.client("devmap mill")
        wait_until(lambda: "predicted" in client.run("where"), "the mill")
        Window(TITLE)
        player = Player(self, client)

        # Straight on through the door, up the ladder and along the balcony, to wait short of the pit.
        player.hold("w")
        player.until(lambda x, y, z, time: x >= 790 and z > 150, "the balcony")
        player.release("w")

        # Onto the platform as it comes in, and off at the far side.
        near = lambda time: (time - BOB_AT_NEAR_LEDGE_MSEC) % BOB_PERIOD_MSEC
        player.until(lambda x, y, z, time: BOB_PERIOD_MSEC - 250 <= near(time) < BOB_PERIOD_MSEC - 100,
                     "the platform to come")
        player.hold("w")
        player.until(lambda x, y, z, time: x >= 850, "the runner to step onto the platform")
        player.release("w")
        player.until(lambda x, y, z, time: x >= 1130, "the platform to carry the runner across")
        self.assertGreater(player.where()[2], 150, "the runner fell into the pit")

        # The teleporter leads down to the cistern, where one swims under the wall and out on the far side.
        player.hold("w")
        player.until(lambda x, y, z, time: x >= 1440 and z < 100, "the teleporter")
        player.until(lambda x, y, z, time: z < 10, "the water")
        player.hold("c")
        player.until(lambda x, y, z, time: z <= -140, "the dive")
        player.release("c")
        player.until(lambda x, y, z, time: x >= 1740, "the way under the wall")
        player.hold("space")
        player.until(lambda x, y, z, time: x >= 1890 and z >= 20, "the far bank")
        player.release("space")

        # The lift rises with the runner, and the jump pad throws it up into the loft with the finish line.
        player.until(lambda x, y, z, time: z >= 200, "the lift")
        player.until(lambda x, y, z, time: z >= 370, "the jump pad")
        self.assertLess(int(client.expect(r"finished in (\d+)\.\d+")[1]), 2 * LIMIT)
        player.release("w")
        client.quit()


class Player:
    """A player at the keyboard, who watches where the runner is and what the clock says."""

    def __init__(self, test, client):
        self.client = client
        self.held = set()
        test.addCleanup(self.let_go)

    def where(self):
        """The predicted place and the client's time."""
        text = self.client.run("where")
        x, y, z = map(int, re.search(r"predicted (-?\d+) (-?\d+) (-?\d+)", text).groups())
        return x, y, z, int(re.search(r"^at (\d+)$", text, re.M)[1])

    def hold(self, *keys):
        for key in keys:
            xdotool("keydown", key)
            self.held.add(key)

    def release(self, *keys):
        for key in keys:
            xdotool("keyup", key)
            self.held.discard(key)

    def let_go(self):
        self.release(*list(self.held))

    def until(self, condition, what):
        return wait_until(lambda: condition(*self.where()), what)
