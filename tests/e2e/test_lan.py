"""A server answers the broadcasts and multicasts of a LAN scan. They are sent in a network of the test's own."""
import socket
import subprocess
import sys

from harness import EngineTest
from peer import Peer

# Display numbers are claimed for each network, so the folder of their sockets must be the test's own too.
ISOLATION = """set -e
mkdir -p /tmp/.X11-unix
mount -t tmpfs none /tmp/.X11-unix
ip link add lan type veth peer name other
ip address add 192.0.2.1/24 dev lan
ip address add fd00::1/64 dev lan nodad
for link in lo lan other; do ip link set $link up; done
ip route add default dev lan
exec "$@"
"""


class LanTest(EngineTest):
    def test_scan(self):
        subprocess.run(["unshare", "--map-root-user", "--net", "--mount", "sh", "-c", ISOLATION, "sh",
                        sys.executable, "-B", "-m", "unittest", "test_lan.LanTest.scan"], check=True)

    def scan(self):
        group, interface = "ff04::5e11:a0c3:2b77:9d40", socket.if_nametoindex("lan")
        for bound in ("::", "fd00::1"):
            engine = self.server("map course", net_ip="0.0.0.0", net_ip6=bound, net_mcast6iface=interface)
            engine.expect("^-{35}$")

            broadcaster = Peer("192.0.2.1", ("255.255.255.255", engine.port))
            broadcaster.socket.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
            multicaster = Peer("fd00::1", (group, engine.port6))
            multicaster.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_MULTICAST_IF, interface)
            for peer in (broadcaster, multicaster):
                self.addCleanup(peer.socket.close)
                self.assertIn("infoResponse", peer.ask("getinfo"))

            engine.run("net_socksPort 1; net_restart")
            self.assertIn("infoResponse", multicaster.ask("getinfo"))
            engine.quit()
