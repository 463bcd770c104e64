"""A relay between one client and one server that does to their datagrams exactly what its script says, and nothing
else: the same datagram meets the same fate in every run, however the engines are paced.

A script is a list of faults, each waiting for the one before it to strike. A fault picks its datagram by what can be
read without decoding a message (the word of a connectionless packet, the fragment header, the size of a download
block), counting from the moment it began to wait: or, with `after_file`, from the moment that the end of a download
was passed on to the client. One that is `armed` waits for the test to say that its step has begun.

A `pattern` makes a bad line instead: the datagrams of the channel in each direction, counted apart, meet the fates
that a generator of fixed seed draws for them, one after the other. A fixed period would not do: the server resends a
download's window whole, and a run of resends as long as a multiple of the period would lose the same block each time.
"""
import dataclasses
import random
import select
import socket
import struct
import threading
import time

MARKER = b"\xff\xff\xff\xff"
FRAGMENT_BIT = 1 << 31
FRAGMENT_SIZE = 1300
# The fewest bytes that a download block's message takes, compressed: the snapshots of a client that has not yet
# entered the game are far shorter, and the block that ends a file is too.
BLOCK_PAYLOAD = 128
UP, DOWN = "to the server", "to the client"
LOSE, REPEAT, HOLD, BLACKOUT = "lose", "repeat", "hold back", "lose all for a while"
BLACKOUT_SECONDS = 1.5


@dataclasses.dataclass
class Datagram:
    data: bytes
    direction: str
    word: str | None = None  # of a connectionless packet
    fragment: tuple[int, int] | None = None  # start and length
    payload: int = 0  # bytes after the channel's header

    @classmethod
    def read(cls, data, direction, legacy):
        if data.startswith(MARKER):
            return cls(data, direction, word=data[4:].split(maxsplit=1)[0].decode("latin-1") if data[4:].strip() else "")
        header = 4 + (2 if direction == UP else 0) + (0 if legacy else 4)
        if len(data) < 4 or not int.from_bytes(data[:4], "little") & FRAGMENT_BIT:
            return cls(data, direction, payload=len(data) - header)
        start, length = struct.unpack_from("<hh", data, header) if len(data) >= header + 4 else (-1, -1)
        return cls(data, direction, fragment=(start, length), payload=len(data) - header - 4)


# What a fault picks, from the datagrams in its direction since it began to wait. Each is a function of the datagram
# and a dictionary that the fault keeps for it.

def word(text):
    return lambda datagram, seen: datagram.word == text


def fragment(index):
    """The fragment of that number of a long message (a game state); -1 is the last one."""
    def pick(datagram, seen):
        if not datagram.fragment:
            return False
        start, length = datagram.fragment
        return length < FRAGMENT_SIZE if index == -1 else start == index * FRAGMENT_SIZE
    return pick


def after_message():
    """The first datagram after the last fragment of a long message: a game state's first snapshot."""
    def pick(datagram, seen):
        if datagram.fragment:
            seen["whole"] = datagram.fragment[1] < FRAGMENT_SIZE
            return False
        return datagram.word is None and seen.get("whole", False)
    return pick


def block(number):
    """The download block of that number, counted from 1, known by its size; for a client that is not in the game."""
    def pick(datagram, seen):
        if datagram.word is None and not datagram.fragment and datagram.payload >= BLOCK_PAYLOAD:
            seen["blocks"] = seen.get("blocks", 0) + 1
        return seen.get("blocks") == number
    return pick


def end_of_file():
    """The empty block that ends a file: the first short datagram after full ones."""
    def pick(datagram, seen):
        if datagram.word is not None or datagram.fragment:
            return False
        if datagram.payload >= BLOCK_PAYLOAD:
            seen["blocks"] = True
            return False
        return seen.get("blocks", False)
    return pick


def nth(number):
    """The datagram of that number, counted from 1."""
    def pick(datagram, seen):
        seen["count"] = seen.get("count", 0) + 1
        return seen["count"] == number
    return pick


@dataclasses.dataclass
class Fault:
    step: str
    direction: str
    pick: object
    kind: str
    armed: bool = False  # waits for Relay.arm
    count: int = 1  # datagrams in a row that it strikes, from the one picked
    after_file: bool = False  # begins to count once the end of a download has been passed on


@dataclasses.dataclass
class Pattern:
    seed: int
    fates: tuple  # drawn from with equal chance; None passes the datagram on


# Three datagrams in ten meet a fault.
BAD_LINE = Pattern(1, (LOSE, REPEAT, HOLD) + (None,) * 7)


class Relay:
    """Passes datagrams between the client that first writes to it and the server; `legacy` cuts the challenge answer
    down to what an old server sends, which makes both sides speak the older protocol."""

    def __init__(self, server_port, legacy=False, script=(), pattern=None):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", 0))
        self.port = self.socket.getsockname()[1]
        self.server, self.client, self.legacy = ("127.0.0.1", server_port), None, legacy
        self.script, self.struck = list(script), []  # struck: (step, when) of each fault that has struck
        self._lock = threading.Lock()
        self._seen, self._armed, self._striking, self._blackout = {}, False, 0, {}
        self._downloading, self._files, self._files_before = False, 0, 0  # files: ends of downloads passed on
        self._held = {UP: [], DOWN: []}
        self.pattern = pattern
        self._fates = {direction: random.Random(f"{pattern.seed} {direction}") for direction in (UP, DOWN)} \
            if pattern else {}
        self._started = time.monotonic()
        self._open = True
        self._thread = threading.Thread(target=self._pass_on)
        self._thread.start()

    def close(self):
        self._open = False
        self._thread.join()
        self.socket.close()

    def waiting(self):
        """The step of the fault that waits, or None when the script is done."""
        with self._lock:
            return self.script[0].step if self.script else None

    def settled(self):
        """Whether no loss of everything is in force, so that a new step meets only its own fault."""
        with self._lock:
            return time.monotonic() >= max(self._blackout.values(), default=0)

    def arm(self, step):
        """Tells the waiting fault, which must be that of `step`, that its step begins now."""
        with self._lock:
            waiting = self.script[0].step if self.script else None
            assert waiting == step and self.script[0].armed, f"{step!r} begins while the relay waits for {waiting!r}"
            self._armed = True

    def _pass_on(self):
        while self._open:
            if not select.select([self.socket], [], [], 0.05)[0]:
                continue
            data, sender = self.socket.recvfrom(65536)
            direction = DOWN if sender == self.server else UP
            if direction == UP:
                self.client = sender
            receiver = self.client if direction == DOWN else self.server
            if receiver is None:
                continue
            if direction == DOWN and self.legacy and data.startswith(MARKER + b"challengeResponse"):
                data = b" ".join(data.split()[:2])
            with self._lock:
                outgoing = self._disturb(Datagram.read(data, direction, self.legacy))
                for passed in outgoing:
                    self._watch_downloads(passed)
            for passed in outgoing:
                self.socket.sendto(passed.data, receiver)

    def _disturb(self, datagram):
        """What goes on, in order."""
        direction = datagram.direction
        now = time.monotonic()
        if now < self._blackout.get(direction, 0):
            return []
        kind = self._strike(datagram, now) or self._follow_pattern(datagram)
        held = self._held[direction]
        if kind == HOLD:
            held.append(datagram)
            return []
        self._held[direction] = []
        if kind in (LOSE, BLACKOUT):
            return held
        return [datagram] * (2 if kind == REPEAT else 1) + held

    def _watch_downloads(self, datagram):
        if datagram.direction != DOWN or datagram.word is not None or datagram.fragment:
            return
        if datagram.payload >= BLOCK_PAYLOAD:
            self._downloading = True
        elif self._downloading:
            self._downloading = False
            self._files += 1

    def _follow_pattern(self, datagram):
        if not self.pattern or datagram.word is not None:
            return None
        return self._fates[datagram.direction].choice(self.pattern.fates)

    def _strike(self, datagram, now):
        """The fault's kind when it strikes this datagram, else None."""
        if not self.script or self.script[0].direction != datagram.direction:
            return None
        fault = self.script[0]
        if self._striking == 0:
            if fault.armed and not self._armed or fault.after_file and self._files == self._files_before:
                return None
            if not fault.pick(datagram, self._seen):
                return None
            self.struck.append((fault.step, now - self._started))
        self._striking += 1
        if fault.kind == BLACKOUT:
            self._blackout[datagram.direction] = now + BLACKOUT_SECONDS
        if self._striking == fault.count:
            self.script.pop(0)
            self._seen, self._armed, self._striking, self._files_before = {}, False, 0, self._files
        return fault.kind
