"""A relay between one client and one server that does to their datagrams exactly what its script says, and nothing
else: the same datagram meets the same fate in every run, however the engines are paced.

A script is a list of faults, each waiting for the one before it to strike. A fault picks its datagram by what can be
read without decoding a message (the word of a connectionless packet, the fragment header, the size of a download
block), counting from the moment it began to wait: or, with `after_file`, from the moment that the end of a download
was passed on to the client. One that is `armed` waits for the test to say that its step has begun.

A fault may `forge` a connectionless text in the name of its datagram's sender, which its receiver gets just before
and just after that datagram.

A fault may also `damage` its datagram, which goes on with one byte changed: a number of a connectionless packet, or
a byte of a download block's data, swapped for one whose code has the same length so that the rest of the message
reads as before (the current protocol only), or the sequence number of a client's datagram, raised by 65536; or `cut`
a fragment of a long message to half its length, which makes it the message's last.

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
DAMAGE, CUT, FORGE = "damage", "cut short", "forge a text around"
BLACKOUT_SECONDS = 1.5
SEQUENCE_DAMAGE = 1 << 16
SVC_DOWNLOAD = 6

# The fixed code in which every whole byte of a game message travels, by byte: its length in bits and the code, which
# goes lowest bit first.
FIXED_CODE = tuple((int(length), int(code, 16)) for length, code in (cell.split(":") for cell in """
2:002 5:01B 7:048 7:06C 8:0A1 8:011 7:010 6:03F 5:015 7:034 7:069 7:00B 7:013 6:02D 8:039 9:0AC
7:025 9:058 9:1F0 9:1F8 10:1DD 10:3F3 10:22B 10:323 9:0F4 10:18D 10:0AB 10:363 10:1EB 8:043 9:04F 8:0D4
6:037 10:0D3 9:044 10:2CD 10:3C5 10:3F9 10:30D 10:3CD 9:094 10:1AC 10:033 10:014 10:271 10:2F0 9:1F4 8:078
7:027 8:0C3 8:0EF 9:197 8:053 8:0B1 9:00D 9:161 9:007 9:0F1 9:199 10:191 10:123 9:0BC 9:144 10:1F3
8:0CF 7:050 7:07C 7:004 8:021 8:051 9:080 9:070 9:13D 10:063 10:2D7 10:371 9:19D 10:2AB 10:1C7 10:333
9:12C 10:09D 10:16B 10:36B 10:1D3 10:171 10:1E3 10:233 10:0D7 10:2CB 9:170 9:0A8 9:0C7 9:105 9:0EB 8:0D8
9:0F3 8:03C 9:1AB 9:18F 9:097 7:030 8:041 9:14F 6:01C 8:028 9:0BD 9:0C4 8:098 9:08F 8:00C 8:0B3
8:085 8:08C 8:047 8:079 7:059 7:040 8:017 8:019 8:04B 8:0E1 8:0A3 8:073 8:06F 7:068 7:008 7:065
6:01F 7:029 7:04C 7:07D 8:00F 8:083 8:001 8:087 8:067 8:0E7 8:057 8:074 9:1CB 9:1C4 9:081 9:04D
9:131 10:163 9:180 10:3D7 10:02B 10:145 10:06B 10:03D 10:32B 10:0F9 10:0E3 10:245 10:12B 10:031 10:3EB 10:1B9
9:114 10:1F9 10:133 10:02C 10:2DD 10:1C1 10:31D 10:1D1 9:138 10:061 10:2E3 10:345 10:26B 10:0CD 10:0CB 10:14D
9:038 10:3C1 10:23D 10:3BC 10:0C5 10:3AC 10:3E3 10:299 10:3D3 10:214 10:203 10:1BC 10:29D 10:381 10:263 10:08D
8:054 9:103 8:05D 6:020 7:009 10:3C7 10:307 8:0B8 9:1F1 10:22C 10:045 10:003 10:11D 10:1C5 10:34D 10:01D
9:000 10:3B9 10:0DD 10:181 10:10D 10:0B9 10:1CD 10:394 10:1BD 10:194 10:38D 10:158 10:3BD 10:0C1 10:3DD 10:0F8
9:0D1 9:091 10:099 10:2F8 10:023 10:071 10:2D3 10:391 7:049 10:231 10:107 10:261 10:223 8:018 10:205 10:2C1
10:1D7 10:0F0 10:2C5 10:300 10:3D1 10:3A8 10:21D 11:500 10:005 10:358 10:2F9 10:1A8 10:2B9 10:28D 7:02F 6:024
""".split()))
_BYTE_OF_CODE = {code: byte for byte, code in enumerate(FIXED_CODE)}


class _Message:
    """Reads the whole bytes of a game message, each in the fixed code."""

    def __init__(self, data):
        self.bits, self.position = int.from_bytes(data, "little"), 0

    def byte(self):
        """The next byte, and the position of its code."""
        for length in range(2, 12):
            byte = _BYTE_OF_CODE.get((length, self.bits >> self.position & (1 << length) - 1))
            if byte is not None:
                self.position += length
                return byte, self.position - length
        raise ValueError("no code")

    def number(self, size):
        return sum(self.byte()[0] << 8 * place for place in range(size))


@dataclasses.dataclass
class Datagram:
    data: bytes
    direction: str
    word: str | None = None  # of a connectionless packet
    fragment: tuple[int, int] | None = None  # start and length
    payload: int = 0  # bytes after the channel's header
    header: int = 0
    legacy: bool = False

    @classmethod
    def read(cls, data, direction, legacy):
        if data.startswith(MARKER):
            return cls(data, direction, word=data[4:].split(maxsplit=1)[0].decode("latin-1") if data[4:].strip() else "")
        header = 4 + (2 if direction == UP else 0) + (0 if legacy else 4)
        if len(data) < 4 or not int.from_bytes(data[:4], "little") & FRAGMENT_BIT:
            return cls(data, direction, payload=len(data) - header, header=header, legacy=legacy)
        start, length = struct.unpack_from("<hh", data, header) if len(data) >= header + 4 else (-1, -1)
        return cls(data, direction, fragment=(start, length), payload=len(data) - header - 4, header=header,
                   legacy=legacy)

    def download_block(self):
        """The number of the download block that it carries, the message read that far, and the size of the data; None
        for another message, and for any of the old protocol, whose messages are masked."""
        if self.direction != DOWN or self.word is not None or self.fragment or self.legacy:
            return None
        message = _Message(self.data[self.header:])
        try:
            message.number(4)
            if message.byte()[0] != SVC_DOWNLOAD:
                return None
            number = message.number(2)
            if number == 0:
                message.number(4)
            return number, message, message.number(2)
        except ValueError:
            return None

    def damaged(self):
        if self.word is not None:
            words = self.data[4:].split(b" ")
            words[1] = str(int(words[1]) + 1).encode()
            return dataclasses.replace(self, data=MARKER + b" ".join(words))
        if self.direction == UP and not self.fragment:
            sequence = int.from_bytes(self.data[:4], "little") + SEQUENCE_DAMAGE & ~FRAGMENT_BIT & 0xffffffff
            return dataclasses.replace(self, data=sequence.to_bytes(4, "little") + self.data[4:])
        block = self.download_block()
        assert block and block[2] > 0, "only a connectionless packet or a download block with data can be damaged"
        _, message, size = block
        for _ in range(size // 2):
            message.byte()
        byte, position = message.byte()
        length, code = FIXED_CODE[byte]
        other = next(candidate for candidate_length, candidate in FIXED_CODE if candidate_length == length and
                     candidate != code)
        bits = message.bits ^ (code ^ other) << position
        return dataclasses.replace(self, data=self.data[:self.header] + bits.to_bytes(len(self.data) - self.header,
                                                                                        "little"))

    def cut(self):
        assert self.fragment, "only a fragment can be cut"
        length = self.fragment[1] // 2
        head = self.data[:self.header] + struct.pack("<hh", self.fragment[0], length)
        return dataclasses.replace(self, data=head + self.data[self.header + 4:self.header + 4 + length],
                                   fragment=(self.fragment[0], length), payload=length)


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


def any_fragment():
    """Every fragment of a long message."""
    return lambda datagram, seen: datagram.fragment is not None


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


def download_block(number):
    """The download block of that number, counted from 0, as the message says; of the current protocol only."""
    def pick(datagram, seen):
        block = datagram.download_block()
        return block is not None and block[0] == number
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


def channel():
    """Every datagram of the channel, as against a connectionless one."""
    return lambda datagram, seen: datagram.word is None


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
    every: bool = False  # strikes only the datagrams that it picks, letting the others by, until its count is done
    text: str = ""  # what a forgery says, after the connectionless marker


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
        self._forgery = None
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

    def end(self, step):
        """Ends the waiting fault, which must be that of `step` and must have struck, before its count is done."""
        with self._lock:
            waiting = self.script[0].step if self.script else None
            assert waiting == step and self._striking > 0, f"{step!r} ends while the relay waits for {waiting!r}"
            self.script.pop(0)
            self._seen, self._armed, self._striking, self._files_before = {}, False, 0, self._files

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
        if kind in (DAMAGE, CUT):
            return [datagram.damaged() if kind == DAMAGE else datagram.cut()] + held
        if kind == FORGE:
            forged = Datagram.read(MARKER + self._forgery.encode("latin-1"), direction, self.legacy)
            return [forged, datagram, forged] + held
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
        if self._striking == 0 or fault.every:
            if fault.armed and not self._armed or fault.after_file and self._files == self._files_before:
                return None
            if not fault.pick(datagram, self._seen):
                return None
            if self._striking == 0:
                self.struck.append((fault.step, now - self._started))
        self._striking += 1
        if fault.kind == BLACKOUT:
            self._blackout[datagram.direction] = now + BLACKOUT_SECONDS
        self._forgery = fault.text
        if self._striking == fault.count:
            self.script.pop(0)
            self._seen, self._armed, self._striking, self._files_before = {}, False, 0, self._files
        return fault.kind
