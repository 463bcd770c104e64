/*
 * Runs the engine's network layer over real sockets on the local host. The fixture starts it on
 * ports chosen by the system and hooks Keep in where the server and client would take packets; a
 * test then sends from a plain peer socket, lets NET_Sleep wait and deliver, and looks into the
 * global list of received packets. NET_Sleep returns false when something arrived and true when
 * the time ran out, and the tests lean on that throughout. The address tests need only a TestCore
 * and open no peer.
 */
#include "network/sockets.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "base/bytes.h"
#include "base/text.h"
#include "common/cvar.h"
#include "network/channel.h"
#include "network/resolver.h"
#include "platform/socket.h"
#include "platform/system.h"
#include "support/test_core.h"

using testing::HasSubstr;

namespace {

// An upper bound for a packet that should already be there. A passing test hardly waits, while a
// lost packet fails after ten seconds instead of hanging.
constexpr int PATIENCE_MICROSECONDS = 10'000'000;

// NA_BAD as the wanted type leaves the family open, so both IPv4 and IPv6 texts are accepted.
netadr_t Address(const char* text) {
    netadr_t address;
    EXPECT_NE(NET_StringToAdr(text, address, NA_BAD), ADR_UNRESOLVED) << text;
    return address;
}

struct received_t {
    std::vector<uint8_t> bytes;
    netadr_t from;
    bool byServer;
};
// Global because the hooks are free functions with no access to the fixture. It outlives each
// test, so the fixture empties it.
std::vector<received_t> received;

// One body for both hooks; the template argument records which of them was called.
template <bool byServer>
void Keep(const netadr_t& from, msg_t& msg) {
    // The bytes are copied, because msg only points to a buffer that the next packet may
    // overwrite.
    received.push_back({{msg.data, msg.data + msg.curSize}, from, byServer});
}

class Sockets : public testing::Test {
protected:
    // The member core is built before this body runs, so the settings of its command line are in
    // place when NET_Init opens the sockets. The hooks are set first, so that no packet can meet
    // an empty one.
    Sockets() {
        net_hooks = {Keep<true>, Keep<false>};
        received.clear();
        Netchan_Init(1);
        NET_Init();
    }
    ~Sockets() override {
        // The network goes down while the hooks are still set and core still exists, since members
        // are destroyed only after this body.
        NET_Config(false);
        net_hooks = {};
    }

    // The engine's own address as a peer must see it. The cvar holds the port in use in host
    // order, while netadr_t keeps it in network order, hence the swap.
    static netadr_t Own(const char* host) {
        netadr_t address = Address(host);
        const int port = Cvar_GetIntegerValue(address.type == NA_IP ? "net_port" : "net_port6");
        address.port = Endian_Swap16(static_cast<uint16_t>(port));
        return address;
    }

    static Socket OpenPeer(const char* host) {
        socketAddress_t address = NET_ToSocketAddress(Address(host));
        // Port 0 lets the system pick a free one, so tests never fight over a fixed port.
        // BoundAddress tells which it was.
        address.port = 0;
        Socket peer{address.family, SOCKET_DATAGRAM};
        // The timeout turns a packet that never comes into a failed receive rather than a test
        // that blocks.
        EXPECT_TRUE(peer.Bind(address) && peer.SetReceiveTimeout(10));
        return peer;
    }

    TestCore core{"+set net_ip 127.0.0.1 +set net_ip6 ::1 +set net_port 0 +set net_port6 0"};
};

}  // namespace

TEST(Address, TextsParseAndPrint) {
    TestCore core;
    // Ports wrap at sixteen bits: 99999 - 65536 = 34463. A missing closing bracket is forgiven,
    // and without brackets the last group of an IPv6 address is not taken for a port.
    const std::tuple<const char*, adrParseResult_t, const char*> cases[] = {
        {"localhost", ADR_WITH_PORT, "loopback"},
        {"1.2.3.4", ADR_DEFAULT_PORT, "1.2.3.4:27960"},
        {"1.2.3.4:99999", ADR_WITH_PORT, "1.2.3.4:34463"},
        {"[::1]:28000", ADR_WITH_PORT, "[::1]:28000"},
        {"[::1]", ADR_DEFAULT_PORT, "[::1]:27960"},
        {"[::1", ADR_DEFAULT_PORT, "[::1]:27960"},
        {"2001:db8::5", ADR_DEFAULT_PORT, "[2001:db8::5]:27960"},
    };
    for (const auto& [text, result, printed] : cases) {
        netadr_t address;
        EXPECT_EQ(NET_StringToAdr(text, address, NA_BAD), result) << text;
        EXPECT_STREQ(NET_AdrToStringWithPort(address), printed);
    }

    // Starts from a good address to show that a failed parse resets it. With net_enabled at 1 only
    // IPv4 is resolved.
    netadr_t address = Address("1.2.3.4");
    Cvar_Set("net_enabled", "1");
    EXPECT_EQ(NET_StringToAdr("::1", address, NA_BAD), ADR_UNRESOLVED);
    EXPECT_EQ(address.type, NA_BAD);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("Error resolving ::1: No address of required type found."));
}

TEST(Address, ComparesByPrefixAndKnowsTheLAN) {
    TestCore core;
    EXPECT_TRUE(NET_CompareBaseAdrMask(Address("10.1.2.3"), Address("10.1.255.0"), 16));
    // The third bytes are 2 and 255, which differ in their highest bit, the 17th of the address.
    // 16 bits therefore match and 17 do not.
    EXPECT_FALSE(NET_CompareBaseAdrMask(Address("10.1.2.3"), Address("10.1.255.0"), 17));
    // A prefix longer than the address is cut to its full length, and the port is not compared.
    EXPECT_TRUE(NET_CompareBaseAdrMask(Address("10.1.2.3"), Address("10.1.2.3:5"), 400));
    EXPECT_FALSE(NET_CompareAdr(Address("10.1.2.3"), Address("10.1.2.3:5")));
    EXPECT_FALSE(NET_CompareBaseAdr(Address("::1"), Address("::2")));

    for (const char* text : {"localhost", "10.0.0.1", "127.9.9.9", "172.31.0.1", "192.168.1.1", "febf::1", "fd00::1"})
        EXPECT_TRUE(NET_IsLANAdr(Address(text))) << text;
    for (const char* text : {"172.32.0.1", "172.15.0.1", "192.169.0.1", "fec0::1", "a00::1"})
        EXPECT_FALSE(NET_IsLANAdr(Address(text))) << text;
}

// The peer takes each round of fragments as it comes and sends it back lost, reordered and doubled in places.
TEST_F(Sockets, MessagesCrossABadLinkBothWaysInBothFamilies) {
    constexpr size_t LENGTHS[] = {1299, 1300, 2600, 16384};
    std::mt19937 random{8};
    for (const char* host : {"127.0.0.1", "::1"}) {
        const Socket peer = OpenPeer(host);
        const netadr_t peerAddress = NET_FromSocketAddress(peer.BoundAddress());
        netchan_t sender, receiver;
        // Both channels name the peer as their remote end. The engine sends to it and later gets
        // the same datagrams back from it, so one process plays both sides and the peer plays the
        // link.
        Netchan_Setup(NS_SERVER, sender, peerAddress, 0, 7, false);
        Netchan_Setup(NS_CLIENT, receiver, peerAddress, 0, 7, false);

        std::vector<uint8_t> storage(MAX_RECEIVED_MSGLEN);
        std::map<int32_t, std::vector<uint8_t>> messages;
        std::set<size_t> lengthsArrived;
        int32_t last = 0;
        int arrived = 0;
        for (int round = 0; round < 12; ++round) {
            std::vector<std::vector<uint8_t>> datagrams;
            for (const size_t length : LENGTHS) {
                std::vector<uint8_t> message(length);
                for (uint8_t& byte : message) byte = static_cast<uint8_t>(random());
                // Stored before the transmission moves the sequence on, under the number that the
                // receiver will report.
                messages[sender.outgoingSequence] = message;
                // Each datagram is collected right after it is sent, so they do not pile up in the
                // peer's socket. The check for remaining fragments comes after the receive,
                // because the last one has to be collected too.
                for (Netchan_Transmit(sender, message);; Netchan_TransmitNextFragment(sender)) {
                    socketAddress_t from;
                    const int size = peer.ReceiveFrom(storage, from);
                    ASSERT_GT(size, 0);
                    datagrams.emplace_back(storage.begin(), storage.begin() + size);
                    if (!sender.unsentFragments) break;
                }
            }

            // The first round passes unharmed, so that every length is seen whole at least once.
            std::vector<std::vector<uint8_t>> damaged;
            // After the first round one datagram in twelve is lost. Of those kept, one in fifteen
            // is doubled, in the first round as well.
            for (auto& datagram : datagrams)
                damaged.insert(damaged.end(), round == 0 || random() % 12 ? 1 + (random() % 15 == 0) : 0, datagram);
            // Starts at 2 because a datagram may trade places with the one two before it.
            for (size_t i = 2; round > 0 && i < damaged.size(); ++i)
                if (random() % 8 == 0) std::swap(damaged[i], damaged[i - 1 - random() % 2]);

            received.clear();
            for (const auto& datagram : damaged) peer.SendTo(datagram, NET_ToSocketAddress(Own(host)));
            while (received.size() < damaged.size()) ASSERT_FALSE(NET_Sleep(PATIENCE_MICROSECONDS));

            for (const received_t& packet : received) {
                EXPECT_TRUE(NET_CompareAdr(packet.from, peerAddress));
                msg_t msg;
                MSG_InitOOB(msg, storage);
                MSG_WriteData(msg, packet.bytes);
                // False for whatever completes no message: a fragment with more to come, a
                // duplicate or a late arrival.
                if (!Netchan_Process(receiver, msg)) continue;

                ASSERT_GT(receiver.incomingSequence, last);
                // The gap in the numbers: if 8 follows 5, then 6 and 7 were dropped.
                EXPECT_EQ(receiver.dropped, receiver.incomingSequence - last - 1);
                last = receiver.incomingSequence;
                // The channel has read its header, so the payload starts at readCount.
                const auto payload = MSG_Bytes(msg).subspan(msg.readCount);
                ASSERT_THAT(payload, testing::ElementsAreArray(messages[last]));
                lengthsArrived.insert(payload.size());
                ++arrived;
            }
        }
        EXPECT_EQ(lengthsArrived.size(), std::size(LENGTHS)) << host;
        // 12 rounds of 4 messages make 48. Fewer must arrive, or the link was not bad at all, but
        // more than 20, or the channel gives up too easily.
        EXPECT_THAT(arrived, testing::AllOf(testing::Gt(20), testing::Lt(std::ssize(messages)))) << host;
    }
}

TEST_F(Sockets, PacketsGoToTheSideThatRunsUnlessOversizeOrDropped) {
    const Socket peer = OpenPeer("127.0.0.1");
    const auto deliver = [&](size_t length) {
        peer.SendTo(std::vector<uint8_t>(length), NET_ToSocketAddress(Own("127.0.0.1")));
        // False only means that a datagram was taken from the socket. It also holds for those that
        // are then thrown away.
        EXPECT_FALSE(NET_Sleep(PATIENCE_MICROSECONDS));
    };

    deliver(16383);
    Cvar_Set("sv_running", "1");
    deliver(1);
    deliver(16384);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("Oversize packet from 127.0.0.1"));
    // Comes last, since from here on every packet is dropped.
    Cvar_Set("net_dropsim", "100");
    deliver(2);

    ASSERT_EQ(received.size(), 2u);
    EXPECT_FALSE(received[0].byServer);
    EXPECT_TRUE(received[1].byServer);
    EXPECT_TRUE(NET_Sleep(-5));
}

// A wait that the system refuses in every frame must neither spin nor fill the log.
// Deliberate, see docs/choices.md: a failed wait is warned of once a minute.
TEST_F(Sockets, AFailingWaitStillSleepsAndIsToldOfOnce) {
    constexpr int FRAMES = 50, FRAME_MICROSECONDS = 2000;
    // Discards the startup output, so that the warning is the first thing in the text checked
    // below.
    Test_TakeOutput();
    Sys_RefuseSocketWaits(true, true);
    const int64_t start = Com_Microseconds();
    for (int frame = 0; frame < FRAMES; ++frame) EXPECT_TRUE(NET_Sleep(FRAME_MICROSECONDS));
    const int64_t slept = Com_Microseconds() - start;
    // Undone before the checks, so that teardown and later tests wait normally again.
    Sys_RefuseSocketWaits(false, false);

    // 50 frames of 2000 microseconds: at least a tenth of a second must have passed.
    EXPECT_GE(slept, FRAMES * FRAME_MICROSECONDS);
    const std::string output = Test_TakeOutput();
    EXPECT_THAT(output, testing::StartsWith("^3Warning: select() syscall failed: "));
    EXPECT_EQ(std::ranges::count(output, '\n'), 1) << output;
}

// Deliberate, see docs/choices.md: the SOCKS password is hidden from modules.
TEST_F(Sockets, RestartAppliesChangesAndPassesOverABusyPort) {
    // The comma first throws away the startup output. A restart with nothing changed must then
    // print nothing.
    EXPECT_EQ((Test_TakeOutput(), Test_Run("net_restart")), "");

    const Socket peer = OpenPeer("127.0.0.1");
    // The peer keeps this port bound until the end of the test, so the engine's bind fails and it
    // moves on to a higher one.
    const int busy = Endian_Swap16(peer.BoundAddress().port);
    EXPECT_THAT(Test_Run(Str_Format("net_port %i; net_restart", busy)), HasSubstr("WARNING: NET_IPSocket: bind: "));
    EXPECT_GT(Cvar_GetIntegerValue("net_port"), busy);

    // Taken while the engine still holds the port. That a new socket can bind to it afterwards
    // proves that it was closed.
    const socketAddress_t released = NET_ToSocketAddress(Own("127.0.0.1"));
    Test_Run("net_enabled 0; net_restart");
    EXPECT_TRUE(Socket(FAMILY_IP, SOCKET_DATAGRAM).Bind(released));
    // With no socket left to wait on, the call still runs into its timeout.
    EXPECT_TRUE(NET_Sleep(1000));
    EXPECT_EQ(Test_ErrorOf([] { Sys_SendPacket({}, {NA_LOOPBACK}); }), "Sys_SendPacket: bad address type 2");
    EXPECT_TRUE(Cvar_GetFlags("net_socksPassword") & CVAR_HIDDEN_FROM_VM);
}
