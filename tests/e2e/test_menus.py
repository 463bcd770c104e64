"""The sample's menus, driven with the keyboard: the settings, the choice of map, and the server browser.

The browser finds a server by broadcast, so the whole test runs in a network of its own, as the LAN test does.
"""
import re
import select
import socket
import struct
import subprocess
import sys
import threading
import zipfile

from harness import EXECUTABLE, EngineTest, free_port, wait_until
from peer import MARKER
from test_client import ACTIVE, SERVER, await_state, state
from test_lan import ISOLATION
from test_plays import place
from user import Window, tool, xdotool

DISCONNECTED, CONNECTING = 1, 3
TITLE = "Nemra tolmar2021"
LAN_PORT = 27960  # the first port that a LAN scan asks
LAN_ADDRESS = "192.0.2.1"

# The main list, and the rows of the settings.
CHOOSE_A_MAP, FIND_A_SERVER, SETTINGS = 1, 2, 3
VOLUME_ROW, MUSIC_ROW, NAME_ROW, JUMP_ROW, CROUCH_ROW, START_OVER_ROW, TALK_ROW, SCREENSHOT_ROW = 1, 2, 3, 10, 11, 13, 14, 15
TROUBLE = "#FF6B5B"  # the colour of what went wrong
RESTART_GUARD_MSEC = 500

# Where the favourites lie in the cache file, and what each entry holds.
CACHE_HEADER = struct.Struct("<iii")
CACHE_SIZE = 709632
ENTRY_SIZE = 168
FAVOURITES_OFFSET = CACHE_HEADER.size + 4096 * ENTRY_SIZE


class Master:
    """Answers every request for servers with the same addresses, in the order given. On IPv6 it speaks the extended
    form of the list, which can hold both families."""

    def __init__(self, host, servers):
        family = socket.AF_INET6 if ":" in host else socket.AF_INET
        self.socket = socket.socket(family, socket.SOCK_DGRAM)
        self.socket.bind((host, 0))
        self.port = self.socket.getsockname()[1]
        self.question = b"getserversExt " if family == socket.AF_INET6 else b"getservers "
        entries = b"".join(self._entry(*server) for server in servers)
        answer = b"getserversExtResponse" if family == socket.AF_INET6 else b"getserversResponse"
        self.answer = MARKER + answer + entries + b"\\EOT\0\0\0"
        self.requests, self.open = [], True
        self.thread = threading.Thread(target=self._serve)
        self.thread.start()

    @staticmethod
    def _entry(host, port):
        if ":" in host:
            return b"/" + socket.inet_pton(socket.AF_INET6, host) + struct.pack(">H", port)
        return b"\\" + socket.inet_aton(host) + struct.pack(">H", port)

    def close(self):
        self.open = False
        self.thread.join()
        self.socket.close()

    def _serve(self):
        while self.open:
            if select.select([self.socket], [], [], 0.05)[0]:
                packet, sender = self.socket.recvfrom(65536)
                if packet.startswith(MARKER + self.question):
                    self.requests.append(packet[len(MARKER):].decode())
                    self.socket.sendto(self.answer, sender)


class Silent:
    """A server that is down: it takes every packet and answers none."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", 0))
        self.port = self.socket.getsockname()[1]
        self.packets, self.open = [], True
        self.thread = threading.Thread(target=self._take)
        self.thread.start()

    def close(self):
        self.open = False
        self.thread.join()
        self.socket.close()

    def count(self, command):
        return sum(packet.startswith(MARKER + command) for packet in list(self.packets))

    def _take(self):
        while self.open:
            if select.select([self.socket], [], [], 0.05)[0]:
                self.packets.append(self.socket.recv(65536))


def pixels(window):
    return tool("import", "-window", window.id, "-depth", 8, "rgb:-")


def free_port6():
    with socket.socket(socket.AF_INET6, socket.SOCK_DGRAM) as probe:
        probe.bind(("::1", 0))
        return probe.getsockname()[1]


def favourites(home):
    """(host, port, name, map) of each favourite that the cache file keeps; None while it is missing or being
    written."""
    path = home / "velkor/servercache.dat"
    data = path.read_bytes() if path.exists() else b""
    if len(data) < CACHE_HEADER.size + CACHE_SIZE:
        return None
    _, count, size = CACHE_HEADER.unpack_from(data)
    assert size == CACHE_SIZE and len(data) == CACHE_HEADER.size + size
    entries = [data[FAVOURITES_OFFSET + ENTRY_SIZE * i:][:ENTRY_SIZE] for i in range(count)]
    return [(socket.inet_ntoa(entry[4:8]), struct.unpack(">H", entry[20:22])[0],
             *(entry[start:start + 32].split(b"\0")[0].decode() for start in (28, 60))) for entry in entries]


def server_time(client):
    """The time of the latest snapshot that the client has."""
    return int(re.search(r"the server at (\d+)", client.run("where"))[1])


def has_window_of_size(width, height):
    """A restart of the renderer puts a new window in place of the old, which may linger for a moment."""
    for window in xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$").split():
        if xdotool("getwindowgeometry", window).endswith(f" {width}x{height}"):
            return True
    return False


def maps_of_the_sample():
    with zipfile.ZipFile(EXECUTABLE.parent / "velkor/sample.pk3") as sample:
        return {name[5:-4] for name in sample.namelist() if name.startswith("maps/") and name.endswith(".bsp")}


class MenuTest(EngineTest):
    def test_menus(self):
        subprocess.run(["unshare", "--map-root-user", "--net", "--mount", "sh", "-c", ISOLATION, "sh",
                        sys.executable, "-B", "-m", "unittest", "test_menus.MenuTest.menus"], check=True)

    def choose(self, window, item):
        window.press(*["Down"] * item, "Return")

    def leave(self, client, window):
        window.press("Escape")
        wait_until(lambda: client.get("cl_paused") == "1", "the in-game menu")
        window.press("Down", "Return")
        await_state(client, DISCONNECTED)

    def menus(self):
        server = self.server(home=self.new_home(), executable=SERVER, net_ip="0.0.0.0", net_port=LAN_PORT,
                             sv_hostname="Menu^3Test", developer=1)
        server.run("map course")
        # Whichever answer comes first, an address where nobody answers heads the list.
        master = Master("127.0.0.1", [("127.0.0.1", free_port()), ("127.0.0.1", LAN_PORT), ("127.0.0.1", LAN_PORT)])
        master6 = Master("::1", [("::1", free_port6()), ("::1", server.port6)])
        for each in master, master6:
            self.addCleanup(each.close)

        # The masters that the command line names are taken without a word, the first write-protected as they are.
        client = self.client(developer=1, net_ip="0.0.0.0", sv_master1=f"127.0.0.1:{master.port}", sv_master2="",
                             sv_master3="", sv_master5=f"[::1]:{master6.port}")
        self.assertNotIn("write protected", client.output)
        window = Window(TITLE)
        client.run("wait 10")

        # The volume and a key take effect at once; a new window size after a restart of the renderer, which leaves
        # the page open.
        self.choose(window, SETTINGS)
        window.press(*["Down"] * VOLUME_ROW, "Right")
        wait_until(lambda: abs(float(client.get("s_volume")) - 0.9) < 1e-6, "the louder sound")
        window.press(*["Down"] * (JUMP_ROW - VOLUME_ROW), "Return", "j")
        wait_until(lambda: "+moveup" in client.run("bind j"), "the new key")
        window.press(*["Up"] * JUMP_ROW, "Right", "Return")
        wait_until(lambda: has_window_of_size(960, 540), "the larger window")
        window = Window(TITLE)
        client.run("wait 10")
        window.press(*["Down"] * VOLUME_ROW, "Left")
        wait_until(lambda: abs(float(client.get("s_volume")) - 0.8) < 1e-6, "the settings after the restart")
        window.press("Escape")

        # The first map that the file system lists.
        self.choose(window, CHOOSE_A_MAP)
        window.press("Return")
        await_state(client, ACTIVE)
        self.assertIn(client.get("mapname"), maps_of_the_sample())
        self.leave(client, window)

        # The local network's server, kept as a favourite.
        self.choose(window, FIND_A_SERVER)
        window.press("r")
        client.expect(rf"ping time \d+ms from {LAN_ADDRESS}:{LAN_PORT}")
        window.press("f")
        wait_until(lambda: favourites(self.home) == [(LAN_ADDRESS, LAN_PORT, "MenuTest", "")], "the favourite")

        # The masters' lists, each address once, the silent ones last by ping; the first server is joined.
        window.press("Right", "r")
        for answer in (r"getserversResponse:  3 servers parsed", r"getserversResponse:  2 servers parsed",
                       r"\(total 4\)", rf"ping time \d+ms from 127\.0\.0\.1:{LAN_PORT}\n",
                       rf"ping time \d+ms from \[::1\]:{server.port6}\n"):
            wait_until(lambda: re.search(answer, client.output), answer)
        server.expect(r"SV packet (127\.0\.0\.1|::1) : getstatus")
        client.run("wait 10")
        window.press("Return")
        await_state(client, ACTIVE)
        self.assertRegex(server.run("status"), r" (127\.0\.0\.1|::1) ")
        protocol = client.get("protocol")
        self.assertEqual(master.requests, [f"getservers {protocol}"])
        self.assertEqual(master6.requests, [f"getserversExt Voxar3Arena {protocol}"])

        # R starts the run over on a server that the player did not start.
        start = place(client)
        xdotool("keydown", "w")
        self.addCleanup(xdotool, "keyup", "w")
        wait_until(lambda: place(client) != start, "the runner to move")
        xdotool("keyup", "w")
        window.press("r")
        wait_until(lambda: place(client) == start, "the runner at the start")
        self.leave(client, window)

        # The browser shows the list it last showed, and the favourites are pinged whenever their list is shown.
        self.choose(window, FIND_A_SERVER)
        window.press("Right")
        client.expect(rf"ping time \d+ms from {LAN_ADDRESS}:{LAN_PORT}")
        window.press("Return")
        await_state(client, ACTIVE)
        self.assertRegex(server.run("status"), f" {re.escape(LAN_ADDRESS)} ")
        self.leave(client, window)

        # A favourite goes, and another comes by its address, which is pinged: the answer gives it the name that the
        # server has, colours and all, and its map at once.
        self.choose(window, FIND_A_SERVER)
        window.press("f")
        wait_until(lambda: favourites(self.home) == [], "the favourite to go")
        window.press("a")
        window.type("127.0.0.1\n")
        wait_until(lambda: favourites(self.home) == [("127.0.0.1", LAN_PORT, "Menu^3Test", "course")],
                   "the typed favourite")
        client.quit()

    def test_a_server_that_does_not_answer_is_told_how_long_it_is_called_and_given_up(self):
        silent = Silent()
        master = Master("127.0.0.1", [("127.0.0.1", silent.port)])
        for each in master, silent:
            self.addCleanup(each.close)
        client = self.client(developer=1, sv_master1=f"127.0.0.1:{master.port}", sv_master2="", sv_master3="")
        window = Window(TITLE)
        client.run("wait 10")

        # The master's server is pinged, so it is listed; then it is called every three seconds.
        self.choose(window, FIND_A_SERVER)
        window.press("Right", "r")
        wait_until(lambda: silent.count(b"getinfo"), "the ping")
        window.press("Return")
        wait_until(lambda: silent.count(b"getchallenge") >= 2, "the second call")

        # The screen tells how long the call goes on, so some seconds after a look at it, it has changed.
        before = pixels(window)
        called = silent.count(b"getchallenge")
        wait_until(lambda: silent.count(b"getchallenge") >= called + 3, "three calls more")
        self.assertTrue(pixels(window) != before, "the screen of the call does not change")

        # Escape gives up and goes back to the browser, where Return calls the same server again.
        window.press("Escape")
        await_state(client, DISCONNECTED)
        called = silent.count(b"getchallenge")
        window.press("Return")
        self.assertEqual(wait_until(lambda: (now := state(client)) != DISCONNECTED and now, "a game"), CONNECTING)
        wait_until(lambda: silent.count(b"getchallenge") > called, "the call from the browser")
        client.quit()

    def test_settings_and_a_master_that_cannot_be_found(self):
        client = self.client(r_customWidth=960, r_customHeight=540, sv_master1="nemra..invalid", sv_master2="",
                             sv_master3="")
        window = Window(TITLE)
        client.run("wait 10")

        # A master whose name leads nowhere is told of, not taken for one that knows no servers.
        self.choose(window, FIND_A_SERVER)
        window.press("Right", "r")
        client.expect("could not resolve address of master nemra..invalid")
        wait_until(lambda: window.shows(TROUBLE), "the trouble to be shown")
        window.press("Escape", *["Down"] * (SETTINGS - FIND_A_SERVER), "Return")

        # Every action has its row; the music has a volume, and the player a name.
        row = 0
        for wanted, key, command in ((CROUCH_ROW, "k", "+movedown"), (START_OVER_ROW, "l", "retry"),
                                     (TALK_ROW, "m", "messagemode"), (SCREENSHOT_ROW, "n", "screenshot")):
            window.press(*["Down"] * (wanted - row), "Return", key)
            row = wanted
            wait_until(lambda: f'"{command}"' in client.run(f"bind {key}"), f"the key of {command}")
        window.press(*["Up"] * (row - MUSIC_ROW), "Left")
        wait_until(lambda: abs(float(client.get("s_musicvolume")) - 0.2) < 1e-6, "the quieter music")
        window.press(*["Down"] * (NAME_ROW - MUSIC_ROW), "Return", *["BackSpace"] * len("UnnamedPlayer"))
        window.type("Ann Runner\n")
        wait_until(lambda: client.get("name") == "Ann Runner", "the name")

        # Alt+Enter keeps the page open. In full screen the sizes follow on from the screen's, and a chosen one is a
        # window.
        window.press("alt+Return")
        wait_until(lambda: has_window_of_size(1280, 1024), "the full screen")
        window = Window(TITLE)
        client.run("wait 10")
        window.press("Left", "Return")
        wait_until(lambda: has_window_of_size(960, 540), "the window of the chosen size")
        self.assertEqual(client.get("r_fullscreen"), "0")

        # So it does in a game, whose menu stays open.
        window = Window(TITLE)
        client.run("wait 10")
        window.press("Escape", "Return")
        await_state(client, ACTIVE)
        # The client refuses a restart of the renderer for half a second after the game's start, and the server's
        # time runs no faster than the clock.
        start = server_time(client)
        wait_until(lambda: server_time(client) >= start + RESTART_GUARD_MSEC, "the game to run half a second")
        window.press("Escape")
        wait_until(lambda: client.get("cl_paused") == "1", "the in-game menu")
        window.press("Down", "Down", "Return", "alt+Return")
        wait_until(lambda: has_window_of_size(1280, 1024), "the full screen")
        window = Window(TITLE)
        client.run("wait 10")
        volume = float(client.get("s_volume"))
        window.press(*["Down"] * VOLUME_ROW, "Left")
        wait_until(lambda: abs(float(client.get("s_volume")) - (volume - 0.1)) < 1e-6, "the quieter sound")
        client.quit()
