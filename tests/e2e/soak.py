"""A long run that CI leaves out: a client and a dedicated server, each losing a fifth of what it receives, through
many map changes, between the sample's two maps in turn, and reconnects. Memory, the hunk and open files must stay flat
once the first few are past.

    NEMRA=$PWD/build/linux/nemra python3 -B tests/e2e/soak.py [MAP_CHANGES [RECONNECTS]]

scripts/soak builds the executable and runs this.
"""
import os
import re
import shutil
import sys
import tempfile
import time

from harness import Engine, wait_until

ACTIVE = 8
LOSS = 20  # percent of the datagrams that each side receives
SETTLED = 10  # rounds after which the figures must no longer grow
# What a figure may still rise by after that: zone strings such as setting values change their length, and the
# allocator may still take on some resident memory.
SLACK = {"main zone": 256, "small zone": 256, "rss": 4 << 20}
MAPS = ("course", "mill")
PACE_ROUNDS = 50  # rounds between two lines that tell the pace


def state(client):
    return int(re.search(r"state: (\d+)", client.run("clientinfo"))[1])


def figures(engine):
    """What the engine's own report says of its zones and hunk, and what the system says of the process."""
    report = engine.run("meminfo")
    measured = {f"{name} zone": int(used) for used, name in re.findall(r"(\d+) bytes in \d+ (\w+) zone blocks", report)}
    measured["hunk"] = int(re.search(r"(\d+) total hunk in use", report)[1])
    measured["handles"] = len(os.listdir(f"/proc/{engine.process.pid}/fd"))
    with open(f"/proc/{engine.process.pid}/status") as status:
        measured["rss"] = int(re.search(r"VmRSS:\s+(\d+) kB", status.read())[1]) << 10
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
        if number == SETTLED or number == last:
            taken["after 10" if number == SETTLED else "end"] = (figures(client), figures(server))
    return taken


def growth(taken):
    """The figures that grew after the first rounds, as lines of text."""
    if "after 10" not in taken:
        return []
    grown = []
    for side, settled, last in zip(("client", "server"), taken["after 10"], taken["end"]):
        for name, value in last.items():
            if value > settled[name] + SLACK.get(name, 0):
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
        server = Engine(homes[0], "map course", dedicated=1, net_dropsim=LOSS, sv_floodProtect=0)
        engines.append(server)
        server.expect("Working directory")
        client = Engine(homes[1], f"connect 127.0.0.1:{server.port}", net_dropsim=LOSS, r_customWidth=640,
                        r_customHeight=360)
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
