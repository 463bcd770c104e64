/*
 * Plays both sides of the server browser's traffic: console commands and menu calls make it ask,
 * and packets built here answer. The fixture hooks sending and the clock, so requests end up in a
 * list to be inspected and time moves only when a test adds to it. Results are read from the
 * global browser state, from the printed output and through the ping and status calls. Answers
 * have to come from the addresses that were asked, and after the asking, or they are not taken.
 */
#include <gmock/gmock.h>

#include "abi/ui.h"
#include "base/bytes.h"
#include "client/browser/browser.h"
#include "client/state.h"
#include "client_fixture/test_client.h"
#include "network/hooks.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

struct sent_t {
    std::string address;
    std::string text;
    // Kept apart in host order because a broadcast or multicast address prints without its port.
    int port;
};
std::vector<sent_t> sent;
// Not set back between tests, so they may rely on differences in time but not on its value.
int now = 5000;

netadr_t Address(const std::string& text) {
    netadr_t address;
    NET_StringToAdr(text.c_str(), address, NA_BAD);
    return address;
}

// The i-th of many servers: 10.x.y.z, each on its own port.
netadr_t Server(int i) {
    return {.type = NA_IP,
            .ip = {10, uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)},
            .port = Endian_Swap16(static_cast<uint16_t>(20000 + i % 7))};
}

// A master's answer, as the wire has it: the name, then each address behind its mark, then the end mark.
void SendList(const netadr_t& from, int first, int count, bool extended = false) {
    std::string packet = extended ? "getserversExtResponse" : "getserversResponse";
    for (int i = first; i < first + count; ++i) {
        const netadr_t server = Server(i);
        // An entry takes seven bytes: the mark, four of address and two of port.
        packet += '\\';
        packet += Bytes_AsText(NET_AdrBytes(server));
        packet += Bytes_AsText(Bytes_OfRecord(server.port));
    }
    packet += "\\EOT\0\0\0";
    Test_SendOutOfBand(from, packet);
}

struct BrowserTest : testing::Test {
    // Members are built before this body runs, so the client has already started when the hooks go
    // in, and the list of sent packets begins empty after that.
    BrowserTest() {
        sent.clear();
        net_hooks.send = [](std::span<const uint8_t> packet, const netadr_t& to) {
            // Cuts off the marker that opens an out-of-band packet, so a packet must be at least
            // that long. One closing zero is dropped too, to let the texts compare as plain
            // strings.
            std::string text{Bytes_AsText(packet.subspan(sizeof OUT_OF_BAND_MARKER))};
            if (text.ends_with('\0')) text.pop_back();
            sent.push_back({NET_AdrToStringWithPort(to), text, Endian_Swap16(to.port)});
        };
        net_hooks.milliseconds = [] { return now; };
    }
    // Runs before the members are destroyed, so the client shuts down with the hooks already gone.
    ~BrowserTest() override { net_hooks = {}; }

    TestClient client{"+set sv_master1 127.0.0.9 +set sv_master2 \"\" +set sv_master3 [::1]:27999 +set net_enabled 3"};
    // The first master's setting names no port, and 27950 is what the request adds to it.
    const netadr_t master = Address("127.0.0.9:27950");
};

// Deliberate, see docs/choices.md: server lists come only from a master that was asked.
TEST_F(BrowserTest, MastersFillTheListOnceAndTheRestOverflows) {
    EXPECT_EQ(Test_Run("globalservers 0 71 full empty"), "Requesting servers from 127.0.0.9 (127.0.0.9:27950)...\n"
                                                         "Requesting servers from [::1]:27999 ([::1]:27999)...\n");
    EXPECT_EQ(Test_Run("globalservers 1 71 full empty"), "Requesting servers from 127.0.0.9 (127.0.0.9:27950)...\n");
    EXPECT_EQ(Test_Run("globalservers 2 71"), "CL_GlobalServers_f: Error: No master server address given.\n");
    EXPECT_EQ(Test_Run("globalservers 6 71"), "usage: globalservers <master# 0-5> <protocol> [keywords]\n");
    // Two requests came from master 0, which stands for all of them, and one from master 1. The
    // two refused commands sent nothing.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].text, "getservers 71 full empty");
    // The master with an IPv6 address gets the extended request, which also names the game.
    EXPECT_EQ(sent[1].text, "getserversExt Voxar3Arena 71 full empty");
    EXPECT_EQ(sent[1].address, "[::1]:27999");
    EXPECT_EQ(cl_browser.globalCount, AWAITING_MASTER);

    // Nobody but a master that was asked may fill the list.
    SendList(Address("127.0.0.10:27950"), 0, 5);
    EXPECT_EQ(cl_browser.globalCount, AWAITING_MASTER);

    // Twenty packets of 250 make 5000 servers. The extra one after the first repeats servers 100
    // to 249 and brings 250 to 299 early, which the next packet then repeats. The total stays at
    // 5000, so repeats are not counted.
    for (int first = 0; first < 5000; first += 250) {
        SendList(master, first, 250);
        if (first == 0) SendList(master, 100, 200);
    }
    EXPECT_EQ(cl_browser.globalCount, MAX_GLOBAL_SERVERS);
    EXPECT_EQ(cl_browser.overflowCount, 5000 - MAX_GLOBAL_SERVERS);
    // The list keeps the order of arrival, and its last place goes to the last server that fitted.
    EXPECT_TRUE(NET_CompareAdr(cl_browser.global[4095].address, Server(4095)));
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("getserversResponse:250 servers parsed (total 5000)\n"));

    // A packet ends at its first damaged entry.
    Test_Run("globalservers 1 71");
    using namespace std::string_literals;
    // An entry counts only if another mark follows it. The first does, the second is followed by
    // an x, so the second and all behind it are lost. The s suffix keeps the zero bytes inside the
    // string.
    Test_SendOutOfBand(master, "getserversResponse\\\1\2\3\4\0\5\\\1\2\3\5\0\5x\1\2\3\6\0\5\\"s);
    EXPECT_EQ(cl_browser.globalCount, 1);
    // Backslashes alone read as 300 entries with one and the same address. Parsing stops at 256
    // for a packet, and the repeated address adds a single server to the one already there, hence
    // a total of 2.
    Test_SendOutOfBand(master, std::string{"getserversResponse"} + std::string(300 * 7, '\\'));
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("getserversResponse:256 servers parsed (total 2)\n"));
}

TEST_F(BrowserTest, PingsFillTheVisibleEntriesAndMakeRoomForMore) {
    Test_Run("globalservers 1 71");
    // 4100 servers are four more than the list holds, and those four wait in the overflow.
    for (int first = 0; first < 4100; first += 100) SendList(master, first, 100);
    for (int i = 0; i < 40; ++i) CL_MarkServerVisible(LANSRC_GLOBAL, i, 1);
    sent.clear();

    EXPECT_FALSE(CL_UpdateVisiblePings(LANSRC_GLOBAL_UNPINGED));
    // Forty entries are visible but only 32 pings can run at once, so entries 32 to 39 have to
    // wait.
    EXPECT_TRUE(CL_UpdateVisiblePings(LANSRC_GLOBAL));
    EXPECT_EQ(CL_GetPingQueueCount(), MAX_PING_REQUESTS);
    ASSERT_EQ(sent.size(), 32u);
    EXPECT_EQ(sent[5].address, NET_AdrToStringWithPort(Server(5)));
    EXPECT_EQ(sent[5].text, "getinfo xxx");

    // Answers in reverse order, each a few milliseconds later; one server stays silent.
    for (int i = 31; i >= 1; --i) {
        now += 3;
        Test_SendOutOfBand(Server(i), "infoResponse\n\\protocol\\71\\hostname\\server " + std::to_string(i) +
                                          "\\clients\\" + std::to_string(i % 5) + "\\mapname\\course");
    }
    // An answer with a foreign protocol is not taken, so server 0 still counts as silent and its
    // time stays 0.
    Test_SendOutOfBand(Server(0), "infoResponse\n\\protocol\\43\\hostname\\old");
    std::string address;
    int time = -1;
    CL_GetPing(0, address, time);
    EXPECT_EQ(address, NET_AdrToStringWithPort(Server(0)));
    EXPECT_EQ(time, 0);
    CL_GetPing(1, address, time);
    EXPECT_EQ(time, 93);
    EXPECT_THAT(CL_GetPingInfo(1), HasSubstr("\\nettype\\1"));
    // A slot number past the end yields an empty address and a time of 0.
    CL_GetPing(MAX_PING_REQUESTS, address, time);
    EXPECT_EQ(address, "");
    EXPECT_EQ(time, 0);

    // The answered make room at once; the silent one when cl_maxPing has passed, and its entry is replaced.
    sent.clear();
    EXPECT_TRUE(CL_UpdateVisiblePings(LANSRC_GLOBAL));
    // The queue was full when the call began, so it only collected the 31 answers. The eight
    // waiting entries are not asked until the next call.
    EXPECT_EQ(CL_GetPingQueueCount(), 1);
    EXPECT_STREQ(cl_browser.global[7].hostName, "server 7");
    EXPECT_EQ(cl_browser.global[7].ping, 75);
    EXPECT_EQ(cl_browser.global[0].ping, 0);
    EXPECT_EQ(cl_browser.overflowCount, 4);
    // Server 0 was asked 893 milliseconds ago by now, which is past the limit.
    now += 800;
    EXPECT_TRUE(CL_UpdateVisiblePings(LANSRC_GLOBAL));
    // These are entries 32 to 39. Entry 0 now holds server 4099, the last of the overflow, and has
    // yet to be asked.
    EXPECT_EQ(CL_GetPingQueueCount(), 8);
    EXPECT_TRUE(NET_CompareAdr(cl_browser.global[0].address, Server(4099)));
    EXPECT_EQ(cl_browser.global[0].ping, PING_NOT_ASKED);
    EXPECT_EQ(cl_browser.overflowCount, 3);

    // The answers sort by what they told.
    const auto ordered = [](int key, bool descending) {
        // The pings of these four are 87, 75, 60 and 36, and their clients 3, 2, 2 and 0. Servers
        // 7 and 12 tie on clients and keep their order because the sort is stable. Host names
        // compare as text, which puts "server 12" before "server 3".
        std::vector<int> order = {3, 7, 12, 20};
        std::ranges::stable_sort(
            order, [&](int a, int b) { return CL_CompareServers(LANSRC_GLOBAL, key, descending, a, b) < 0; });
        return order;
    };
    EXPECT_THAT(ordered(SERVER_BY_PING, false), ElementsAre(20, 12, 7, 3));
    EXPECT_THAT(ordered(SERVER_BY_CLIENTS, true), ElementsAre(3, 7, 12, 20));
    EXPECT_THAT(ordered(SERVER_BY_HOST, false), ElementsAre(12, 20, 3, 7));
}

TEST_F(BrowserTest, APingTakesAFreeOrTheOldestSlot) {
    for (int i = 0; i < MAX_PING_REQUESTS; ++i) {
        Test_Run("ping " + std::string{NET_AdrToStringWithPort(Server(i))});
        now += 10;
    }
    EXPECT_EQ(Test_Run("ping"), "usage: ping [-4|-6] <server>\n");
    // The unknown option only warns; the ping still goes out. With all slots taken and none yet
    // half a second old, it replaces the oldest, slot 0.
    EXPECT_EQ(Test_Run("ping -5 10.9.9.9"), "warning: only -4 or -6 as address type understood.\n");
    std::string address;
    int time = 0;
    CL_GetPing(0, address, time);
    EXPECT_EQ(address, "10.9.9.9:27960");
    CL_GetPing(1, address, time);
    EXPECT_EQ(address, NET_AdrToStringWithPort(Server(1)));

    // After half a second every slot is open again, the first one first.
    now += 500;
    // Slot 0 was refilled last and slot 1 is now the oldest, yet slot 0 is taken: once slots are
    // open, their order counts and not their age.
    Test_Run("ping 10.8.8.8");
    CL_GetPing(0, address, time);
    EXPECT_EQ(address, "10.8.8.8:27960");
    CL_ClearPing(0);
    // A slot number out of range is ignored, so just one slot becomes free.
    CL_ClearPing(-1);
    EXPECT_EQ(CL_GetPingQueueCount(), MAX_PING_REQUESTS - 1);
}

TEST_F(BrowserTest, StatusIsPrintedOrKeptForTheMenu) {
    Test_Run("serverstatus 127.0.0.7:27961");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "getstatus");
    // The settings fill one line, and each player line after it holds score, ping and name. The
    // number in the printed table is counted from 0.
    const std::string answer =
        "statusResponse\n\\sv_hostname\\Course\\g_gametype\\0\n12 40 \"Tovrak\"\n-3 999 \"Bot\"\n";
    // The right text from an address that was not asked prints nothing.
    Test_SendOutOfBand(Address("127.0.0.8:27961"), answer);
    EXPECT_EQ(Test_TakeOutput(), "");
    Test_SendOutOfBand(Address("127.0.0.7:27961"), answer);
    EXPECT_EQ(Test_TakeOutput(), "Server settings:\n"
                                 "sv_hostname             Course\n"
                                 "g_gametype              0\n"
                                 "\nPlayers:\nnum: score: ping: name:\n"
                                 "0    12     40    \"Tovrak\"\n"
                                 "1    -3     999   \"Bot\"\n");

    // The menu asks until the answer is in, and again when none came in time.
    sent.clear();
    std::string text;
    // The first call sends the request and returns 0. Further calls only poll, until 750
    // milliseconds have gone by and the request is sent again.
    EXPECT_EQ(CL_ServerStatus("127.0.0.5:27960", &text), 0);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(CL_ServerStatus("127.0.0.5:27960", &text), 0);
    EXPECT_EQ(sent.size(), 1u);
    now += 750;
    EXPECT_EQ(CL_ServerStatus("127.0.0.5:27960", &text), 0);
    EXPECT_EQ(sent.size(), 2u);
    Test_SendOutOfBand(Address("127.0.0.5:27960"), "statusResponse\n\\a\\b\n1 2 x\n");
    EXPECT_EQ(Test_TakeOutput(), "");
    EXPECT_EQ(CL_ServerStatus("127.0.0.5:27960", &text), 1);
    // Line ends become backslashes for the menu: two part the settings from the players, and one
    // closes the player's line.
    EXPECT_EQ(text, "\\a\\b\\\\1 2 x\\");

    Test_Run("disconnect");
    EXPECT_EQ(Test_Run("serverstatus"), "Not connected to a server.\nusage: serverstatus [-4|-6] <server>\n");
}

TEST_F(BrowserTest, TheLocalListTakesEachAnsweringServerOnce) {
    EXPECT_EQ(Test_Run("localservers"), "Scanning for servers on the local network...\n");
    // Four ports, each by broadcast and by multicast, in two rounds. Packet 11, for example, is
    // the multicast to port 27961 in the second round.
    ASSERT_EQ(sent.size(), 16u);
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].address, i % 2 ? "multicast" : "broadcast");
        EXPECT_EQ(sent[i].port, 27960 + int(i / 2 % 4));
        EXPECT_EQ(sent[i].text, "getinfo xxx");
    }

    Test_Run("developer 1");
    // One server more than the list can hold, and each answers twice. The second answer must not
    // take another place, and the last server finds none.
    for (int i = 0; i <= MAX_OTHER_SERVERS; ++i) {
        Test_SendOutOfBand(Server(i), "infoResponse\n\\protocol\\68\\hostname\\lan\n");
        Test_SendOutOfBand(Server(i), "infoResponse\n\\protocol\\68\\hostname\\lan\n");
    }
    EXPECT_EQ(cl_browser.localCount, MAX_OTHER_SERVERS);
    // An answer to the scan brings an entry into the list but no ping time; that has to be asked
    // for separately.
    EXPECT_EQ(cl_browser.local[5].ping, PING_NOT_ASKED);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("MAX_OTHER_SERVERS hit, dropping infoResponse\n"));
}

}  // namespace
