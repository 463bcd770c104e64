"""A long run that CI leaves out: a client and a dedicated server, each losing a fifth of what it receives, through
many map changes, between the sample's two maps in turn, and reconnects. The zones, the hunk, the C heap in use, the
address space and open files must stay flat once the first few are past.

    NEMRA=$PWD/build/linux/nemra python3 -B tests/e2e/soak.py [MAP_CHANGES [RECONNECTS]]

scripts/soak builds the executable and the heap probe beside it, which both engines load first, and runs this.
"""
import errno
import os
import re
import shutil
import statistics
import sys
import tempfile
import time
from xml.etree import ElementTree

from harness import EXECUTABLE, Engine, wait_until

ACTIVE = 8
LOSS = 20  # percent of the datagrams that each side receives
SETTLED = 50  # rounds after which the figures must no longer grow; the address space takes some twenty to settle
# What a figure may still rise by after that: zone strings such as setting values change their length; the heap still
# grows by some tens of kilobytes over the first hundred rounds, and a block of a hundred kilobytes or so may be held
# for a moment; the pools that the driver's threads keep hold one to five megabytes from one map to the next; and the
# address space may still take one more mapping.
SLACK = {"main zone": 256, "small zone": 256, "heap": 512 << 10, "thread heaps": 8 << 20, "address space": 4 << 20}
# Printed but not judged: as freed blocks are reused in another order, they touch pages of an arena that never grows
# for the first time, so the resident memory rises in steps for hundreds of rounds, by more or less as the machine is
# busy, with no byte more in use.
UNJUDGED = {"rss"}
SETTLED_LABEL = f"after {SETTLED}"
HEAP_READINGS = 8
HEAP_READING_GAP = 0.05  # seconds
MAPS = ("course", "mill")
PROBE = EXECUTABLE.parent / "tests" / "e2e" / "libheap_probe.so"
PACE_ROUNDS = 50  # rounds between two lines that tell the pace


def state(client):
    return int(re.search(r"state: (\d+)", client.run("clientinfo"))[1])


def heap_in_use(engine):
    """The bytes of the C heap in use, as the probe reports them: the main thread's arena with the blocks mapped on
    their own, and the other threads' arenas. Each is the middle of a few readings, since the threads take and give
    back large blocks from one frame to the next."""
    readings = [_read_heap(engine) for _ in range(HEAP_READINGS)]
    return tuple(statistics.median_low(figure) for figure in zip(*readings))


def _read_heap(engine):
    answer = engine.home / "heap.answer"
    answer.unlink(missing_ok=True)
    # Without a reader the FIFO refuses to open, so this waits for the probe's thread to be waiting on it.
    request = wait_until(lambda: _open_for_writing(engine.home / "heap.request"), "the heap probe to listen")
    os.close(request)
    wait_until(answer.exists, "the heap probe to answer")
    report = ElementTree.fromstring(answer.read_text())
    in_use = []
    for arena in report.findall("heap"):
        free = sum(int(total.get("size")) for total in arena.findall("total") if total.get("type") in ("fast", "rest"))
        in_use.append(int(arena.find("system[@type='current']").get("size")) - free)
    mapped = int(report.find("total[@type='mmap']").get("size"))
    time.sleep(HEAP_READING_GAP)
    return in_use[0] + mapped, sum(in_use[1:])


def _open_for_writing(fifo):
    try:
        return os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
    except OSError as error:
        if error.errno != errno.ENXIO:
            raise
        return None


def probed(home):
    """What starts an engine with the heap probe answering in its home."""
    os.mkfifo(os.path.join(home, "heap.request"))
    return {"preload": (str(PROBE),), "variables": {"NEMRA_HEAP_PROBE": home}}


def figures(engine):
    """What the engine's own report says of its zones and hunk, what the probe says of the C heap, and what the
    system says of the process."""
    report = engine.run("meminfo")
    measured = {f"{name} zone": int(used) for used, name in re.findall(r"(\d+) bytes in \d+ (\w+) zone blocks", report)}
    measured["hunk"] = int(re.search(r"(\d+) total hunk in use", report)[1])
    measured["heap"], measured["thread heaps"] = heap_in_use(engine)
    measured["handles"] = len(os.listdir(f"/proc/{engine.process.pid}/fd"))
    with open(f"/proc/{engine.process.pid}/status") as status:
        text = status.read()
    for name, field in (("address space", "VmSize"), ("rss", "VmRSS")):
        measured[name] = int(re.search(rf"{field}:\s+(\d+) kB", text)[1]) << 10
    return measured


def soak(rounds, step, client, server):
    """Runs the step with each round's number, `rounds` times, and returns the figures of both engines at the start,
    after SETTLED and at the end. The end is the last round that ends on the same map as round SETTLED."""
    last = rounds - (rounds - SETTLED) % len(MAPS)
    taken = {"start": (figures(client), figures(server))}
    began = time.monotonic()
    for number in range(1, rounds + 1):
        step(number)
        client.expect("CL_InitCGame")
        wait_until(lambda: state(client) == ACTIVE, "the client to be in the game again")
        if number % PACE_ROUNDS == 0:
            print(f"{number} rounds in {time.monotonic() - began:.0f} s", flush=True)
        if number in (SETTLED, last):
            pair = (figures(client), figures(server))
            if number == SETTLED:
                taken[SETTLED_LABEL] = pair
            if number == last:
                taken["end"] = pair
    return taken


def growth(taken):
    """The figures that grew after the first rounds, as lines of text."""
    if SETTLED_LABEL not in taken:
        return []
    grown = []
    for side, settled, last in zip(("client", "server"), taken[SETTLED_LABEL], taken["end"]):
        for name, value in last.items():
            if name not in UNJUDGED and value > settled[name] + SLACK.get(name, 0):
                grown.append(f"{side} {name}: {settled[name]} after {SETTLED}, {value} at the end")
    return grown


def print_table(title, taken):
    print(f"\n{title}")
    names = list(next(iter(taken.values()))[0])
    print(f"{'':8}{'':10}" + "".join(f"{name:>14}" for name in names))
    for side in (0, 1):
        for when, pair in taken.items():
            print(f"{('client', 'server')[side]:8}{when:10}" + "".join(f"{pair[side][name]:>14}" for name in names))


def main():
    map_changes = int(sys.argv[1]) if len(sys.argv) > 1 else 100
    reconnects = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    homes = [tempfile.mkdtemp(prefix="nemra-soak-") for _ in range(2)]
    engines = []
    try:
        for home in homes:
            os.mkdir(os.path.join(home, "velkor"))
        server = Engine(homes[0], "map course", **probed(homes[0]), dedicated=1, net_dropsim=LOSS, sv_floodProtect=0)
        engines.append(server)
        server.expect("Working directory")
        client = Engine(homes[1], f"connect 127.0.0.1:{server.port}", **probed(homes[1]), net_dropsim=LOSS,
                        r_customWidth=640, r_customHeight=360)
        engines.append(client)
        wait_until(lambda: state(client) == ACTIVE, "the client to enter the game")

        phases = {
            f"{map_changes} map changes": soak(map_changes, lambda number: server.send(f"map {MAPS[number % len(MAPS)]}"),
                                               client, server),
            f"{reconnects} reconnects": soak(reconnects, lambda number: client.send("reconnect"), client, server),
        }
        grown = []
        for title, taken in phases.items():
            print_table(title, taken)
            grown += [f"{title}, {line}" for line in growth(taken)]
        client.quit()
        server.quit()
    finally:
        for engine in engines:
            engine.kill()
        for home in homes:
            shutil.rmtree(home, ignore_errors=True)

    for line in grown:
        print(f"grew: {line}")
    print("\nflat" if not grown else "\nnot flat")
    return 1 if grown else 0


if __name__ == "__main__":
    sys.exit(main())
