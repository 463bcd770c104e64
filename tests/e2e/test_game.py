"""The sample's game module on a dedicated server."""
from harness import EngineTest

FINISH = r"^Pacer finished in (\d+\.\d+)"


class GameTest(EngineTest):
    def test_course_takes_the_same_time_however_the_module_runs(self):
        times = set()
        for mode, description in enumerate(["native", "interpreted", "compiled"]):
            engine = self.server("devmap course", vm_game=mode)
            engine.expect("^-{35}$")
            self.assertIn(description, engine.run("vminfo").lower())
            engine.send("timescale 20; addpacer")
            times.add(engine.expect(FINISH)[1])
            engine.quit()
        self.assertEqual(times, {"6.560"})

    def test_course_runs_again_after_a_restart_and_a_new_map(self):
        engine = self.server("devmap course", "timescale 20", "addpacer")
        first = engine.expect(FINISH)[1]
        for line in ["map_restart 0", "devmap course; addpacer"]:
            engine.run(line)
            self.assertEqual(engine.expect(FINISH)[1], first)
        engine.quit()
