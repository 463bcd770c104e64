#include <gmock/gmock.h>

#include "common/cvar.h"
#include "common/state.h"
#include "common/zone.h"
#include "server/bots.h"
#include "server/clients.h"
#include "server/configstrings.h"
#include "server/level.h"
#include "server/state.h"
#include "server/transmit.h"
#include "server_fixture/test_server.h"

using testing::HasSubstr;
using testing::Not;

namespace {

constexpr const char* FAST = "\\name\\Ann\\rate\\1000000";

int Occurrences(std::string_view text, std::string_view part) {
    int count = 0;
    for (size_t at = 0; (at = text.find(part, at)) != text.npos; ++at) ++count;
    return count;
}

class Playing : public testing::Test, protected TestServer {
protected:
    Playing() : peer{(Start(), AddPlayer(FAST))} { Test_TakeOutput(); }

    // Sends a message with this body in place of the peer's own, and returns what the server printed.
    std::string SendBody(const std::function<void(msg_t&)>& write) {
        std::vector<uint8_t> storage(MAX_MSGLEN);
        msg_t msg = peer.BeginMessage(storage);
        write(msg);
        peer.Transmit(msg);
        peer.silent = true;
        Tick(2);
        return Test_TakeOutput();
    }

    TestPeer& peer;
};

class BadWire : public testing::TestWithParam<int>, protected TestServer {
protected:
    static constexpr int MOVERS = 150;

    // Plays until so many more snapshots have come, each of which must show the movers that are in the hall.
    void ExpectTrueSnapshots(TestPeer& peer, int count) {
        for (int i = 0; i < count; ++i) {
            const int seen = peer.snapshots;
            ASSERT_TRUE(TickUntil([&] { return peer.snapshots > seen; }));
            ASSERT_TRUE(peer.IsPlaying());
            deltas += peer.snapshot.baseAge != 0;

            size_t inHall = 0;
            for (int number = STAGE_FIRST_MOVER; number < STAGE_FIRST_MOVER + MOVERS; ++number) {
                const vector3_t position = Stage_MoverPosition(number, peer.snapshot.time);
                if (position.y > STAGE_HALL.maxs.y) continue;
                ++inHall;
                ASSERT_EQ(peer.snapshot.entities[number].pos.trBase, position) << number;
            }
            ASSERT_EQ(peer.snapshot.entities.size(), inHall);
        }
    }

    int deltas = 0;
};

}  // namespace

TEST_P(BadWire, AClientSeesTheTruthThroughARestartAndANewMap) {
    Cvar_SetInteger("stage_movers", MOVERS);
    Start();
    troublePercent = 15;
    TestPeer& peer = AddPlayer(FAST, GetParam());

    std::string text;
    while (text.size() < 2500) text += std::to_string(text.size()) + ' ';
    SV_SetConfigstring(700, text.c_str());
    for (const char* word : {"one", "two", "100%"}) peer.commands.push_back(Str_Format("say %s", word));
    peer.move.buttons = 0x1234;
    ExpectTrueSnapshots(peer, 60);
    EXPECT_EQ(peer.configstrings[700], text);
    EXPECT_EQ(peer.snapshot.player.speed, 0x1234);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("game: command 0 one\ngame: command 0 two\ngame: command 0 100.\n"));

    const int gamestates = peer.gamestates;
    const int serverBit = peer.snapshot.flags & SNAPFLAG_SERVERCOUNT;
    EXPECT_EQ(Occurrences(Console("map_restart 0; map_restart 0"), "game: begin 0"), 1);
    ExpectTrueSnapshots(peer, 60);
    EXPECT_NE(peer.snapshot.flags & SNAPFLAG_SERVERCOUNT, serverBit);
    EXPECT_EQ(peer.gamestates, gamestates);
    EXPECT_EQ(Occurrences(peer.Heard(), "map_restart\n"), 1);
    EXPECT_GT(peer.snapshot.player.stats[0], 10) << "its moves count again";

    const int lastTime = peer.snapshot.time;
    Console("map stage");
    ASSERT_TRUE(TickUntil([&] { return peer.gamestates > gamestates || peer.snapshot.time < lastTime; }));
    ASSERT_GT(peer.gamestates, gamestates) << "time ran backwards before the new game state";
    ASSERT_TRUE(TickUntil([&] { return peer.IsPlaying(); }));
    ExpectTrueSnapshots(peer, 60);
    EXPECT_FALSE(peer.configstrings.contains(700));
    EXPECT_GT(deltas, 150);
}

INSTANTIATE_TEST_SUITE_P(Protocols, BadWire, testing::Values(PROTOCOL_LEGACY, PROTOCOL_CURRENT));

TEST_F(Playing, EachMoveRunsOnceAndThePingIsMeasured) {
    const playerState_t before = peer.snapshot.player;
    Tick(50);
    EXPECT_EQ(peer.snapshot.player.stats[0] - before.stats[0], 50);
    EXPECT_EQ(peer.snapshot.player.commandTime - before.commandTime, 400);

    // What it sends at the end of one frame now reaches the server in the next.
    peer.silent = true;
    for (int frame = 0; frame < 40; ++frame) {
        peer.Send();
        Tick();
    }
    EXPECT_EQ(svs.clients[0].ping, 8);
}

// After some 25 days every clock of the engine wraps. The game goes on across it, and a newcomer still gets in.
TEST(ServerClock, TheGameGoesOnAcrossTheWrap) {
    TestServer server;
    server.WindClockToWrap(1000);
    server.Start();
    TestPeer& peer = server.AddPlayer(FAST);
    const playerState_t before = peer.snapshot.player;
    server.Tick(250);
    EXPECT_TRUE(peer.IsPlaying());
    EXPECT_EQ(peer.snapshot.player.stats[0] - before.stats[0], 250);

    peer.silent = true;
    for (int frame = 0; frame < 40; ++frame) {
        peer.Send();
        server.Tick();
    }
    EXPECT_EQ(svs.clients[0].ping, 8);
    EXPECT_TRUE(server.AddPlayer("\\name\\Bo").IsPlaying());
}

// Deliberate, see docs/choices.md: no level is ever named 0, and ids are compared across the wrap.
// Level ids are frame times. One made at the time 0 must still differ from what a client names before its first game
// state, and one made by a restart across the wrap must still come after the level that it restarted.
TEST(ServerClock, LevelIdsHoldAcrossTheWrap) {
    {
        TestServer server;
        server.WindClockToWrap(0);
        server.Wait(INT32_MAX);
        server.Wait(1);
        server.Start();
        EXPECT_NE(sv.serverId, NO_SERVER_ID);
        EXPECT_TRUE(server.AddPlayer(FAST).IsPlaying());
    }
    TestServer server;
    server.WindClockToWrap(200);
    server.Start();
    server.Tick(50);
    const int32_t restarted = sv.serverId;
    server.Console("map_restart 0");
    ASSERT_LT(sv.serverId, 0);
    ASSERT_GT(restarted, 0);

    // A message about the level before the restart is stale, and no reason to send the game state again.
    TestPeer& late = server.AddPeer(FAST);
    late.loading = true;
    ASSERT_TRUE(server.TickUntil([&] { return late.gamestates > 0; }));
    late.serverId = restarted;
    server.Tick(20);
    EXPECT_EQ(late.gamestates, 1);
}

// Deliberate, see docs/choices.md: a farewell is heard whatever level it names.
// A client that gives up on its way in names no level yet, or one that it has not heard is gone. Its farewell is heard
// all the same, or its slot would be held until it timed out.
TEST_F(Playing, AFarewellIsHeardWhateverLevelItNames) {
    for (const bool primed : {false, true}) {
        TestPeer& leaver = AddPeer(FAST);
        const client_t& slot = svs.clients[peers.size() - 1];
        leaver.loading = true;
        if (primed) {
            ASSERT_TRUE(TickUntil([&] { return leaver.gamestates > 0; }));
        }
        leaver.serverId = primed ? Math_WrapAdd(sv.serverId, 1000) : NO_SERVER_ID;
        leaver.commands.push_back("disconnect");
        leaver.Send();
        leaver.silent = true;
        Tick();
        EXPECT_EQ(slot.state, CS_ZOMBIE) << (primed ? "with a game state" : "before its game state");
    }
}

TEST_F(Playing, ConfigstringsAreCutAtTheirBordersAndWaitForALoadingClient) {
    TestPeer& loader = AddPeer(FAST);
    loader.loading = true;
    ASSERT_TRUE(TickUntil([&] { return loader.gamestates > 0; }));

    for (const int length : {999, 1000, 1998, 1999})
        SV_SetConfigstring(length % 1000, std::string(length, 'x').c_str());
    SV_SetConfigstring(998, std::string(1998, 'x').c_str());
    Tick(20);
    const std::string piece = '"' + std::string(999, 'x') + "\"\n";
    EXPECT_THAT(peer.Heard(), testing::EndsWith("cs 999 " + piece + "bcs0 0 " + piece + "bcs2 0 \"x\"\n" + "bcs0 998 " +
                                                piece + "bcs2 998 " + piece + "bcs0 999 " + piece + "bcs1 999 " +
                                                piece + "bcs2 999 \"x\"\n"));
    EXPECT_EQ(loader.Heard(), "");

    loader.loading = false;
    Tick(20);
    EXPECT_EQ(loader.configstrings, peer.configstrings);
    EXPECT_EQ(Test_ErrorOf([] { SV_SetConfigstring(-1, "x"); }), "SV_SetConfigstring: bad index -1");
}

// Deliberate, see docs/choices.md: the overflow comes at exactly 65.
TEST_F(Playing, TheSixtyFifthUnacknowledgedCommandDropsTheClientOnce) {
    for (int i = 0; i < 64; ++i) SV_QueueServerCommand(svs.clients[0], "print x");
    EXPECT_EQ(svs.clients[0].state, CS_ACTIVE);

    SV_DropPlayer(svs.clients[0], "was kicked");  // its own announcement is one too many
    EXPECT_EQ(svs.clients[0].state, CS_ZOMBIE);
    const std::string output = Test_TakeOutput();
    EXPECT_THAT(output, HasSubstr("Ann^7 Server command overflow"));
    EXPECT_EQ(Occurrences(output, "game: disconnect 0"), 1);
}

// Deliberate, see docs/choices.md: an acknowledgement beyond what was sent is ignored.
TEST_F(Playing, MalformedMessagesChangeNothing) {
    const int moves = peer.snapshot.player.stats[0] + 1;
    const auto moveCount = [](int count) {
        return [count](msg_t& msg) { MSG_WriteByte(msg, clc_move), MSG_WriteByte(msg, count); };
    };
    EXPECT_EQ(SendBody(moveCount(0)), "cmdCount < 1\n");
    EXPECT_EQ(SendBody(moveCount(33)), "cmdCount > MAX_PACKET_USERCMDS\n");
    EXPECT_EQ(SendBody([](msg_t& msg) { MSG_WriteByte(msg, 9); }), "WARNING: bad command byte 9 for client 0\n");

    for (int32_t* acknowledge : {&peer.serverCommandSequence, &peer.channel.incomingSequence}) {
        *acknowledge += 2;
        peer.Send();
        *acknowledge -= 2;
        Tick(2);
    }
    EXPECT_EQ(svs.clients[0].reliableAcknowledge, svs.clients[0].reliableSequence);
    EXPECT_EQ(peer.snapshot.player.stats[0], moves);

    // A command that is queued but not yet sent cannot have arrived.
    client_t& client = svs.clients[0];
    SV_SendReliableCommand(&client, "print \"unsent\n\"");
    client.lastSnapshotTime = svs.time + 1000;
    ++peer.serverCommandSequence;
    peer.Send();
    --peer.serverCommandSequence;
    Tick();
    EXPECT_EQ(client.reliableAcknowledge, client.reliableSequence - 1);
    EXPECT_EQ(peer.snapshot.player.stats[0], moves);
    client.lastSnapshotTime = svs.time - 9999;
    Tick(2);
    EXPECT_THAT(peer.Heard(), HasSubstr("unsent"));

    peer.commands = {"lost", "say hello"};
    peer.commandsAcknowledged = 1;
    peer.Send();
    Tick(2);
    EXPECT_THAT(peer.Heard(), HasSubstr("disconnect \"Lost reliable commands\""));
}

TEST_F(Playing, FloodsOfCommandsAreIgnoredOrMadeToWait) {
    peer.commands.assign(12, "say \"a\nb\"");
    peer.commands.insert(peer.commands.end(), 6, "userinfo \\name\\Bob\\handicap\\0\\rate\\99999");
    Tick(100);
    const std::string output = Test_TakeOutput();
    EXPECT_EQ(Occurrences(output, "game: command 0 a b\n"), 8);
    EXPECT_EQ(Occurrences(output, "game: userinfo 0"), 5);
    EXPECT_THAT(Console("dumpuser bob"), HasSubstr("handicap             100\n"));

    ASSERT_TRUE(TickUntil([&] { return peer.AllAcknowledged(); }));
    EXPECT_EQ(Occurrences(Test_TakeOutput(), "game: userinfo 0"), 1);
}

// Deliberate, see docs/choices.md: "donedl" passes the game-state bucket.
TEST_F(Playing, ASlowClientGetsItsRateAndCannotPileUpGameStates) {
    TestPeer& slow = AddPlayer("\\rate\\1000");
    const int snapshots = slow.snapshots;
    const size_t bytes = slow.bytesReceived;
    Tick(1250);
    EXPECT_NEAR(static_cast<double>(slow.bytesReceived - bytes) + 28 * (slow.snapshots - snapshots), 9300, 700);
    EXPECT_TRUE(slow.snapshot.flags & SNAPFLAG_RATE_DELAYED);

    SV_SetConfigstring(10, std::string(4000, 'x').c_str());
    const size_t zoneBytes = Z_TaggedBytes(TAG_CLIENTS);
    TestPeer& greedy = AddPeer("\\rate\\1");
    greedy.loading = true;
    greedy.serverId = sv.serverId;
    greedy.commands.assign(50, "donedl");
    Cvar_Set("timescale", "0.5");
    Tick(500);
    EXPECT_LT(Z_TaggedBytes(TAG_CLIENTS) - zoneBytes, 2u * MAX_MSGLEN);
}

// Deliberate, see docs/choices.md: the old protocol keeps its mask.
TEST_F(Playing, QueuedMessagesLeaveInOrderWithTheMaskOfTheirTime) {
    TestPeer& legacy = AddPlayer(FAST, PROTOCOL_LEGACY);
    SV_SetConfigstring(10, std::string(4000, 'x').c_str());
    Tick(20);

    for (int i = 0; i < 3; ++i) SV_SendClientGameState(svs.clients[1]);
    legacy.commands.push_back("say meanwhile");
    Tick(40);
    EXPECT_EQ(legacy.gamestates, 4);
    EXPECT_TRUE(legacy.IsPlaying() && legacy.AllAcknowledged());
}

// Deliberate, see docs/choices.md: an overflowed snapshot is written again with its leading long.
TEST_F(Playing, WhatOverflowsIsNotSentInPieces) {
    Console("sv_padPackets 100000");
    const int snapshots = peer.snapshots;
    Tick(3);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("WARNING: msg overflowed for Ann"));
    EXPECT_EQ(peer.snapshots, snapshots);

    // Somewhere on the way, it is the end mark alone that does not fit.
    for (int padding = 26185; padding < 26215; ++padding) {
        Cvar_SetInteger("sv_padPackets", padding);
        do Tick();
        while (SV_IsChannelBusy(svs.clients[0]));
    }
    EXPECT_THAT(peer.snapshots - snapshots, testing::AllOf(testing::Gt(0), testing::Lt(30)));

    Console("sv_padPackets 0; kick ann");
    for (int index = 10; index < 14; ++index) SV_SetConfigstring(index, std::string(8000, 'z').c_str());
    AddPeer();
    Tick(3);
    EXPECT_EQ(announcements.back().second, "print\n^1SERVER ERROR: gamestate overflow\n");
    EXPECT_EQ(SV_CountClients(), 0);
}

TEST_F(Playing, ATranslatedPortIsFollowed) {
    peer.channel.remoteAddress.port += 1;
    Tick(2);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("fixing up a translated port"));
    EXPECT_EQ(peer.snapshot.time, sv.time);
}

TEST_F(Playing, DropsAndShutdownsAreAnnounced) {
    TestPeer& other = AddPlayer("\\name\\^2B^7ob\\rate\\50000");
    SV_BotAllocateClient();
    Tick();
    EXPECT_EQ(Console("status"), "map: stage\ncl score ping name address    rate\n-- ----- ---- ---- ---------- -----\n"
                                 " 0     0    0 Ann ^7 198.18.0.1 1000000\n 1     0    0 ^2B^7ob ^7 198.18.0.2 50000\n"
                                 " 2     0    0     ^7 bot            0\n\n");
    EXPECT_EQ(Console("clientkick x; clientkick 4; clientkick 3; kick nobody"),
              "Bad slot number: x\nBad client slot: 4\nClient 3 is not active\nPlayer nobody is not on the server\n");

    Console("say hello all; tell 1 psst; kick BOB; kick allbots");
    Tick(2);
    EXPECT_THAT(other.Heard(), HasSubstr("chat \"console: hello all\"\nchat \"^6console: psst\"\n"
                                         "print \"^2B^7ob^7 was kicked\n\"\ndisconnect \"was kicked\"\n"));
    EXPECT_THAT(peer.Heard(), Not(HasSubstr("psst")));
    EXPECT_EQ(svs.clients[1].state, CS_ZOMBIE);
    EXPECT_EQ(svs.clients[2].state, CS_FREE);
    Tick(250);
    EXPECT_EQ(svs.clients[1].state, CS_FREE);

    Console("sv_killserver 1");
    Tick();
    EXPECT_THAT(peer.Heard(), HasSubstr("disconnect \"Server was killed\""));
    EXPECT_EQ(Z_TaggedBytes(TAG_CLIENTS), 0u);
    EXPECT_EQ(Console("status"), "Server is not running.\n");
}

// Deliberate, see docs/choices.md: a restart leaves a client without a game state as it is.
TEST_F(Playing, ARestartMayBeDelayedAndLeavesANewcomerItsWayIn) {
    Console("map_restart 1");
    Tick(120);
    EXPECT_EQ(Str_ToInt(peer.configstrings[CFG_WARMUP]), sv.restartTime);

    TestPeer& newcomer = AddPeer(FAST);
    newcomer.silent = true;
    ASSERT_TRUE(TickUntil([&] { return peer.Heard().find("map_restart") != std::string::npos; }));
    newcomer.silent = false;
    EXPECT_TRUE(TickUntil([&] { return newcomer.gamestates > 0 && newcomer.IsPlaying(); }));
}

TEST_F(Playing, ANewMapKeepsTheSlotsThatAreInUse) {
    SV_BotAllocateClient();
    SV_OverrideSlotCount(1);
    Console("sv_levelTimeReset 0");
    const int time = sv.time;
    EXPECT_THAT(Console("map_restart 0"), HasSubstr("variable change -- restarting."));
    EXPECT_EQ(svs.clients.size(), 2u);
    EXPECT_EQ(svs.clients[1].state, CS_ACTIVE);
    EXPECT_EQ(sv.time, time + 400);

    EXPECT_THAT(Console("devcpm stage"), HasSubstr("was kicked"));
    EXPECT_EQ(Cvar_GetIntegerValue("sv_cheats") + Cvar_GetIntegerValue("vl_promode"), 2);
    Console("spmap stage");
    EXPECT_EQ(Cvar_GetIntegerValue("sv_cheats"), 0);
    EXPECT_EQ(Ask(Test_Address(9), "getinfo"), "");
    EXPECT_EQ(Console("map nowhere"), "Can't find map maps/nowhere.bsp\n");
    EXPECT_TRUE(TickUntil([&] { return peer.gamestates > 1 && peer.IsPlaying(); }));
}

// The map commands make variables of the engine's own, for which a full table would be fatal.
// Deliberate, see docs/choices.md: modules leave the engine a reserve of variables.
TEST_F(Playing, AGameModuleThatFillsTheVariablesLeavesRoomForTheMapCommands) {
    ASSERT_TRUE(Cvar_GetFlags("vl_promode") & CVAR_MISSING);
    for (int filler = 0;; ++filler) {
        const auto error =
            Test_Catch([filler] { Cvar_RegisterForVM(nullptr, Str_Format("filler%i", filler).c_str(), "", 0, false); });
        if (error) {
            EXPECT_EQ(error->code, ERROR_DROP);
            break;
        }
    }

    EXPECT_THAT(Console("cpm stage"), Not(HasSubstr("Too many cvars")));
    EXPECT_EQ(Cvar_GetIntegerValue("vl_promode"), 1);
    EXPECT_TRUE(TickUntil([&] { return peer.gamestates > 1 && peer.IsPlaying(); }));
}

TEST_F(Playing, TheClockPausesSlowsAndStartsOver) {
    int time = sv.time;
    Cvar_Set("cl_paused", "1");
    Tick(5);
    EXPECT_EQ(sv.time, time);

    Cvar_Set("cl_paused", "0");
    Cvar_Set("timescale", "0.001");
    Tick();
    EXPECT_EQ(com.timescale->floatValue, 0.125f);
    Cvar_Set("timescale", "1");

    sv.time = time = 0x40000001;
    Tick(2);
    EXPECT_GT(sv.time, time) << "somebody is playing";
    sv.time = 0x78000001;
    Tick(2);
    EXPECT_THAT(peer.Heard(), HasSubstr("Restarting server due to time wrapping"));
    EXPECT_EQ(sv.time, 416);
}
