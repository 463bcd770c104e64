"""A dedicated server's queries, handshake, remote console and limits, and its way through a SOCKS relay."""
import re
import socket
import struct
import threading
import zipfile

from harness import WINDOWS, EngineTest
from peer import MARKER, Peer


def pairs(info):
    fields = info.split("\\")[1:]
    return dict(zip(fields[::2], fields[1::2]))


class ServerTest(EngineTest):
    def serve(self, **settings):
        self.engine = self.server("map course", **settings)
        self.engine.expect("^-{35}$")
        self.hosts = 1

    def peer(self, host=None):
        self.hosts += 1
        server = ("::1", self.engine.port6) if host == "::1" else ("127.0.0.1", self.engine.port)
        peer = Peer(host or f"127.0.0.{self.hosts}", server)
        self.addCleanup(peer.socket.close)
        return peer

    # Deliberate, see docs/choices.md: getinfo says 68; one client slot.
    def test_queries_and_the_handshake(self):
        self.serve(sv_hostname="Here", sv_maxclients=8)
        for host in ("127.0.0.1", "::1"):
            title, info = self.peer(host).ask("GetInfo abc").split("\n")
            self.assertEqual((title, pairs(info)), ("infoResponse", {
                "challenge": "abc", "protocol": "68", "hostname": "Here", "mapname": "course", "clients": "0",
                "g_humanplayers": "0", "sv_maxclients": "1", "gametype": "0", "pure": "1", "g_needpass": "0",
                "game": "velkor"}))
        self.assertRegex(self.peer().ask("getchallenge -12"), r"^challengeResponse -?\d+ -12 71$")

        for keys, refusal in (({"challenge": None}, "Missing challenge in userinfo."),
                              ({"challenge": 1}, "Incorrect challenge, please reconnect."),
                              ({"protocol": None}, "Missing protocol in userinfo."),
                              ({"protocol": 70}, "Server uses protocol version 71 (yours is 70)."),
                              ({"yport": None}, "Missing yport in userinfo.")):
            self.assertEqual(self.peer().connect(**keys), f"print\n{refusal}\n")

        # The slot of a client that says nothing more is soon free again, unless the server's clock stands still.
        self.engine.run("set cl_paused 1")
        player = self.peer()
        self.assertRegex(player.connect(name="^1Ann", filler="the quick brown fox " * 20), r"^connectResponse -?\d+$")
        self.assertEqual(player.connect(), "print\nReconnecting, please wait 3 seconds.\n")
        self.assertEqual(self.peer().connect(), "print\nServer is full.\n")

        title, info, *players = self.peer().ask("getstatus xyz").splitlines()
        self.assertEqual((title, pairs(info)["challenge"], pairs(info)["mapname"]), ("statusResponse", "xyz", "course"))
        self.assertRegex(players[0], r'^0 \d+ "\^1Ann"$')
        self.assertRegex(self.engine.run("dumpuser ann"), r"ip +" + re.escape(player.socket.getsockname()[0]))

        self.engine.run("filter ann reason Enough.")
        self.engine.quit()
        self.serve()
        self.assertEqual(self.peer(player.socket.getsockname()[0]).connect(), "print\nEnough.\n")
        self.engine.quit()

    def test_remote_console(self):
        self.serve(developer=1)
        self.assertEqual(self.peer().ask('rcon "" status'), "print\nNo rconpassword set on the server.\n")
        self.engine.run('rconPassword "open sesame"')
        self.assertEqual(self.peer().ask("rcon open status"), "print\nBad rconpassword.\n")

        operator = self.peer()
        self.assertEqual(operator.ask('rcon "open sesame"  echo "a;  b" c'), "print\na;  b c\n")
        self.assertEqual(self.engine.expect("Rcon from (.*)")[1], f"127.0.0.{self.hosts}: echo a;  b c")

        # An error ends the reply and the server, but not the remote console.
        self.assertIn("ERROR: Testing drop error", operator.ask('rcon "open sesame" error now'))
        self.assertEqual(self.peer().ask('rcon "open sesame" status'), "print\nServer is not running.\n")
        self.engine.quit()

    def test_an_operator_may_reset_and_switch_mods_and_keep_the_server(self):
        self.serve(rconPassword="open")
        reply = self.peer().ask("rcon open game_restart velkor")
        self.assertIn("dedicated will be changed upon restarting.", reply)
        self.engine.run("cvar_restart")
        self.assertEqual(self.peer().ask("rcon open status"), "print\nNo rconpassword set on the server.\n")

        self.assertIn("Server is not running.", self.engine.run("status"))
        self.assertIn("-" * 35, self.engine.run("map course"))
        self.assertEqual(pairs(self.peer().ask("getinfo x").split("\n")[1])["mapname"], "course")
        self.assertNotRegex(self.engine.output, "Client|Vulkan|dedicated set to 0")
        self.engine.quit()

    def test_a_flood_is_not_answered(self):
        self.serve()
        flooder = self.peer()
        flooder.send("getinfo " + "x" * 129)
        flooder.send(b"connect " + bytes(2037))
        for number in range(40):
            flooder.send(f"getchallenge {number}")

        # By the time of this answer, all the others have been sent.
        self.peer().ask("getchallenge")
        flooder.socket.setblocking(False)
        answers = []
        with self.assertRaises(BlockingIOError):
            while True:
                answers.append(int(flooder.receive().split()[2]))
        self.assertEqual(answers[:9], list(range(9)))
        self.assertLess(len(answers), 20)

    def test_socks_relay(self):
        control = socket.create_server(("127.0.0.1", 0))
        relay = Peer("127.0.0.1", None).socket
        self.addCleanup(control.close)
        self.addCleanup(relay.close)
        heard = []

        def grant():
            connection = control.accept()[0]
            self.addCleanup(connection.close)
            for reply in (b"\5\2", b"\1\0", b"\5\0\0\1\x7f\0\0\1" + struct.pack(">H", relay.getsockname()[1])):
                heard.append(connection.recv(600))
                connection.sendall(reply)

        threading.Thread(target=grant, daemon=True).start()
        self.serve(net_socksEnabled=1, net_socksServer="127.0.0.1", net_socksPort=control.getsockname()[1],
                   net_socksUsername="ann", net_socksPassword="secret")
        self.assertEqual(heard, [b"\5\2\0\2", b"\1\3ann\6secret", b"\5\3\0\1\0\0\0\0" + struct.pack(">H", self.engine.port)])

        header = b"\0\0\0\1" + bytes([192, 0, 2, 7]) + struct.pack(">H", 4321)
        relay.sendto(b"\0\0\1\1" + header[4:] + MARKER + b"getstatus fragment", ("127.0.0.1", self.engine.port))
        relay.sendto(header + MARKER + b"getinfo relayed", ("127.0.0.1", self.engine.port))
        self.assertTrue(relay.recv(2048).startswith(header + MARKER + b"infoResponse\n\\challenge\\relayed\\"))

        self.engine.run("net_socksEnabled 0; net_restart")
        self.assertIn("infoResponse", self.peer().ask("getinfo"))
        self.engine.quit()

    def test_a_server_started_without_standard_input_reads_no_archive_as_typed(self):
        # The first archive opened, the first of the base path's, would take the first free descriptor.
        base = self.new_home()
        (base / "basey3").mkdir()
        with zipfile.ZipFile(base / "basey3" / "aaa.pk3", "w") as archive:
            archive.writestr("default.cfg", "set probe 1\n")
            archive.comment = b"\necho typed-from-the-archive\n" * 2000
        # A server without a map answers nobody, but what the frames run shows that they have looked at the console.
        self.engine = self.start("wait 10", "echo the-frames-run", dedicated=1,
                                 fs_basepath=f"Z:{base}" if WINDOWS else base, input_closed=True)
        self.engine.expect("the-frames-run")
        self.engine.process.terminate()
        self.engine.wait()
        self.assertNotIn("typed-from-the-archive", self.engine.output)
