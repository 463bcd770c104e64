/*
 * Sets a client channel against a server channel with no network between them, so that packets can
 * be lost, repeated, swapped or damaged on the way. The send hook appends what goes out to the
 * global wire, Send takes it from there, and Receive hands one packet to the server's channel.
 * Connect sets up both ends with the same port and challenge. The later tests use the same hooks
 * for loopback, delayed and connectionless packets, and the last two need no channel.
 */
#include "network/channel.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "base/bytes.h"
#include "common/cvar.h"
#include "network/challenge.h"
#include "network/hooks.h"
#include "network/huffman.h"
#include "network/protocol.h"
#include "network/test_message.h"
#include "support/test_core.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using bytes_t = std::vector<uint8_t>;

constexpr netadr_t PEER = {NA_IP, {203, 0, 113, 1}, 1};
constexpr netadr_t LOOPBACK = {NA_LOOPBACK};
constexpr int32_t CHALLENGE = 0x01020304;

std::vector<bytes_t> wire;
// The hooked clock in milliseconds. The fixture does not reset it, so tests should add to it and
// not count on its value.
int now = 0;

// The multiple of 7 alone would repeat every 256 bytes; i / 256 shifts each block by one, so byte
// 256 is 1 where byte 0 is 0 and a misplaced fragment shows. The seed tells messages apart.
bytes_t Pattern(size_t length, size_t seed = 0) {
    bytes_t bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256 + seed);
    return bytes;
}

class Channel : public testing::Test {
protected:
    Channel() {
        net_hooks.send = [](std::span<const uint8_t> packet, const netadr_t&) {
            wire.emplace_back(packet.begin(), packet.end());
        };
        net_hooks.milliseconds = [] { return now; };
        wire.clear();
        Netchan_Init(0x12abcd);
        Connect(false);
    }
    ~Channel() override { net_hooks = {}; }

    // Also starts the numbering again: the next packet sent is number 1.
    void Connect(bool compat) {
        Netchan_Setup(NS_CLIENT, client, PEER, 0xabcd, CHALLENGE, compat);
        Netchan_Setup(NS_SERVER, server, PEER, 0xabcd, CHALLENGE, compat);
    }

    // A long message leaves Netchan_Transmit with fragments still to send, and the loop drives
    // them out. Taking the wire's contents leaves it empty for the next call.
    std::vector<bytes_t> Send(const bytes_t& message) {
        Netchan_Transmit(client, message);
        while (client.unsentFragments) Netchan_TransmitNextFragment(client);
        return std::exchange(wire, {});
    }

    // Gives the message without its header, or nothing when the packet was refused or is a
    // fragment that does not complete a message.
    std::optional<bytes_t> Receive(const bytes_t& packet, size_t capacity = MAX_RECEIVED_MSGLEN) {
        testMessage_t msg{capacity};
        msg.Fill(packet);
        if (!Netchan_Process(server, msg)) return std::nullopt;
        return bytes_t(msg.data + msg.readCount, msg.data + msg.curSize);
    }

    TestCore core;
    netchan_t client;
    netchan_t server;
};

}  // namespace

TEST_F(Channel, HeadersHaveTheirLayout) {
    // The check value is challenge ^ sequence * challenge, which is 0 for sequence 1, so this
    // message only uses that number up. For sequence 2 it is 0x01020304 ^ 0x02040608 = 0x0306050c,
    // sent low byte first after the number and the port.
    Send({});
    EXPECT_THAT(Send({9}), ElementsAre(bytes_t{2, 0, 0, 0, 0xcd, 0xab, 0x0c, 0x05, 0x06, 0x03, 9}));

    Connect(true);
    EXPECT_THAT(Send({9}), ElementsAre(bytes_t{1, 0, 0, 0, 0xcd, 0xab, 9}));
    // The top bit of the number marks a fragment. After the port come its start, 0x0a28 = 2600,
    // and its length, 0.
    EXPECT_EQ(Send(Pattern(2600)).back(), (bytes_t{2, 0, 0, 0x80, 0xcd, 0xab, 0x28, 0x0a, 0, 0}));
}

// Deliberate, see docs/choices.md: an empty last fragment after a full one.
TEST_F(Channel, LongMessagesTravelInFragments) {
    // A fragment holds up to 1300 bytes and a shorter one ends the message: 2600 travels as 1300,
    // 1300 and 0, and 16384 as twelve full fragments and one of 784.
    const std::pair<size_t, size_t> cases[] = {{0, 1}, {1299, 1}, {1300, 2}, {1301, 2}, {2600, 3}, {16384, 13}};
    for (const auto& [length, packetCount] : cases) {
        const auto packets = Send(Pattern(length));
        ASSERT_EQ(packets.size(), packetCount) << length;
        for (size_t i = 0; i + 1 < packets.size(); ++i) EXPECT_FALSE(Receive(packets[i]));
        EXPECT_EQ(Receive(packets.back()), Pattern(length));
    }
    EXPECT_EQ(Test_ErrorOf([&] { Send(Pattern(16385)); }), "Netchan_Transmit: length = 16385");
}

TEST_F(Channel, OnABadWireMessagesArriveWholeInOrderOrNotAtAll) {
    std::mt19937 random{5};
    const size_t lengths[] = {10, 1299, 1300, 2600, 16384};
    std::vector<bytes_t> packets;
    // The loop's number equals the channel's own, and it picks both length and seed, so the
    // receiver can work out what each message must be. Nine packets in ten go once, the others 0,
    // 1 or 2 times.
    for (size_t sequence = 1; sequence <= 300; ++sequence)
        for (const bytes_t& packet : Send(Pattern(lengths[sequence % 5], sequence)))
            packets.insert(packets.end(), random() % 10 ? 1 : random() % 3, packet);
    // Swaps reach back at most three places, hence the start at 3.
    for (size_t i = 3; i < packets.size(); ++i)
        if (random() % 20 == 0) std::swap(packets[i], packets[i - random() % 4]);

    int last = 0, arrived = 0;
    for (const bytes_t& packet : packets) {
        const auto message = Receive(packet);
        if (!message) continue;
        // If 10 follows 7, two were dropped. The count is never negative, so no message arrives
        // twice or after a later one.
        ASSERT_EQ(server.dropped, server.incomingSequence - last - 1);
        ASSERT_GE(server.dropped, 0);
        last = server.incomingSequence;
        ASSERT_EQ(message, Pattern(lengths[last % 5], last));
        ++arrived;
    }
    // Fewer than 300 shows that the wire did harm, more than 150 that most messages still came
    // through.
    EXPECT_THAT(arrived, testing::AllOf(testing::Gt(150), testing::Lt(300)));
}

// Deliberate, see docs/choices.md: a datagram shorter than the channel header is refused; a whole message needs room
// for its sequence number too.
TEST_F(Channel, ForgedAndMalformedPacketsAreRefused) {
    Send({});  // the check value of sequence 1 is the same for every challenge
    // Only the client's end changes, so sequence 2 carries 0x0306050f where the server works out
    // 0x0306050c.
    ++client.challenge;
    EXPECT_FALSE(Receive(Send({1})[0]));

    Connect(true);
    Cvar_Set("showdrop", "1");
    EXPECT_FALSE(Receive({1, 0, 0, 0, 0}));
    for (const uint8_t lengthHigh : {0x01, 0xff}) {
        // The length is 0x0100, more than the 3 bytes that follow, or 0xff00, which is negative as
        // a signed 16-bit number.
        EXPECT_FALSE(Receive({1, 0, 0, 0x80, 0, 0, 0, 0, 0, lengthHigh, 1, 2, 3}));
        EXPECT_THAT(Test_TakeOutput(), HasSubstr("203.0.113.1:illegal fragment length"));
    }

    // The sequence number needs room too.
    for (const bytes_t& packet : Send(Pattern(2000))) EXPECT_FALSE(Receive(packet, 2003));
    // 2000 bytes and 4 for the number make 2004, one more than there is room for.
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("fragmentLength 2000 > msg->maxsize"));
}

// Deliberate, see docs/choices.md: the server's channel of the older protocol follows a client that counts from below.
// Nothing vouches for a number there, so one damaged upwards would shut the client out: three of its packets refused
// one after the other take the channel back. Copies among new packets, a run with a gap, the current protocol (which
// refuses the damaged packet) and the client's end stay as they were.
TEST_F(Channel, TheOlderProtocolResumesAfterANumberDamagedUpwards) {
    const auto damaged = [&](uint8_t payload) {
        bytes_t packet = Send({payload})[0];
        // The third byte counts 65536s, so packet 1 claims to be 65537.
        packet[2] += 1;
        return packet;
    };
    const auto receiveEach = [&](std::initializer_list<uint8_t> payloads) {
        std::string accepted;
        for (const uint8_t payload : payloads) accepted += Receive(Send({payload})[0]) ? '+' : '-';
        return accepted;
    };

    EXPECT_FALSE(Receive(damaged(1)));
    EXPECT_EQ(receiveEach({2, 3, 4, 5}), "++++");

    Connect(true);
    EXPECT_THAT(Receive(damaged(1)), testing::Optional(bytes_t{1}));
    EXPECT_EQ(server.incomingSequence, 65537);
    // 2 and 3 are refused as old, and 4, the third in a row, takes the channel back.
    EXPECT_EQ(receiveEach({2, 3, 4, 5}), "--++");
    EXPECT_EQ(server.incomingSequence, 5);

    for (int i = 0; i < 3; ++i) {
        const bytes_t packet = Send({6})[0];
        // Each copy is refused, but a new packet is accepted before the next copy, so no run of
        // three builds up.
        EXPECT_TRUE(Receive(packet) && !Receive(packet));
    }
    EXPECT_TRUE(Receive(damaged(1)));
    EXPECT_EQ(receiveEach({2, 3}), "--");
    // Sent but never received. The gap ends the run of two refusals, so three more packets are
    // needed and only the last of them gets in.
    Send({4});
    EXPECT_EQ(receiveEach({5, 6, 7}), "--+");

    // The same channel as a client's end: it does not follow, however many packets are refused.
    Netchan_Setup(NS_CLIENT, server, PEER, 0xabcd, CHALLENGE, true);
    EXPECT_TRUE(Receive(damaged(1)));
    EXPECT_EQ(receiveEach({2, 3, 4, 5}), "----");
}

// Deliberate, see docs/choices.md: an oversize loopback packet is refused.
TEST_F(Channel, LoopbackKeepsTheNewestSixteenAndRefusesOversizePackets) {
    // Seventeen packets for sixteen places push out packet 0. Had the oversize one been stored,
    // packet 1 would be gone too.
    for (uint8_t i = 0; i < 17; ++i) NET_SendPacket(NS_CLIENT, bytes_t{i}, LOOPBACK);
    NET_SendPacket(NS_CLIENT, Pattern(1401), LOOPBACK);

    testMessage_t msg;
    netadr_t from;
    // What the client sends waits for the server, so nothing is here for the client itself.
    EXPECT_FALSE(NET_GetLoopPacket(NS_CLIENT, from, msg));
    for (int i = 1; i < 17; ++i) {
        ASSERT_TRUE(NET_GetLoopPacket(NS_SERVER, from, msg));
        EXPECT_THAT(MSG_Bytes(msg), ElementsAre(i));
    }
    EXPECT_EQ(from.type, NA_LOOPBACK);
    EXPECT_FALSE(NET_GetLoopPacket(NS_SERVER, from, msg));
}

TEST_F(Channel, DelayedPacketsWaitAndKeepTheirOrder) {
    Cvar_Set("timescale", "2");
    Cvar_Set("sv_packetdelay", "2000");
    NET_SendPacket(NS_SERVER, bytes_t{1}, PEER);
    Cvar_Set("sv_packetdelay", "10");
    // Has the shorter delay but must not overtake packet 1. The client's packet is not subject to
    // the server's delay and goes at once.
    NET_SendPacket(NS_SERVER, bytes_t{2}, PEER);
    NET_SendPacket(NS_CLIENT, bytes_t{3}, PEER);

    now += 499;
    NET_FlushPacketQueue();
    EXPECT_THAT(wire, ElementsAre(bytes_t{3}));
    // 2000 halved by the time scale would be 1000, yet packet 1 leaves after 500: so long a delay
    // is cut short.
    now += 1;
    NET_FlushPacketQueue();
    EXPECT_THAT(wire, ElementsAre(bytes_t{3}, bytes_t{1}, bytes_t{2}));
}

TEST_F(Channel, ConnectionlessPacketsAreMarkedAndBounded) {
    NET_OutOfBandPrint(NS_SERVER, PEER, "ping %i", 7);
    NET_OutOfBandPrint(NS_SERVER, PEER, "%2000s", "");
    NET_OutOfBandCompressed(NS_CLIENT, PEER, Bytes_OfText("connect abracadabra"));
    NET_OutOfBandCompressed(NS_CLIENT, PEER, Pattern(2040));  // grows
    // Four calls but three packets: the message that compression would enlarge is not sent.
    ASSERT_EQ(wire.size(), 3u);

    EXPECT_EQ(Bytes_AsText(wire[0]), "\xff\xff\xff\xffping 7");
    // The padded text is cut so that its closing zero is still among the 1400 bytes.
    EXPECT_EQ(wire[1].size(), 1400u);
    EXPECT_EQ(wire[1].back(), 0);
    testMessage_t msg;
    msg.Fill(wire[2]);
    // The marker and "connect " stay readable; then come the length of "abracadabra", 000b, and
    // its compressed bits.
    EXPECT_EQ(msg.Hex(), "ffffffff636f6e6e65637420000b868c701263636203");
}

TEST(LegacyMask, RunsThroughItsTextAgainAndAgain) {
    bytes_t message(8);
    Netchan_ApplyLegacyMask(message, 4, 0x101, "a%");
    // Each byte takes in the next character of the text on top of the mask before it, shifted by
    // one at odd places, with '.' standing in for '%'. On the second round the same characters
    // cancel out, which leaves 1 at the end.
    EXPECT_THAT(message, ElementsAre(0, 0, 0, 0, 1 ^ 'a', 1 ^ 'a' ^ '.' << 1, 1 ^ '.' << 1, 1));
}

TEST(Challenge, DependsOnAddressPortNumberAndKeys) {
    Com_InitChallengeKeys();
    const int32_t challenge = Com_MakeChallenge(PEER, 1);
    EXPECT_EQ(Com_MakeChallenge(PEER, 1), challenge);
    EXPECT_NE(Com_MakeChallenge(PEER, 2), challenge);
    EXPECT_NE(Com_MakeChallenge({NA_IP, {203, 0, 113, 2}, 1}, 1), challenge);
    EXPECT_NE(Com_MakeChallenge({NA_IP, {203, 0, 113, 1}, 2}, 1), challenge);
    // With the address and number unchanged, only the new keys can make the difference below.
    Com_InitChallengeKeys();
    EXPECT_NE(Com_MakeChallenge(PEER, 1), challenge);
}
