// The SOCKS5 relay, against one written in Python with nothing but its standard library.
#include <gmock/gmock.h>

#include <cstdio>

#include "base/bytes.h"
#include "base/text.h"
#include "common/cvar.h"
#include "network/channel.h"
#include "network/resolver.h"
#include "network/sockets.h"
#include "support/test_core.h"

using testing::ElementsAreArray;
using testing::HasSubstr;

namespace {

// A bound for failures only: the wait ends as soon as the relayed packet is there.
constexpr int PATIENCE_MICROSECONDS = 10'000'000;

// Accepts one control connection with the user "player" and the password "secret" (or none), relays the datagrams of
// one association, prints what it was asked, and ends when the control connection closes or half a minute passes
// without a word, so that a failed test is not kept waiting.
constexpr const char* RELAY = R"(
import select, socket, struct, sys
control = socket.socket()
control.bind(("127.0.0.1", 0))
control.listen(1)
control.settimeout(30)
print(control.getsockname()[1], flush=True)
connection, _ = control.accept()
connection.settimeout(30)
greeting = connection.recv(300)
methods = greeting[2:2 + greeting[1]]
if greeting[0] != 5:
    sys.exit("bad greeting")
if 2 in methods:
    connection.sendall(b"\x05\x02")
    login = connection.recv(600)
    user = login[2:2 + login[1]]
    password = login[3 + login[1]:3 + login[1] + login[2 + login[1]]]
    accepted = login[0] == 1 and user == b"player" and password == b"secret"
    print("login", user.decode(), "accepted" if accepted else "refused", flush=True)
    connection.sendall(b"\x01\x00" if accepted else b"\x01\x01")
    if not accepted:
        sys.exit(0)
else:
    connection.sendall(b"\x05\x00")
request = connection.recv(300)
if request[:4] != b"\x05\x03\x00\x01":
    sys.exit("bad request")
client = ("127.0.0.1", struct.unpack(">H", request[8:10])[0])
relay = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
relay.bind(("127.0.0.1", 0))
connection.sendall(b"\x05\x00\x00\x01" + socket.inet_aton("127.0.0.1") + struct.pack(">H", relay.getsockname()[1]))
print("relay", relay.getsockname()[1], flush=True)
while True:
    ready, _, _ = select.select([connection, relay], [], [], 30)
    if not ready or (connection in ready and not connection.recv(100)):
        break
    if relay not in ready:
        continue
    datagram, source = relay.recvfrom(65536)
    if source == client:
        if datagram[:4] == b"\x00\x00\x00\x01":
            relay.sendto(datagram[10:], (socket.inet_ntoa(datagram[4:8]), struct.unpack(">H", datagram[8:10])[0]))
    else:
        header = b"\x00\x00\x00\x01" + socket.inet_aton(source[0]) + struct.pack(">H", source[1])
        relay.sendto(header + datagram, client)
print("closed", flush=True)
)";

struct received_t {
    std::vector<uint8_t> bytes;
    netadr_t from;
};
std::vector<received_t> received;

void Keep(const netadr_t& from, msg_t& msg) {
    // Copied, since msg points to a buffer that is not ours. Both hooks lead here, because the
    // side that gets a packet does not matter to these tests.
    received.push_back({{msg.data, msg.data + msg.curSize}, from});
}

class Socks : public testing::Test {
protected:
    // The network starts without the relay, whose port is not known yet. UseRelay switches it on
    // later by a restart.
    Socks() {
        net_hooks = {Keep, Keep};
        received.clear();
        Netchan_Init(1);
        NET_Init();

        const auto script = core.RootPath() / "relay.py";
        Test_WriteFile(script, Bytes_OfText(RELAY));
        // -u keeps Python from buffering its output, which would leave the reads below waiting.
        // The quotes allow for spaces in the path.
        relay = popen(("python3 -u '" + script.string() + "'").c_str(), "r");
        // Waits until the relay listens and has printed its port. The newline after the number
        // stays in the pipe, and RelaySays skips it.
        EXPECT_TRUE(relay && std::fscanf(relay, "%d", &relayPort) == 1);
    }
    ~Socks() override {
        // Closing the engine's control connection is what ends the script. pclose waits for that
        // end, so in the other order it would sit until the relay's own timeout of half a minute.
        NET_Config(false);
        if (relay) pclose(relay);
        net_hooks = {};
    }

    // The relay's next line.
    std::string RelaySays() {
        char line[200] = "";
        // Blocks until the relay prints. Lines come in the order of its steps, so a test has to
        // read them all in turn: the login, the port of the relay, the closing.
        while (std::fgets(line, sizeof line, relay) && line[0] == '\n') {
        }
        return line;
    }

    // Returns what the engine printed.
    std::string UseRelay(const char* user, const char* password) {
        // net_restart stands last, because the settings before it take effect only when the
        // sockets are opened anew. The quotes keep a name or password in one piece.
        return Test_Run(Str_Format("net_socksEnabled 1; net_socksServer 127.0.0.1; net_socksPort %i; net_socksUsername "
                                   "\"%s\"; net_socksPassword \"%s\"; net_restart",
                                   relayPort, user, password));
    }

    static Socket OpenPeer() {
        Socket peer{FAMILY_IP, SOCKET_DATAGRAM};
        // No port is given, so it is zero and the system picks a free one.
        socketAddress_t address = NET_ToSocketAddress({NA_IP, {127, 0, 0, 1}});
        EXPECT_TRUE(peer.Bind(address) && peer.SetReceiveTimeout(10));
        return peer;
    }

    // In host order, as the cvar holds it. A port taken from a socketAddress_t has to be swapped
    // before the two are compared.
    static uint16_t OwnPort() { return static_cast<uint16_t>(Cvar_GetIntegerValue("net_port")); }

    // Built before the constructor's body and destroyed after the destructor's, so the directory
    // with the script lasts as long as the relay. net_enabled 1 limits the engine to IPv4, the one
    // address type that the script handles.
    TestCore core{"+set net_enabled 1 +set net_ip 127.0.0.1 +set net_port 0"};
    FILE* relay = nullptr;
    int relayPort = 0;
};

}  // namespace

// Deliberate, see docs/choices.md: the SOCKS header is stripped.
TEST_F(Socks, DatagramsPassBothWaysThroughTheRelayUntilItIsTurnedOff) {
    EXPECT_THAT(UseRelay("player", "secret"), HasSubstr("Opening connection to SOCKS server."));
    EXPECT_EQ(RelaySays(), "login player accepted\n");
    const std::string relayLine = RelaySays();
    int relayedPort = 0;
    // The relay's datagram port. It tells a packet that came through the relay from one that came
    // directly.
    ASSERT_EQ(std::sscanf(relayLine.c_str(), "relay %d", &relayedPort), 1) << relayLine;

    const Socket peer = OpenPeer();
    const netadr_t peerAddress = NET_FromSocketAddress(peer.BoundAddress());
    std::vector<uint8_t> storage(MAX_MSGLEN);
    for (const size_t length : {1, 1400, 2000}) {
        std::vector<uint8_t> packet(length);
        // The length goes into the pattern, so the packets differ from their first byte on: 1, 120
        // and 208 for the three lengths.
        for (size_t i = 0; i < length; ++i) packet[i] = static_cast<uint8_t>(i * 13 + length);
        Sys_SendPacket(packet, peerAddress);

        socketAddress_t from;
        const int size = peer.ReceiveFrom(storage, from);
        ASSERT_EQ(size, static_cast<int>(length));
        EXPECT_THAT(std::span{storage}.first(length), ElementsAreArray(packet));
        // The peer sees the relay as the sender, and above it saw the bare packet without the ten
        // bytes of header.
        EXPECT_EQ(Endian_Swap16(from.port), relayedPort);

        // Reversed, so that an answer cannot be mistaken for an echo of what was sent.
        std::ranges::reverse(packet);
        // The answer goes to the relay, which puts the peer's address in front and passes it to
        // the engine.
        peer.SendTo(packet, from);
        ASSERT_FALSE(NET_Sleep(PATIENCE_MICROSECONDS));
        ASSERT_EQ(received.size(), 1u);
        EXPECT_THAT(received[0].bytes, ElementsAreArray(packet));
        // The sender is the peer as named in the header, not the relay that delivered the
        // datagram. A channel matches packets by this address.
        EXPECT_TRUE(NET_CompareAdr(received[0].from, peerAddress));
        // Emptied so that the next length again finds exactly one packet.
        received.clear();
    }

    // Too long for the relay's header: left out, as a direct packet of that size would not be.
    Sys_SendPacket(std::vector<uint8_t>(2001), peerAddress);
    // A short packet follows as a marker. Had the 2001 bytes gone out, they would be first in the
    // peer's queue and the size below would not be 3.
    Sys_SendPacket(std::vector<uint8_t>(3), peerAddress);
    socketAddress_t from;
    EXPECT_EQ(peer.ReceiveFrom(storage, from), 3);

    // Without the relay, packets go straight to the peer again, from the engine's own port.
    Test_Run("net_socksEnabled 0; net_restart");
    // The restart closed the control connection, and the script saw it and ended. Only then is it
    // certain that the next packet cannot take the old way.
    EXPECT_EQ(RelaySays(), "closed\n");
    Sys_SendPacket(std::vector<uint8_t>(5), peerAddress);
    EXPECT_EQ(peer.ReceiveFrom(storage, from), 5);
    EXPECT_EQ(Endian_Swap16(from.port), OwnPort());
}

// Deliberate, see docs/choices.md: a relay that is not used is not marked.
TEST_F(Socks, ARefusedLoginLeavesTheRelayUnused) {
    // The script answers a wrong password with a non-zero status and exits. The engine reports it
    // and carries on without the relay.
    EXPECT_THAT(UseRelay("player", "wrong"), HasSubstr("NET_OpenSocks: bad auth response"));
    EXPECT_EQ(RelaySays(), "login player refused\n");

    const Socket peer = OpenPeer();
    Sys_SendPacket(std::vector<uint8_t>(7), NET_FromSocketAddress(peer.BoundAddress()));
    std::vector<uint8_t> storage(MAX_MSGLEN);
    socketAddress_t from;
    // The packet still arrives, sent directly: its source is the engine's own port.
    EXPECT_EQ(peer.ReceiveFrom(storage, from), 7);
    EXPECT_EQ(Endian_Swap16(from.port), OwnPort());
}
