/*
 * Follows a client's way into the server and out of it: the challenge, the connect request, the
 * choice of a slot, the first message, then timeouts and kicks, with the limits on addresses and
 * rates around them. Tests either send a single request and read the reply as text, or add peers
 * with a channel of their own that act as time is ticked on. Time is in milliseconds, 8 to a tick,
 * and some tests move svs.time by hand.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>

#include "base/bytes.h"
#include "common/state.h"
#include "common/zone.h"
#include "server/bots.h"
#include "server/clients.h"
#include "server/configstrings.h"
#include "server/state.h"
#include "server_fixture/test_server.h"

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

class Connect : public testing::Test, protected TestServer {
protected:
    Connect() : TestServer{5} { Start(); }

    // Strips the word in front of the number in the reply, so the result is a user info that
    // begins with a challenge issued to this very address.
    std::string WithChallenge(const netadr_t& from, const std::string& keys) {
        return "\\challenge\\" + Ask(from, "getchallenge").substr(std::strlen("challengeResponse ")) + keys;
    }

    std::string Request(int host, std::string_view keys = "\\name\\Ann", uint16_t port = 1000) {
        return TestServer::Connect(Test_Address(host, port), keys);
    }

    void WriteCountries(const std::vector<uint8_t>& bytes) { Test_WriteFile(core.RootPath() / "ip4db.dat", bytes); }
};

}  // namespace

TEST_F(Connect, AChallengeHoldsForOneAddressAndTwoPeriods) {
    const netadr_t from = Test_Address(1);
    const std::string userinfo = WithChallenge(from, "\\protocol\\71\\yport\\1");
    EXPECT_THAT(AskToConnect(Test_Address(1, 1001), userinfo), HasSubstr("Incorrect challenge"));

    // Two periods of 16384 msec later the challenge is stale. The step back puts the time a single
    // period after the issue, where it still counts.
    svs.time += 2 * 16384;
    EXPECT_THAT(AskToConnect(from, userinfo), HasSubstr("Incorrect challenge"));
    svs.time -= 16384;
    EXPECT_THAT(AskToConnect(from, userinfo), StartsWith("connectResponse "));
}

// Deliberate, see docs/choices.md: every ip and tld pair goes before bans are tested.
TEST_F(Connect, AClientCannotHideOrChooseItsAddress) {
    // Pairs given twice, a key in capitals, a key with no value and empty names: the true address
    // must win over them all. The peer sends the same text again in a userinfo command, so both
    // ways in are tested.
    const std::string forgeries[] = {
        "\\ip\\1.1.1.1\\IP\\2.2.2.2\\tld\\XX\\tld\\YY",
        "\\name\\Ann\\dangling",
        "\\\\ip\\1.1.1.1\\\\x\\ip\\2.2.2.2",
    };
    int host = 0;
    for (const std::string& keys : forgeries) {
        TestPeer& peer = AddPlayer(keys);
        peer.commands.push_back("userinfo \"" + keys + '"');
        ASSERT_TRUE(TickUntil([&] { return peer.AllAcknowledged(); }));

        const auto pairs = Info_Tokenize(svs.clients[peer.clientNum].userinfo);
        EXPECT_EQ(Info_TokenizedValue(pairs, "ip"), Str_Format("198.18.0.%i", ++host)) << keys;
        EXPECT_EQ(Info_TokenizedValue(pairs, "tld"), "");
    }

    // A long address, with its scope, can leave no room for itself in a full user info.
    const netadr_t far = {
        .type = NA_IP6,
        .ip = {0xab, 0xcd, 0xef, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf1, 0x23, 0x45, 0x67, 0x89, 0xab},
        .scope = UINT32_MAX};
    std::string full = WithChallenge(far, "\\protocol\\71\\yport\\1\\name\\");
    // The text is now as long as a user info can be, so there is no room left to add the client's
    // own ip.
    full.resize(INFO_STRING_SIZE - 1, 'x');
    EXPECT_EQ(AskToConnect(far, full),
              "print\nUserinfo string length exceeded.  Try removing setu cvars from your config.\n");

    peers[0].commands.push_back("userinfo \\x\\" + std::string(1010, 'x'));
    Tick(10);
    EXPECT_THAT(peers[0].Heard(), HasSubstr("disconnect \"userinfo string length exceeded\""));
}

TEST_F(Connect, PrivateSlotsNeedThePasswordAndAFullServerSaysSo) {
    // Of the five slots, 0 to 2 are kept for those with the password, so others start at 3, and a
    // wrong password counts as none.
    Console("sv_privateClients 3; sv_privatePassword sesame");
    EXPECT_EQ(AddPlayer().clientNum, 3);
    EXPECT_EQ(AddPlayer("\\password\\wrong").clientNum, 4);
    EXPECT_EQ(Request(50), "print\nServer is full.\n");
    EXPECT_EQ(AddPlayer("\\password\\sesame").clientNum, 0);
    // The private slots are left out of the answer: 5 less 3 makes 2, and the client in slot 0 is
    // not counted.
    EXPECT_THAT(Ask(Test_Address(50), "getinfo"), HasSubstr("\\clients\\2\\g_humanplayers\\2\\sv_maxclients\\2"));

    Cvar_Set("stage_closed", "1");
    EXPECT_EQ(Request(51, "\\password\\sesame"), "print\nWe are closed.\n");
    EXPECT_EQ(SV_CountClients(), 3);
}

TEST_F(Connect, OnlyClientsThatHaveSpokenCountForTheirAddress) {
    Console("sv_maxclientsPerIP 1");
    AddPeer();
    // The first peer has not spoken yet and does not count against the limit of one; after the
    // tick it does.
    EXPECT_THAT(Request(1, "", 1001), StartsWith("connectResponse"));
    Tick();
    EXPECT_EQ(Request(1, "", 1002), "print\nToo many connections.\n");
}

// Deliberate, see docs/choices.md: a reconnect frees the slot's queue and download.
TEST_F(Connect, AReconnectMustWaitAndThenTakesItsSlotBackWithoutLeaks) {
    const size_t emptyBytes = Z_TaggedBytes(TAG_CLIENTS);
    AddPlayer().silent = true;
    // A long configstring and three game states in a row leave memory in use for the slot. The
    // ASSERT makes sure there is something to lose before the reconnect.
    SV_SetConfigstring(10, std::string(3000, 'x').c_str());
    for (int i = 0; i < 3; ++i) SV_SendClientGameState(svs.clients[0]);
    ASSERT_GT(Z_TaggedBytes(TAG_CLIENTS), emptyBytes);

    // A slot can be taken back 3000 msec after its last connect. At 900 there are 2100 left,
    // rounded up to 3 seconds; at 2900 the last 100 make 1 second.
    svs.time = svs.clients[0].lastConnectTime + 900;
    EXPECT_EQ(Request(1), "print\nReconnecting, please wait 3 seconds.\n");
    svs.time += 2000;
    EXPECT_EQ(Request(1), "print\nReconnecting, please wait 1 second.\n");
    svs.time += 100;
    EXPECT_THAT(Request(1), StartsWith("connectResponse"));
    EXPECT_EQ(svs.clients[0].state, CS_CONNECTED);
    EXPECT_EQ(SV_CountClients(), 1);
    EXPECT_EQ(Z_TaggedBytes(TAG_CLIENTS), emptyBytes);
}

// Deliberate, see docs/choices.md: a repeated connect is answered again.
// The answer to a connect may be lost. While the slot waits for the client's first message, the same request is
// answered again and leaves the slot as it was; any other, and any once the client has been heard, is a reconnect.
TEST_F(Connect, ARepeatedConnectIsAnsweredAgainUntilTheClientIsHeard) {
    TestPeer& peer = AddPeer();
    peer.silent = true;
    netadr_t from = peer.channel.remoteAddress;
    from.scope = 0;
    const std::string request =
        Str_Format("\\challenge\\%i\\protocol\\71\\yport\\%i\\name\\Ann", peer.channel.challenge, peer.channel.yport);
    client_t& slot = svs.clients[0];
    ASSERT_TRUE(NET_CompareAdr(slot.netchan.remoteAddress, from));
    const int connectedAt = slot.lastConnectTime;

    // These ticks make 2896 msec, before an unheard client's slot is given up. The next 2000 would
    // pass that limit of four seconds, had the repeat not started the wait afresh.
    Tick(2900 / 8);
    const std::string answer = Str_Format("connectResponse %i", peer.channel.challenge);
    EXPECT_EQ(AskToConnect(from, request), answer);
    EXPECT_EQ(slot.lastConnectTime, connectedAt);
    Tick(2000 / 8);
    ASSERT_EQ(slot.state, CS_CONNECTED) << "the repeat shows the client to be there";

    // One more key makes it another request, so the slot starts anew.
    EXPECT_EQ(AskToConnect(from, request + "\\rate\\9000"), answer);
    EXPECT_NE(slot.lastConnectTime, connectedAt);
    // A copy is needed, since the setup writes to the very channel whose address and numbers it is
    // given. The reconnect began a new channel on the server, so the peer's has to begin again
    // too.
    const netchan_t old = peer.channel;
    Netchan_Setup(NS_CLIENT, peer.channel, old.remoteAddress, old.yport, old.challenge, false);
    peer.silent = false;
    Tick();
    EXPECT_FALSE(slot.awaitingFirstMessage);
    EXPECT_EQ(AskToConnect(from, request), "print\nReconnecting, please wait 3 seconds.\n");
}

// Deliberate, see docs/choices.md: the farewell reaches a client on its way in.
// Nothing else is sent to a client that has no game state yet, but it must hear why it was dropped.
TEST_F(Connect, AClientDroppedOnItsWayInHearsWhy) {
    TestPeer& peer = AddPeer();
    peer.silent = true;
    Console("clientkick 0");
    Tick(2);
    EXPECT_EQ(peer.Heard(), "disconnect \"was kicked\"\n");
    EXPECT_EQ(svs.clients[0].state, CS_ZOMBIE);
}

// Deliberate, see docs/choices.md: a client let go unheard is told to connect again.
// A client that connected but was never heard from loses its slot; when at last it gets through, it is told to connect
// again, at most once a second. Only what its own channel could have sent, from its own port, is answered.
TEST_F(Connect, AClientLetGoUnheardIsToldToConnectAgain) {
    for (const int protocol : {PROTOCOL_CURRENT, PROTOCOL_LEGACY}) {
        SCOPED_TRACE(protocol);
        TestPeer& peer = AddPeer("\\name\\Ann", protocol);
        peer.silent = true;
        netadr_t from = peer.channel.remoteAddress;
        from.scope = 0;
        const client_t& slot = *std::ranges::find_if(
            svs.clients, [&](const client_t& client) { return NET_CompareAdr(client.netchan.remoteAddress, from); });
        ASSERT_TRUE(TickUntil([&] { return slot.state == CS_FREE; }));

        // Waits 126 ticks, 1008 msec, so that the limit of one answer a second cannot swallow the
        // next one, and gathers only what goes to the client's address.
        const auto answers = [&](const std::function<void()>& send) {
            peer.silent = true;
            Tick(1000 / 8 + 1);
            announcements.clear();
            send();
            Tick(1);
            std::string heard;
            for (const auto& [to, text] : announcements)
                if (NET_CompareAdr(to, from)) heard += text + '\n';
            return heard;
        };
        const auto forge = [&](uint16_t port, int32_t challenge) {
            netchan_t forger = peer.channel;
            forger.remoteAddress.port = Endian_Swap16(port);
            forger.challenge = challenge;
            forger.outgoingSequence = 5;  // the check value of the first is the same for every challenge
            Netchan_Transmit(forger, std::vector<uint8_t>(16));
        };
        const int32_t challenge = peer.channel.challenge;
        const std::string told = Str_Format("connectAgain %d\n", challenge);
        EXPECT_EQ(answers([&] { forge(1001, challenge); }), "");
        // In the current protocol a packet must fit the challenge, so a wrong one is ignored. The
        // legacy protocol has no such check, and the answer names the true challenge.
        EXPECT_EQ(answers([&] { forge(1000, challenge + 1); }), protocol == PROTOCOL_LEGACY ? told : "");
        // 100 ticks are 800 msec, less than the second between answers, so just one is heard.
        EXPECT_EQ(answers([&] {
                      peer.silent = false;
                      Tick(100);
                  }),
                  told);
    }
}

TEST_F(Connect, TheLocalClientNeedsNoTrueChallengeAndDisplacesOnlyBots) {
    const auto connect = [&] { AskToConnect({NA_LOOPBACK}, "\\challenge\\0\\protocol\\68\\yport\\1\\name\\Host"); };
    while (SV_BotAllocateClient() >= 0) continue;
    // Bots hold all the free slots by now, and the host is given the last one, 4. Kicking all then
    // removes the other bots and spares the host.
    connect();
    EXPECT_TRUE(SV_IsLocalClient(svs.clients[4]));
    EXPECT_THAT(Console("kick host; kick all"), HasSubstr("Cannot kick host player"));
    EXPECT_EQ(SV_CountClients(), 1);

    svs.clients[4] = {};
    // Five clients that are no bots fill the slots, and none of them may be put out for the host.
    for (int host = 1; host <= 5; ++host) Request(host);
    EXPECT_EQ(Test_ErrorOf(connect), "server is full on local connect");
}

TEST_F(Connect, SilenceEndsAConnectionAndASquatterIsLockedOut) {
    Console("sv_timeout 5");
    AddPlayer().silent = true;
    AddPeer().silent = true;
    const int start = svs.time;

    ASSERT_TRUE(TickUntil([] { return svs.clients[1].state == CS_FREE; }));
    // The wait for a first message is 4000 msec, and 4008 is the first tick past it.
    EXPECT_EQ(svs.time - start, 4008);
    EXPECT_EQ(Ask(Test_Address(2), "getchallenge"), "");

    Test_TakeOutput();
    ASSERT_TRUE(TickUntil([] { return svs.clients[0].state == CS_FREE; }));
    // A client that has been heard goes by sv_timeout instead, and its slot is freed six ticks
    // after those 5 seconds.
    EXPECT_EQ(svs.time - start, 5000 + 6 * 8);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("Ann^7 timed out"));
}

// Deliberate, see docs/choices.md: a rate of 0 or less takes the maximum.
TEST_F(Connect, RatesAndSnapshotIntervalsAreBounded) {
    Console("sv_maxRate 20000; sv_minRate 5");
    Tick();
    // A rate of 7 comes out at 1000, although sv_minRate is 5. Snaps become the time between
    // snapshots: 20 gives 1000 / 20 = 50 msec, 999 is held to 8, and -1 counts as one a second.
    const std::tuple<const char*, int, int> cases[] = {
        {"", 10000, 8},
        {"\\rate\\90000\\snaps\\20", 20000, 50},
        {"\\rate\\0\\snaps\\999", 20000, 8},
        {"\\rate\\-5\\snaps\\-1", 20000, 1000},
        {"\\rate\\7", 1000, 8},
    };
    int slot = 0;
    for (const auto& [keys, rate, msec] : cases) {
        Request(slot + 1, keys);
        EXPECT_EQ(svs.clients[slot].rate, rate) << keys;
        EXPECT_EQ(svs.clients[slot++].snapshotMsec, msec) << keys;
    }

    // 0 lifts the upper limit, and the slot that asked for 90000 gets it without connecting again.
    Console("sv_maxRate 0");
    Tick();
    EXPECT_EQ(svs.clients[1].rate, 90000);
}

TEST_F(Connect, CountriesComeFromTheTable) {
    Console("sv_clientTLD 1");
    // An entry takes ten bytes, so 25 cannot be a whole table; the player must still get in.
    WriteCountries(std::vector<uint8_t>(25));
    TestPeer& listener = AddPlayer();

    // Hosts 2 to 3, and 5.
    WriteCountries({198, 18, 0, 2, 198, 18, 0, 3, 198, 18, 0, 5, 198, 18, 0, 5, 'N', 'Z', 'Q', 'Q'});
    for (int host = 3; host <= 5; ++host) Request(host, "\\name\\^1Bo^7bby");
    TestServer::Connect({NA_IP, {10, 0, 0, 1}});
    listener.commands.push_back("locations");
    Tick(40);

    EXPECT_THAT(listener.Heard(), HasSubstr("somebody ^7connected (^1NZ^7, New Zealand)\n"));
    EXPECT_THAT(listener.Heard(), HasSubstr("somebody ^7connected (Unknown Location)\n"));
    ASSERT_EQ(announcements.size(), 1u);
    EXPECT_EQ(announcements[0].second,
              "print\n\nID Name  CC Country\n-- ----- -- ----------------\n 0 Ann  ^7    Unknown Location\n"
              " 1 ^1Bo^7bby^7 NZ New Zealand\n 2 ^1Bo^7bby^7    Unknown Location\n"
              " 3 ^1Bo^7bby^7 QQ Unknown Location\n 4 Ann  ^7 ** LAN\n");

    Console("killserver; map stage");
    // The second range begins at 2, where the first ends. Ranges may not overlap and entries are
    // counted from 0, so #1 is refused.
    WriteCountries({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 3, 'N', 'Z', 'D', 'E'});
    Request(9);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("invalid ip4db entry #1: range=[00000002..00000003], tld=DE"));
}

// Deliberate, see docs/choices.md: one bucket for all requests of an address.
TEST_F(Connect, EachAddressHasOneLeakyBucketAndAnswersShareAnother) {
    // Ten requests of either kind use the bucket up, and another port does not help. A second
    // later there is room for one more.
    for (int i = 0; i < 10; ++i) EXPECT_NE(Ask(Test_Address(1), i % 2 ? "getchallenge" : "getinfo"), "");
    EXPECT_EQ(Ask(Test_Address(1, 5), "getchallenge"), "");
    Wait(1000);
    EXPECT_NE(Ask(Test_Address(1), "getchallenge"), "");
    EXPECT_EQ(Ask(Test_Address(1), "getchallenge"), "");

    int answered = 0;
    // Each of these 30 addresses has a bucket of its own, unused so far, so the stop at ten comes
    // from the one the answers share.
    for (int host = 10; host < 40; ++host) answered += !Ask(Test_Address(host), "getstatus").empty();
    EXPECT_EQ(answered, 10);
}

TEST_F(Connect, AFullTableOfAddressesRefusesNewOnesUntilItDrains) {
    for (int round = 0; round < 2; ++round) {
        // The rounds use different addresses, 0 to 16383 and 20000 to 36383, so the second only
        // passes if the table has let go of the first.
        const int first = round * 20000;
        for (int host = first; host < first + 16384; ++host)
            ASSERT_FALSE(SV_AddressLimitExceeded(Test_Address(host), "")) << host;
        Wait(1000);
        EXPECT_TRUE(SV_AddressLimitExceeded(Test_Address(99999), ""));
        Wait(1);
    }
}

TEST_F(Connect, APublicServerSendsHeartbeats) {
    Cvar_Set("net_enabled", "1");
    Cvar_Set("sv_master1", "192.0.2.1");
    Tick();
    EXPECT_TRUE(announcements.empty());

    Cvar_Set("dedicated", "2");
    Tick(2);
    ASSERT_EQ(announcements.size(), 1u);
    EXPECT_STREQ(NET_AdrToStringWithPort(announcements[0].first), "192.0.2.1:27950");
    EXPECT_EQ(announcements[0].second, "heartbeat VoxarArena-1\n");

    svs.time += 300'000;
    Tick();
    EXPECT_EQ(announcements.size(), 2u);
    EXPECT_THAT(Console("killserver"), Not(HasSubstr("Resolving")));
    Tick();
    // Two more heartbeats go out as the server shuts down, to the address it has already resolved.
    EXPECT_EQ(announcements.size(), 4u);
}
