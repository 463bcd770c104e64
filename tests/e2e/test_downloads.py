"""Demos and the archives that a pure server needs, as a player meets them: over a bad line and from a web server; and
a map from the download source, which the player may call off."""
import functools
import http.server
import re
import sys
import threading
import time
import zipfile

from harness import EXECUTABLE, PATIENCE, WINDOWS, EngineTest
from relay import BAD_LINE, DAMAGE, DOWN, Fault, Relay, download_block
from test_client import ACTIVE, SERVER, await_state
from user import Window

# The other target of the same build, where it was built.
OTHER = EXECUTABLE.parent.parent / ("linux/nemra" if WINDOWS else "windows/nemra.exe")


class DemoAndDownloadTest(EngineTest):
    def archive_home(self):
        """A server's home whose game module comes from an archive that only it has."""
        home = self.new_home()
        with zipfile.ZipFile(EXECUTABLE.parent / "velkor/sample.pk3") as sample:
            with zipfile.ZipFile(home / "velkor/zz_extra.pk3", "w") as extra:
                extra.writestr("vm/yagame.yvm", sample.read("vm/yagame.yvm"))
        return home

    def pure_server(self, home, **settings):
        server = self.server(home=home, executable=SERVER, sv_pure=1, sv_dlRate=0, sv_noReferencedPaks=0, **settings)
        server.run("map course")
        return server

    def join(self, address, archive):
        client = self.client(f"connect {address}", cl_allowDownload=1)
        await_state(client, ACTIVE)
        self.assertEqual((client.game / "zz_extra.pk3").read_bytes(), archive.read_bytes())
        self.assertNotRegex(client.output, "Unpure client|Incorrect checksum")
        return client

    def test_a_missing_archive_arrives_over_a_bad_line(self):
        home = self.archive_home()
        server = self.pure_server(home, sv_allowDownload=1)
        relay = Relay(server.port, pattern=BAD_LINE)
        self.addCleanup(relay.close)
        self.join(f"127.0.0.1:{relay.port}", home / "velkor/zz_extra.pk3").quit()

    # Deliberate, see docs/choices.md: an archive's checksum is made of the CRCs in its directory, so only reading its
    # members tells that it was damaged.
    def test_an_archive_damaged_on_the_way_is_refused_and_fetched_again(self):
        home = self.archive_home()
        server = self.pure_server(home, sv_allowDownload=1)
        relay = Relay(server.port, script=[Fault("a block", DOWN, download_block(1), DAMAGE)])
        self.addCleanup(relay.close)
        client = self.client(f"connect 127.0.0.1:{relay.port}", cl_allowDownload=1)
        client.expect(r"Damaged download: vm/yagame\.yvm, in velkor/zz_extra\.pk3, does not match its CRC")
        await_state(client, 1)
        self.assertEqual(list(client.game.glob("zz_extra*")), [])
        self.assertEqual(relay.waiting(), None)

        client.send("reconnect")
        await_state(client, ACTIVE)
        self.assertEqual((client.game / "zz_extra.pk3").read_bytes(), (home / "velkor/zz_extra.pk3").read_bytes())
        client.quit()

    def test_an_archive_damaged_on_the_web_is_refused_and_fetched_again(self):
        home = self.archive_home()
        web = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(DamagingHandler, directory=str(home)))
        web.served = 0
        threading.Thread(target=web.serve_forever, daemon=True).start()
        self.addCleanup(web.server_close)
        self.addCleanup(web.shutdown)

        server = self.pure_server(home, sv_allowDownload=1, sv_dlURL=f"http://127.0.0.1:{web.server_port}/")
        client = self.client(f"connect 127.0.0.1:{server.port}", cl_allowDownload=1)
        client.expect(r"Damaged download: vm/yagame\.yvm, in velkor/zz_extra\.pk3, does not match its CRC")
        await_state(client, 1)
        self.assertEqual(list(client.game.glob("zz_extra*")), [])

        client.send("reconnect")
        await_state(client, ACTIVE)
        self.assertEqual((client.game / "zz_extra.pk3").read_bytes(), (home / "velkor/zz_extra.pk3").read_bytes())
        self.assertEqual(web.served, 2)
        client.quit()

    def test_a_missing_archive_arrives_from_the_web_and_the_client_joins_again(self):
        home = self.archive_home()
        web = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=str(home)))
        threading.Thread(target=web.serve_forever, daemon=True).start()
        self.addCleanup(web.server_close)
        self.addCleanup(web.shutdown)

        server = self.pure_server(home, sv_allowDownload=1, sv_dlURL=f"http://127.0.0.1:{web.server_port}/")
        client = self.join(f"127.0.0.1:{server.port}", home / "velkor/zz_extra.pk3")
        self.assertIn(f"URL: http://127.0.0.1:{web.server_port}/velkor/zz_extra.pk3", client.output)
        self.assertEqual(len(re.findall(r"resolved to", client.output)), 2)
        client.quit()

    def web(self, handler, home):
        web = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(handler, directory=str(home)))
        web.released = threading.Event()
        threading.Thread(target=web.serve_forever, daemon=True).start()
        self.addCleanup(web.server_close)
        self.addCleanup(web.shutdown)
        self.addCleanup(web.released.set)
        return web

    # Deliberate, see docs/choices.md: an archive is installed only under the name that it was announced for.
    def test_an_archive_is_installed_only_under_its_own_name(self):
        home = self.archive_home()
        with zipfile.ZipFile(home / "velkor/zz_other.pk3", "w") as other:
            other.writestr("other.txt", "another archive")
        web = self.web(functools.partial(MisnamingHandler, served="/velkor/zz_extra.pk3"), home)
        server = self.pure_server(home, sv_allowDownload=1, sv_dlURL=f"http://127.0.0.1:{web.server_port}/")
        client = self.client(f"connect 127.0.0.1:{server.port}", cl_allowDownload=1)
        client.expect(r"Incorrect checksum for file: velkor/zz_other\.pk3")
        await_state(client, 1)
        self.assertEqual(list(client.game.glob("zz_other*")), [])
        client.quit()

    # Deliberate, see docs/choices.md: a web transfer that stalls for 30 s fails.
    def test_a_web_transfer_that_stalls_ends_and_leaves_nothing(self):
        home = self.archive_home()
        web = self.web(StallingHandler, home)
        server = self.pure_server(home, sv_allowDownload=1, sv_dlURL=f"http://127.0.0.1:{web.server_port}/")
        client = self.client(f"connect 127.0.0.1:{server.port}", cl_allowDownload=1)
        client.expect(f"URL: http://127.0.0.1:{web.server_port}/velkor/zz_extra.pk3")
        began = time.monotonic()
        client.expect(rf"Download Error: .+ Code: 200 URL: http://127.0.0.1:{web.server_port}/velkor/zz_extra\.pk3")
        print(f"\na stalled web transfer ended after {time.monotonic() - began:.1f} s", file=sys.stderr)
        await_state(client, 1)
        self.assertEqual(list(client.game.glob("zz_extra*")), [])
        client.quit()

    def test_a_recorded_demo_plays_here_and_on_the_other_target(self):
        client = self.client("map course")
        await_state(client, ACTIVE)
        client.run("record run")
        client.send("+forward")
        client.expect(r"finished in [\d.]+")
        client.run("-forward; wait 20; stoprecord")
        self.assertTrue((client.game / "demos/run.dm_71").exists() or (client.game / "demos/run.dm_68").exists())

        # Leaving the server allows cheats again, and so the renderer's back end can be skipped.
        client.send("timedemo 1; demo run; r_skipBackEnd 1")
        result = client.expect(r"(\d+) frames, ([\d.]+) seconds: ([\d.]+) fps")
        frames, seconds, rate = result[1], result[2], result[3]
        self.assertGreater(int(frames), 10)
        self.assertEqual(client.get("r_skipBackEnd"), "1")
        print(f"\ntime demo with r_skipBackEnd 1: {frames} frames, {seconds} s, {rate} fps", file=sys.stderr)
        client.quit()

        if OTHER.exists():
            other = self.client("set timedemo 1", "demo run", executable=OTHER)
            self.assertEqual(other.expect(r"(\d+) frames, [\d.]+ seconds")[1], frames)
            other.quit()


    # Deliberate, see docs/choices.md: Escape calls the map download off when it leaves the game, and only then.
    def test_escape_calls_off_the_map_that_the_client_waits_for(self):
        server_home = self.new_home()
        with zipfile.ZipFile(EXECUTABLE.parent / "velkor/sample.pk3") as sample:
            with zipfile.ZipFile(server_home / "velkor/zz_elsewhere.pk3", "w") as pak:
                pak.writestr("maps/elsewhere.bsp", sample.read("maps/course.bsp"))
        server = self.server(home=server_home, executable=SERVER, sv_pure=0, sv_allowDownload=0)
        server.run("map elsewhere")

        web = http.server.ThreadingHTTPServer(("127.0.0.1", 0), EndlessArchive)
        web.started, web.ended = threading.Event(), threading.Event()
        threading.Thread(target=web.serve_forever, daemon=True).start()
        self.addCleanup(web.server_close)
        self.addCleanup(web.shutdown)

        client = self.client(f"connect 127.0.0.1:{server.port}",
                             dl_source=f"http://127.0.0.1:{web.server_port}/maps/download/%m")
        client.expect(f"URL: http://127.0.0.1:{web.server_port}/maps/download/elsewhere")
        self.assertTrue(web.started.wait(PATIENCE))
        window = Window("Nemra tolmar2021")

        # Escape that only closes the chat line leaves the game as it is; the key after it tells that it was read.
        client.run('bind F5 "echo after the chat line"')
        client.run("messagemode")
        window.press("Escape", "F5")
        client.expect("after the chat line")
        self.assertNotIn("aborted", client.output)
        self.assertFalse(web.ended.is_set(), "the transfer was called off")

        window.press("Escape")
        client.expect("elsewhere: aborted")
        self.assertTrue(web.ended.wait(PATIENCE), "the transfer went on")
        await_state(client, 1)
        self.assertEqual(list(client.game.glob("*.tmp")), [])
        client.quit()
        self.assertNotIn("downloaded", client.output)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


class DamagingHandler(QuietHandler):
    """Serves files, the first one with a byte in its middle changed."""

    def copyfile(self, source, destination):
        data = bytearray(source.read())
        if self.server.served == 0:
            data[len(data) // 2] ^= 0x20
        self.server.served += 1
        destination.write(data)


class MisnamingHandler(QuietHandler):
    """Serves one archive for every name."""

    def __init__(self, *arguments, served, **options):
        self.served = served
        super().__init__(*arguments, **options)

    def translate_path(self, path):
        return super().translate_path(self.served)


class StallingHandler(QuietHandler):
    """Sends the headers and half of the file, then holds the connection open without a word until released."""

    def copyfile(self, source, destination):
        data = source.read()
        destination.write(data[:len(data) // 2])
        destination.flush()
        self.server.released.wait(PATIENCE)


class EndlessArchive(http.server.BaseHTTPRequestHandler):
    """The start of an archive, then a byte at a time for as long as the other side listens."""

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", str(1 << 30))
        self.end_headers()
        try:
            self.wfile.write(b"PK\x03\x04" + bytes(1020))
            self.wfile.flush()
            self.server.started.set()
            for _ in range(PATIENCE * 10):
                time.sleep(0.1)
                self.wfile.write(b"\0")
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            self.server.ended.set()

    def log_message(self, *arguments):
        pass
