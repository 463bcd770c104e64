"""The sample as a player meets it, and the client against a real server over a bad line."""
import re
import shutil
import zipfile

from harness import EXECUTABLE, WINDOWS, EngineTest, wait_until
from relay import BAD_LINE, Relay
from user import Window, xdotool

# The Windows client is paired with the Linux server, which the same build has made for the sample's sake.
SERVER = EXECUTABLE.parent.parent / "linux/nemra" if WINDOWS else EXECUTABLE
ACTIVE = 8


def state(client):
    return int(re.search(r"state: (\d+)", client.run("clientinfo"))[1])


def await_state(client, wanted):
    wait_until(lambda: state(client) == wanted, f"state {wanted}")


def places(client):
    """Where the module predicts the runner, and where the server last had it."""
    return re.findall(r"(?:predicted|confirmed) (.*)", client.run("where"))


class ClientTest(EngineTest):
    def remote_server(self, home=None, **settings):
        server = self.server(home=home or self.new_home(), executable=SERVER, **settings)
        server.run("map course")
        return server

    def test_one_key_from_the_menu_to_the_course(self):
        client = self.client()
        window = Window("Nemra tolmar2021")
        client.run("wait 10")
        window.press("Return")
        await_state(client, ACTIVE)

        xdotool("keydown", "w")
        self.addCleanup(xdotool, "keyup", "w")
        client.expect(r"UnnamedPlayer finished in \d")
        xdotool("keyup", "w")
        window.press("Escape")
        wait_until(lambda: client.get("sv_paused") == "1", "the pause")

        window.press("Down", "Return")
        client.expect("Server Shutdown")
        client.run("wait 10")
        window.press("Up", "Return")
        self.assertEqual(client.wait(), 0)
        self.assertNotRegex(client.output, "ERROR|WARNING")

    def test_the_game_survives_restarts_and_errors(self):
        client = self.client("devmap course", developer=1, sv_pure=0, vm_cgame=0, vm_ui=1)
        for line in ("snd_restart", "map course", "map_restart 0", "error x", "map course"):
            if state(client) != 1:
                await_state(client, ACTIVE)
            client.send(line)
            client.expect({"map_restart 0": "serverCommand.*map_restart", "error x": "Testing drop"}.get(line, "CL_InitCGame"))
        await_state(client, ACTIVE)
        self.assertRegex(client.output, r"VM_LoadDLL '.*cgame.*' ok")

        # Typed, a change of mode waits for the next start.
        client.send("dedicated 1")
        client.expect("dedicated will be changed upon restarting.")
        self.assertEqual(state(client), ACTIVE)
        client.quit()

    def say_and_finish(self, talker, window, server=None):
        """The talker says a line with the chat line and runs the course; every console shows each line once. The
        answer to a command that the game does not know comes after both lines."""
        talker.run("messagemode")
        window.activate()
        window.type("one\n")
        talker.expect(r"^UnnamedPlayer: one$")
        talker.send("+forward")
        talker.expect("finished in")
        talker.send("-forward")
        talker.send("cmd what")
        talker.expect(r"^The commands here are retry and say\.$")
        for console in filter(None, (talker, server)):
            for line in r"UnnamedPlayer: one", r"UnnamedPlayer finished in \d+\.\d{3}":
                self.assertEqual(len(re.findall(rf"^{line}$", console.output, re.M)), 1,
                                 f"{line}\n{console.output[-3000:]}")

    def test_each_line_told_to_everyone_shows_once_in_every_console(self):
        # A listen server's console is its player's.
        host = self.client("devmap course")
        window = Window("Nemra tolmar2021")
        await_state(host, ACTIVE)
        self.say_and_finish(host, window)
        host.quit()

        # A dedicated server's console shows them as its player's does.
        server = self.remote_server()
        talker = self.client(f"connect 127.0.0.1:{server.port}")
        window = Window("Nemra tolmar2021")
        await_state(talker, ACTIVE)
        self.say_and_finish(talker, window, server)
        talker.quit()

    def play_through_relay(self, legacy):
        server = self.remote_server(developer=1, sv_floodProtect=0)
        relay = Relay(server.port, legacy, pattern=BAD_LINE)
        self.addCleanup(relay.close)
        client = self.client(f"connect 127.0.0.1:{relay.port}")
        await_state(client, ACTIVE)

        for number in range(20):
            client.run(f"wave {number}")
            server.run(f"say line {number}")
        client.expect("line 19")
        wait_until(lambda: "wave 19" in server.output, "the last command")
        self.assertEqual(re.findall(r"wave (\d+)", server.output), [str(number) for number in range(20)])
        self.assertEqual(re.findall(r"line (\d+)", client.output), [str(number) for number in range(20)])

        client.send("+forward")
        time = server.expect(r"finished in ([\d.]+)")[1]
        client.expect(f"finished in {time}")
        client.send("-forward")
        wait_until(lambda: len(set(places(client))) == 1, "the prediction to agree with the server")

        server.send("kick all")
        client.expect("RE_Shutdown")
        await_state(client, 1)
        self.assertIn("kicked", client.get("com_errorMessage"))
        client.quit()

    def test_a_bad_line_with_the_current_protocol(self):
        self.play_through_relay(legacy=False)

    # Deliberate, see docs/choices.md: the old protocol keeps its scrambling.
    def test_a_bad_line_with_the_legacy_protocol(self):
        self.play_through_relay(legacy=True)

    def test_follows_a_server_into_its_game_directory_and_fetches_what_is_missing(self):
        server_home = self.new_home()
        (server_home / "other").mkdir()
        shutil.copy(EXECUTABLE.parent / "velkor/sample.pk3", server_home / "other/game.pk3")
        server = self.remote_server(server_home, fs_game="other", sv_allowDownload=1, sv_dlRate=0, sv_noReferencedPaks=0, sv_reconnectlimit=0)

        # Without even a menu there, the client comes back.
        client = self.client(f"connect 127.0.0.1:{server.port}")
        client.expect("ERROR: VM_Create on UI failed")
        client.expect("ui loaded")
        self.assertEqual(client.get("fs_game"), "velkor")

        (self.home / "other").mkdir(exist_ok=True)
        with zipfile.ZipFile(EXECUTABLE.parent / "velkor/sample.pk3") as sample:
            with zipfile.ZipFile(self.home / "other/menu.pk3", "w") as menu:
                menu.writestr("vm/ui.yvm", sample.read("vm/ui.yvm"))
        (self.home / "other/autoexec.cfg").write_text("cl_allowDownload 1\n")
        client.send("reconnect")
        client.expect("CL_InitCGame")
        await_state(client, ACTIVE)
        self.assertEqual(client.get("fs_game"), "other")
        self.assertEqual((self.home / "other/game.pk3").read_bytes(), (server_home / "other/game.pk3").read_bytes())
        client.quit()
