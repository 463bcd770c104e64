"""Every step of the way into a game and out of it, with each kind of fault on its datagrams, for both protocols.

One walk is one kind of fault and one protocol: it joins a pure server through the scripted relay, fetches the archive
that it lacks, follows a map change, a restart of the map and of the renderer, reconnects and leaves, and the script
strikes once at each step on the way. Every step must end in the game, or out of it where that is the step, within a
bound; the server must hold no slot for a client that has gone. The walks run side by side.
"""
import concurrent.futures
import pathlib
import random
import re
import shutil
import socket
import string
import sys
import tempfile
import threading
import time
import unittest
import zipfile

import harness
from harness import EXECUTABLE, WINDOWS, Engine
from relay import BLACKOUT, CUT, DAMAGE, DOWN, FORGE, HOLD, LOSE, MARKER, REPEAT, UP, Fault, Relay, after_message, \
    any_fragment, block, channel, end_of_file, fragment, nth, word
from test_client import ACTIVE, SERVER

DISCONNECTED = 1
STEP_SECONDS = 45  # what one step may take, its fault included
# The server's, which ends a client whose farewell was lost. It is set only for the last step: a client sends nothing
# while it loads the map, which on a busy machine takes longer than that.
TIMEOUT_SECONDS = 8
ARCHIVE = "zz_extra.pk3"
VIDEO_QUIET_SECONDS = 0.6
FILLERS, FILLER_LENGTH = 3, 225
KINDS = (LOSE, REPEAT, HOLD, BLACKOUT)
WALKS_AT_ONCE = 4
# Three datagrams from the moment a step is begun by hand cover the one that carries it, however the engine is paced.
BY_HAND = 3


def script(kind, blocks):
    """The faults of one walk, in the order of its steps."""
    def fault(step, direction, pick, armed=False, **options):
        return Fault(step, direction, pick, kind, armed, BY_HAND if armed and kind != BLACKOUT else 1, **options)

    return [
        fault("challenge", UP, word("getchallenge")),
        fault("connect", UP, word("connect")),
        fault("first fragment of the game state", DOWN, fragment(0)),
        fault("start of the download", DOWN, block(1)),
        fault("middle block", DOWN, block(blocks // 2)),
        fault("last block", DOWN, end_of_file()),
        # The two packets that answer the last block go out before the archive is checked and the server told.
        fault("donedl", UP, nth(3), after_file=True),
        fault("last fragment of the game state after the download", DOWN, fragment(-1)),
        fault("first fragment of the game state of a new map", DOWN, fragment(0), armed=True),
        fault("map_restart", DOWN, nth(1), armed=True),
        fault("vid_restart", UP, nth(1), armed=True),
        fault("reconnect", UP, nth(1), armed=True),
        fault("first snapshot", DOWN, after_message()),
        fault("disconnect", UP, nth(1), armed=True),
    ]


def fillers():
    """Server settings that nobody reads, long enough that a game state travels in fragments; too long for the command
    line, so they are typed."""
    letters, draw = string.ascii_letters + string.digits + "!#&()+,-.:<=>?@[]_{|}~", random.Random(FILLERS)
    return [f"sets filler{number} " + "".join(draw.choice(letters) for _ in range(FILLER_LENGTH))
            for number in range(FILLERS)]


def within(seconds, condition, what):
    deadline = time.monotonic() + seconds
    while not (result := condition()):
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(0.05)
    return result


def state(client):
    return int(re.search(r"state: (\d+)", client.run("clientinfo"))[1])


def clients_on(server):
    """The slots that the server holds, as its status table shows them."""
    return re.findall(r"^ *\d+ +-?\d+ +(\S+) ", server.run("status"), re.M)


class Walk:
    def __init__(self, kind, legacy, folder):
        self.kind, self.legacy, self.folder = kind, legacy, folder
        self.engines, self.relay, self.timings = [], None, []

    def home(self, name):
        home = self.folder / name
        (home / "velkor").mkdir(parents=True)
        return home

    def start(self, *lines, **settings):
        engine = Engine(*lines, **settings)
        self.engines.append(engine)
        engine.expect("Working directory")
        return engine

    def step(self, name, action, done):
        """Begins the step (by hand, or already under way when `action` is None) and waits for it to be done."""
        began = time.monotonic()
        if action:
            within(STEP_SECONDS, self.relay.settled, f"the line to settle before {name}")
            self.relay.arm(name)
            action()
        within(STEP_SECONDS, done, f"{name} to be done")
        within(STEP_SECONDS, lambda: self.relay.waiting() != name, f"the fault on {name} to strike")
        self.timings.append((name, time.monotonic() - began))

    def run(self):
        try:
            self._run()
        finally:
            for engine in self.engines:
                engine.kill()
            if self.relay:
                self.relay.close()

    def _run(self):
        server_home = self.home("server")
        with zipfile.ZipFile(EXECUTABLE.parent / "velkor/sample.pk3") as sample:
            with zipfile.ZipFile(server_home / "velkor" / ARCHIVE, "w") as extra:
                extra.writestr("vm/yagame.yvm", sample.read("vm/yagame.yvm"))
        archive = (server_home / "velkor" / ARCHIVE).read_bytes()
        blocks = len(archive) // 1024 + 1

        server = self.start(server_home, executable=SERVER, dedicated=1, developer=1, sv_pure=1, sv_allowDownload=1,
                            sv_dlRate=0, sv_noReferencedPaks=0)
        for line in fillers():
            server.run(line)
        server.run("map course")
        faults = script(self.kind, blocks)
        self.relay = Relay(server.port, self.legacy, faults)
        client = self.start(self.home("client"), f"connect 127.0.0.1:{self.relay.port}", developer=1,
                            cl_allowDownload=1, r_customWidth=320, r_customHeight=200)
        loads = lambda: client.output.count("CL_InitCGame:")
        active = lambda: state(client) == ACTIVE

        for fault in faults[:8]:
            self.step(fault.step, None, lambda: True)
        self.step("joining", None, active)
        if (client.game / ARCHIVE).read_bytes() != archive:
            raise AssertionError("the archive arrived changed")

        count = loads()
        self.step("first fragment of the game state of a new map", lambda: server.send("map course"),
                  lambda: loads() > count and active())
        restarts = lambda: len(re.findall(r"serverCommand: \d+ : map_restart", client.output))
        count = restarts()
        self.step("map_restart", lambda: server.send("map_restart 0"), lambda: restarts() > count and active())
        # The renderer may not be restarted so soon after the module has started or the map was restarted.
        time.sleep(VIDEO_QUIET_SECONDS)
        count = loads()
        self.step("vid_restart", lambda: client.send("vid_restart"), lambda: loads() > count and active())
        count = loads()
        self.step("reconnect", lambda: client.send("reconnect"), lambda: loads() > count and active())
        self.step("first snapshot", None, active)
        if len(clients_on(server)) != 1:
            raise AssertionError(f"the server holds {clients_on(server)} after a reconnect")
        server.run(f"sv_timeout {TIMEOUT_SECONDS}")
        self.step("disconnect", lambda: client.send("disconnect"),
                  lambda: state(client) == DISCONNECTED and not clients_on(server))
        # A farewell that was lost leaves the server to find out by the silence.
        if not re.search(r"UnnamedPlayer(\^7)? (disconnected|timed out)", server.output):
            raise AssertionError("the server did not say why the client left")
        if self.relay.waiting():
            raise AssertionError(f"the fault on {self.relay.waiting()} never struck")
        if re.search(r"Incorrect checksum|Unpure client|broken download|Lost reliable", client.output + server.output):
            raise AssertionError("a step went wrong on the way")
        client.quit()
        server.quit()


class FaultTableTest(unittest.TestCase):
    # Deliberate, see docs/choices.md: after a download the client names no level until the game state comes.
    def test_every_step_of_a_join_recovers_from_each_fault(self):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="nemra-faults-"))
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        # What the engines share is set up once, before the walks start side by side.
        harness.desktop()
        if WINDOWS:
            harness.start_wine()
        walks = [Walk(kind, legacy, folder / f"{number}") for number, (kind, legacy) in
                 enumerate((kind, legacy) for legacy in (False, True) for kind in KINDS)]
        with concurrent.futures.ThreadPoolExecutor(WALKS_AT_ONCE) as pool:
            outcomes = list(pool.map(lambda walk: (walk, catch(walk.run)), walks))

        print(f"\n{'protocol':9}{'fault':22}{'step':54}seconds", file=sys.stderr)
        for walk, error in outcomes:
            protocol = 68 if walk.legacy else 71
            for step, seconds in walk.timings:
                print(f"{protocol:<9}{walk.kind:22}{step:54}{seconds:6.1f}", file=sys.stderr)
            with self.subTest(protocol=protocol, fault=walk.kind):
                if error:
                    raise AssertionError(f"{error}\nclient:\n{tail(walk, 1)}\nserver:\n{tail(walk, 0)}")


# Deliberate, see docs/choices.md: farewells on the way in are heard both ways, and a refused challenge starts over.
class HalfWayTest(harness.EngineTest):
    """A join that ends half-way leaves the server's one slot to the next player, and one that must start over does."""

    def join_through(self, fault, legacy=False, archive=False):
        """A server whose game state comes in fragments; with `archive`, a pure one that has an archive to fetch. The
        fault may be a list of them."""
        home = self.new_home()
        settings = {}
        if archive:
            with zipfile.ZipFile(EXECUTABLE.parent / "velkor/sample.pk3") as sample:
                with zipfile.ZipFile(home / "velkor" / ARCHIVE, "w") as extra:
                    extra.writestr("vm/yagame.yvm", sample.read("vm/yagame.yvm"))
            settings = dict(sv_pure=1, sv_allowDownload=1, sv_dlRate=0, sv_noReferencedPaks=0)
        server = self.server(home=home, executable=SERVER, developer=1, **settings)
        for line in fillers():
            server.run(line)
        server.run("map course")
        relay = Relay(server.port, legacy, fault if isinstance(fault, list) else [fault])
        self.addCleanup(relay.close)
        return server, relay, self.client(f"connect 127.0.0.1:{relay.port}", home=self.new_home(), developer=1,
                                          cl_allowDownload=1)

    def assert_slot_is_free(self, server):
        within(STEP_SECONDS, lambda: re.search(r"UnnamedPlayer(\^7)? disconnected", server.output),
               "the server to hear the farewell")
        following = self.client(f"connect 127.0.0.1:{server.port}", name="Following")
        within(STEP_SECONDS, lambda: state(following) == ACTIVE, "the next player to join")

    def test_a_player_who_gives_up_while_the_game_state_is_late_frees_the_slot(self):
        server, relay, client = self.join_through(Fault("game state", DOWN, fragment(0), LOSE, count=1 << 30))
        within(STEP_SECONDS, lambda: relay.struck, "the game state to be held back")
        client.send("disconnect")
        self.assert_slot_is_free(server)

    def test_an_error_while_reading_the_game_state_frees_the_slot(self):
        server, relay, client = self.join_through(Fault("game state", DOWN, fragment(0), CUT))
        within(STEP_SECONDS, lambda: state(client) == DISCONNECTED, "the client to give up")
        self.assertIn("CL_ParseGamestate: bad command byte", client.output)
        self.assert_slot_is_free(server)

    def test_a_kick_between_the_download_and_the_game_state_is_heard(self):
        server, relay, client = self.join_through(
            Fault("game state", DOWN, any_fragment(), LOSE, count=1 << 30, after_file=True, every=True), archive=True)
        within(STEP_SECONDS, lambda: relay.struck, "the game state to be held back")
        server.run("clientkick 0")
        within(STEP_SECONDS, lambda: state(client) == DISCONNECTED, "the client to hear that it was kicked")
        self.assertIn("Server disconnected: was kicked", client.output)

    # Deliberate, see docs/choices.md: a client let go unheard is told to connect again.
    def test_a_client_whose_slot_was_let_go_unheard_connects_again(self):
        """The answer to the first connect is lost, so the client repeats it, and is answered again; then nothing that
        the client sends arrives until the server has given up waiting for it."""
        for legacy in (False, True):
            with self.subTest(protocol=68 if legacy else 71):
                server, relay, client = self.join_through(
                    [Fault("connect", DOWN, word("connectResponse"), LOSE),
                     Fault("messages", UP, channel(), LOSE, count=1 << 30, every=True)], legacy)
                server.expect(r"connect repeated")
                server.expect("Going to CS_ZOMBIE")
                relay.end("messages")
                within(STEP_SECONDS, lambda: state(client) == ACTIVE, "the join to go on")
                self.assertIn("The server gave up waiting for us. Connecting again.", client.output)
                client.quit()
                server.quit()

    # Deliberate, see docs/choices.md: the older protocol's channel follows a client that counts from below.
    def test_a_damaged_donedl_leaves_no_ghost(self):
        """The client's datagram that first carries the command is damaged; the join goes on, and a farewell on the
        way in frees the slot."""
        for legacy in (False, True):
            with self.subTest(protocol=68 if legacy else 71):
                server, relay, client = self.join_through(
                    Fault("donedl", UP, nth(3), DAMAGE, after_file=True), legacy, archive=True)
                within(STEP_SECONDS, lambda: relay.struck, "the datagram to be damaged")
                within(STEP_SECONDS, lambda: state(client) == ACTIVE, "the join")
                client.send("disconnect")
                self.assert_slot_is_free(server)

    def test_a_refused_challenge_starts_the_handshake_over(self):
        for legacy in (False, True):
            with self.subTest(protocol=68 if legacy else 71):
                server, relay, client = self.join_through(
                    Fault("challenge", DOWN, word("challengeResponse"), DAMAGE), legacy)
                within(STEP_SECONDS, lambda: state(client) == ACTIVE, "the join")
                self.assertIn("Incorrect challenge, please reconnect.", client.output)
                client.quit()
                server.quit()


REFUSAL = "print\nIncorrect challenge, please reconnect.\n"
CHALLENGING = 4
RESTARTS = 3  # that a connect command allows for refused challenges
RESEND_SECONDS = 3


# Deliberate, see docs/choices.md: a refused challenge starts over only after a request for a slot, a few times.
class ForgedRefusalTest(harness.EngineTest):
    """The refusal of a challenge names none, and anybody can send it in the server's name: it neither keeps a client
    out nor makes it ask for challenges any faster."""

    def test_refusals_sent_around_every_answer_keep_nobody_out(self):
        for legacy in (False, True):
            with self.subTest(protocol=68 if legacy else 71):
                server = self.server(home=self.new_home(), executable=SERVER)
                server.run("map course")
                answers = lambda datagram, seen: datagram.word in ("challengeResponse", "connectResponse")
                relay = Relay(server.port, legacy, [Fault("answers", DOWN, answers, FORGE, count=1 << 30, every=True,
                                                          text=REFUSAL)])
                self.addCleanup(relay.close)
                client = self.client(f"connect 127.0.0.1:{relay.port}")
                began = time.monotonic()
                within(STEP_SECONDS, lambda: state(client) == ACTIVE, "the join")
                print(f"\njoined through forged refusals in {time.monotonic() - began:.1f} s", file=sys.stderr)
                self.assertIn("Incorrect challenge, please reconnect.", client.output)
                client.quit()
                server.quit()

    def test_a_server_that_refuses_everything_gets_requests_at_the_handshakes_pace(self):
        for legacy in (False, True):
            with self.subTest(protocol=68 if legacy else 71):
                server = RefusingServer(legacy)
                self.addCleanup(server.close)
                client = self.client(f"connect 127.0.0.1:{server.port}")
                # Two requests for a slot after the last new challenge show that the client keeps to it.
                within(STEP_SECONDS, lambda: server.count("connect") >= RESTARTS + 3 or
                       server.count("getchallenge") > 2 * (RESTARTS + 1), "the client to keep its challenge")
                self.assertLessEqual(server.count("getchallenge"), RESTARTS + 1)
                self.assertGreater(server.count("getchallenge"), 1, "a refusal after a request starts over")
                times = server.times("getchallenge")
                print(f"\nchallenges asked for at {[round(when - times[0], 1) for when in times]} s, "
                      f"{server.count('connect')} requests for a slot", file=sys.stderr)
                self.assertGreaterEqual(min(later - earlier for earlier, later in zip(times, times[1:])),
                                        RESEND_SECONDS - 0.5)
                self.assertEqual(state(client), CHALLENGING)
                client.quit()


class RefusingServer:
    """Answers a request for a challenge with one, and then, as it does every other packet, with its refusal."""

    def __init__(self, legacy):
        self.legacy, self.requests, self._open = legacy, [], True
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", 0))
        self.socket.settimeout(0.05)
        self.port = self.socket.getsockname()[1]
        self._thread = threading.Thread(target=self._answer)
        self._thread.start()

    def _answer(self):
        while self._open:
            try:
                data, sender = self.socket.recvfrom(65536)
            except socket.timeout:
                continue
            words = data[4:].split() if data.startswith(MARKER) else [b""]
            self.requests.append((words[0].decode("latin-1") if words else "", time.monotonic()))
            if words[:1] == [b"getchallenge"] and len(words) > 1:
                echo = b"" if self.legacy else b" " + words[1] + b" 71"
                self.socket.sendto(MARKER + b"challengeResponse 5678" + echo, sender)
            self.socket.sendto(MARKER + REFUSAL.encode(), sender)

    def count(self, word):
        return len(self.times(word))

    def times(self, word):
        return [when for said, when in list(self.requests) if said == word]

    def close(self):
        self._open = False
        self._thread.join()
        self.socket.close()


def catch(function):
    try:
        function()
    except Exception as error:  # reported by the test's own thread
        return error
    return None


def tail(walk, index):
    return walk.engines[index].output[-3000:] if len(walk.engines) > index else ""
