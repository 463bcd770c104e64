/*
 * Plays a scripted server to a test client and checks what the client makes of its messages: game
 * states, numbered server commands, snapshots and blocks of downloaded archives. A test opens a
 * connection, sends a game state and then whatever it is about, while the results are read from
 * the client's global state, its printed output and the commands it sends back. The download tests
 * build on the same fixture, but join with a game state that names an archive the client lacks, so
 * that a download is already under way when the test begins.
 */
#include <gmock/gmock.h>

#include <random>

#include "base/bytes.h"
#include "client/client.h"
#include "client/modules/modules.h"
#include "client/state.h"
#include "client_fixture/test_client.h"
#include "common/state.h"
#include "filesystem/pure.h"

using testing::HasSubstr;

namespace {

struct MessagesTest : testing::Test {
    // Runs the latest server command as the module would, and gives the line that the module would see.
    std::string Command(const std::string& text) {
        server.SendCommand(text);
        // The arguments are those of the command just fetched, so they mean something only after
        // CL_GetServerCommand returned true. "nothing" stands for a command that is kept from the
        // module.
        return CL_GetServerCommand(connection.serverCommands.sequence) ? Cmd_ArgsFrom(0) : "nothing";
    }

    // Declared before the reference below, which is bound to a member of it.
    TestClient client;
    ScriptedServer& server = client.server;
};

TEST_F(MessagesTest, SnapshotsArriveWholeThroughDeltasAndLosses) {
    std::vector<entityState_t> baselines;
    // Baselines have multiples of 7 and the snapshots below multiples of 5, so entity 35 can start
    // from a baseline while entity 5 has none.
    for (int number = 0; number < ENTITY_NONE; number += 7) baselines.push_back({.number = number, .modelindex = 9});
    server.StartGame({}, baselines);

    // Not seeded, so each run draws the same numbers and a failure can be repeated.
    std::mt19937 random;
    std::vector<testSnapshot_t> sent = {server.SendSnapshot({1000})};
    const auto received = std::make_unique<cgSnapshot_t>();
    for (int i = 1; i < 150; ++i) {
        // Multiples of 1.5 this small are exact in a float, so the origin can be compared for
        // equality.
        testSnapshot_t snapshot = {1000 + i, {}, {.commandTime = i, .origin = {1.5f * i, 0, 0}}};
        for (int number = 0; number < ENTITY_NONE; number += 5) {
            // About a quarter of the entities are left out each time and the frame flips at
            // random, so the deltas have to add, remove, change and keep entities.
            if (random() % 4)
                snapshot.entities.push_back({.number = number, .modelindex = 9, .frame = int(random() % 2)});
        }
        // Up to two messages vanish before the next snapshot, which leaves gaps in the message
        // numbers.
        server.Lose(random() % 3);
        // The delta's base is one of the last eight snapshots, or of as many as there are: with 20
        // sent, an index from 12 to 19. The pointer into the vector is done with before push_back
        // can move the elements.
        sent.push_back(
            server.SendSnapshot(snapshot, &sent[sent.size() - 1 - random() % std::min<size_t>(sent.size(), 8)]));

        ASSERT_TRUE(CL_GetSnapshot(sent.back().messageNum, *received));
        ASSERT_EQ(received->player.origin, snapshot.player.origin);
        // The received array has a fixed size, and only its first entityCount elements belong to
        // this snapshot.
        ASSERT_TRUE(std::ranges::equal(Bytes_OfArray(std::span{received->entities}.first(received->entityCount)),
                                       Bytes_OfArray(snapshot.entities)));
        // If the last two snapshots were messages 10 and 13, then 11 and 12 must be reported as
        // missing rather than answered with older contents of their slots.
        for (int lost = sent[i - 1].messageNum + 1; lost < sent[i].messageNum; ++lost)
            ASSERT_FALSE(CL_GetSnapshot(lost, *received));
    }

    const testSnapshot_t last = sent.back();
    // A snapshot that is too old is an ordinary miss, but asking for one that has not come yet is
    // an error.
    EXPECT_FALSE(CL_GetSnapshot(last.messageNum - PACKET_BACKUP, *received));
    EXPECT_THAT(Test_ErrorOf([&] { CL_GetSnapshot(last.messageNum + 1, *received); }), HasSubstr("snapshotNumber >"));

    // Claims a base that has already left the client's history. The snapshot built on it must be
    // thrown away, with the last good one staying current.
    testSnapshot_t forgotten = last;
    forgotten.messageNum -= PACKET_BACKUP;
    server.SendSnapshot({5000}, &forgotten);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("Delta frame too old."));
    EXPECT_EQ(cl.snap.messageNum, last.messageNum);
}

TEST_F(MessagesTest, MalformedMessagesDropTheConnection) {
    // The values are captured by copy, because the writer is run long after this call has
    // returned.
    const auto bytes = [](std::vector<int> values) {
        return [values](msg_t& message) {
            for (const int value : values) MSG_WriteByte(message, value);
        };
    };
    const auto gamestate = [](configstrings_t strings) {
        return [strings](msg_t& message) { Test_WriteGamestate(message, strings); };
    };
    // With its terminator this takes 8000 bytes. Two of them and one byte more make the 16001
    // reported below; with one letter fewer the total is 16000, which still fits.
    const std::string half(7999, 'e');
    // Each row is a message and a part of the error it causes, "no error" meaning that it is
    // accepted. In the snapshot rows six zeros, for time, delta and flags, come before the size of
    // the area mask. The last two rows show that a svc_bad behind these operations is not taken
    // for an operation of its own, since alone it would be illegible.
    const std::pair<std::function<void(msg_t&)>, const char*> cases[] = {
        {bytes({svc_bad}), "Illegible server message"},
        {bytes({svc_baseline}), "Illegible server message"},
        {bytes({svc_serverCommand, 1}), "read past end of server message"},
        {bytes({svc_gamestate, 0, 0, 0, 0, svc_nop}), "bad command byte"},
        {bytes({svc_snapshot, 0, 0, 0, 0, 0, 0, 33}), "Invalid size 33 for areamask"},
        {bytes({svc_snapshot, 0, 0, 0, 0, 0, 0, 0, 0}), "CL_ParsePacketEntities: end of message"},
        {gamestate({{1024, "x"}}), "configstring > MAX_CONFIGSTRINGS"},
        {gamestate({{-1, "x"}}), "configstring > MAX_CONFIGSTRINGS"},
        {gamestate({{2, half}, {3, half}}), "MAX_GAMESTATE_CHARS exceeded: 16001"},
        {gamestate({{2, half}, {3, half.substr(1)}}), "no error"},
        {bytes({svc_voipOpus, svc_bad}), "no error"},
        {bytes({svc_download, svc_bad}), "no error"},
    };
    for (const auto& row : cases) {
        // The row before may have dropped the connection, so each starts on a new one.
        server.Accept();
        EXPECT_THAT(Test_Recover([&] { server.Send(row.first); }), HasSubstr(row.second));
    }
}

TEST_F(MessagesTest, ServerCommandsChangeConfigstringsOnceAndInOrder) {
    server.StartGame({{4, "four"}, {6, "six"}});
    // bcs0 begins a long value, bcs1 adds to it and bcs2 ends it. Only the last gives the module
    // something to see, a single cs with the pieces joined; the space after abc survives because
    // it is quoted.
    EXPECT_EQ(Command("bcs0 5 \"abc \""), "nothing");
    EXPECT_EQ(Command("bcs1 5 \"def\""), "nothing");
    EXPECT_EQ(Command("bcs2 5 \"ghi\""), "cs 5 abc defghi");
    // An empty value removes the string, which is why 4 is absent from the list below.
    EXPECT_EQ(Command("cs 4 \"\""), "cs 4 ");
    // Number 4 was already used by the command above, so this text must be ignored and string 6
    // stay "six". Asking for 4 again still works.
    server.Send([](msg_t& message) { Test_WriteCommand(message, 4, "cs 6 repeated"); });
    EXPECT_TRUE(CL_GetServerCommand(4));
    EXPECT_EQ(Test_Run("configstrings"), "   5: abc defghi\n   6: six\n");
    EXPECT_EQ(Command("clientLevelShot"), "nothing");

    // This is command 6. The game state sent after it is newer, so running the command later would
    // put back an outdated value.
    server.SendCommand("cs 6 stale");
    server.SendGamestate({{6, "fresh"}});
    EXPECT_FALSE(CL_GetServerCommand(6));
    EXPECT_STREQ(cl.Configstring(6), "fresh");

    EXPECT_THAT(Test_ErrorOf([] { CL_GetServerCommand(7); }), HasSubstr("not received"));
    // The client keeps the last 64 commands, so the slot of number 6 - 64 has been used again.
    EXPECT_THAT(Test_ErrorOf([] { CL_GetServerCommand(6 - 64); }), HasSubstr("cycled out"));
    EXPECT_THAT(Test_ErrorOf([&] { Command("cs -1 x"); }), HasSubstr("bad index -1"));
    const auto overfill = [&] {
        // Pieces are added with no bcs2 to end the value, so their 9000 letters must hit the limit
        // instead of running over the buffer.
        for (int i = 0; i < 9; ++i) Command("bcs1 5 " + std::string(1000, 'x'));
    };
    EXPECT_EQ(Test_ErrorOf(overfill), "bcs exceeded BIG_INFO_STRING");
}

TEST_F(MessagesTest, AFarewellIsHeardBeforeAndAfterTheFirstSnapshot) {
    server.StartGame();
    // In the game the farewell takes effect when the module fetches the command.
    EXPECT_EQ(Test_Recover([&] { Command("disconnect \"was kicked\""); }), "Server disconnected - was kicked");

    server.Accept();
    server.SendGamestate({});
    // No module fetches commands yet, so the client must act on the farewell by itself, and the
    // game state behind it in the same message must not revive the connection.
    server.Send([](msg_t& message) {
        Test_WriteCommand(message, 1, "disconnect unpure");
        Test_WriteGamestate(message, {});
    });
    EXPECT_EQ(cls.state, CONN_DISCONNECTED);
    EXPECT_STREQ(Cvar_GetStringValue("com_errorMessage"), "Server disconnected: unpure");
}

// Deliberate, see docs/choices.md: a server cannot make variables the client runs.
TEST_F(MessagesTest, AServerSetsOnlyWhatItMay) {
    Cvar_Get("g_synchronousClients", "0", 0);
    // Values of the player's own: nextdemo must survive the server's attempt to set it, while
    // timescale goes back to 1 although the server does not mention it.
    Test_Run("set nextdemo mine; timescale 2");
    // String 1 carries the server's variables. NextDemo is spelled differently to show that case
    // does not get a name past the check, and activeAction holds a command that the client would
    // run on entering the game.
    server.StartGame(
        {{1,
          "\\fs_game\\..\\sv_fps\\1\\g_new\\1\\g_synchronousClients\\5\\rate\\1\\NextDemo\\quit\\activeAction\\quit"}});
    const std::pair<const char*, const char*> expected[] = {
        {"fs_game", ""},   {"sv_fps", ""},       {"g_new", "1"},       {"g_synchronousClients", "5"},
        {"rate", "25000"}, {"nextdemo", "mine"}, {"activeAction", ""}, {"timescale", "1"},
    };
    for (const auto& [name, value] : expected) EXPECT_STREQ(Cvar_GetStringValue(name), value) << name;

    const auto flood = [&] {
        for (int round = 0; round < 40; ++round) {
            std::string info;
            // Rounds are 100 apart and use 80 numbers each, v0 to v79 and then v100 to v179, so no
            // name repeats and 3200 variables are asked for.
            for (int i = 0; i < 80; ++i) info += "\\v" + std::to_string(round * 100 + i) + "\\1";
            Command("cs 1 \"" + info + '"');
        }
    };
    EXPECT_THAT(Test_Recover(flood), HasSubstr("too many variables"));
    // The server is stopped while there are still records left for the client's own variables.
    EXPECT_GT(Cvar_FreeRecords(), 100);
}

// Deliberate, see docs/choices.md: a block that was not asked for ends the message.
TEST_F(MessagesTest, ADownloadBlockThatWasNotAskedForEndsTheMessage) {
    server.StartGame();
    // The number the command behind the block would have. If the sequence stays below it, that
    // command was not read.
    const int next = connection.serverCommands.sequence + 1;
    const auto unasked = [&] {
        server.Send([&](msg_t& message) {
            MSG_WriteByte(message, svc_download);
            MSG_WriteShort(message, 0);
            MSG_WriteLong(message, 2);
            MSG_WriteShort(message, 2);
            MSG_WriteData(message, std::array<uint8_t, 2>{0xff, 0xff});
            Test_WriteCommand(message, next, "print after");
        });
    };
    EXPECT_EQ(Test_ErrorOf(unasked), "no error");
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("no download was requested"));
    EXPECT_LT(connection.serverCommands.sequence, next);
    // The refusal is only queued while the message is parsed; a frame sends it.
    Test_Frames(1);
    EXPECT_THAT(server.TakeCommands(), HasSubstr("stopdl"));
}

// Deliberate, see docs/choices.md: the two nudges keep their opposite signs.
TEST_F(MessagesTest, TheClockFollowsTheSnapshots) {
    Test_Run("activeAction \"echo arrived\"");
    server.Accept();
    server.SendGamestate({});
    // A snapshot flagged as not active must not start the game, so the state stays primed.
    server.SendSnapshot({.serverTime = 500, .flags = SNAPFLAG_NOT_ACTIVE});
    Test_Frames(1);
    EXPECT_EQ(cls.state, CONN_PRIMED);
    server.SendSnapshot({1000});
    // The first frame sets the clock to the snapshot's 1000, the second adds its 10 milliseconds.
    Test_Frames(2);
    EXPECT_EQ(cl.serverTime, 1010);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("arrived"));

    // How far each snapshot is ahead of the clock, and how much the clock gains by it.
    for (const auto& [ahead, gain] : {std::pair{20, -2}, {20, 1}, {200, 100}, {600, 600}}) {
        const int32_t before = cl.serverTimeDelta;
        // Real time, the coming frame's 10 milliseconds and the present delta make the clock's
        // next value, so the snapshot lies exactly this far ahead of it. A gap of 600 is taken
        // over whole and one of 200 by half, while a gap of 20 moves the delta by a small fixed
        // step, down or up.
        server.SendSnapshot({cls.realTime + 10 + before + ahead});
        Test_Frames(1);
        EXPECT_EQ(cl.serverTimeDelta - before, gain) << ahead;
    }

    const int32_t now = cl.serverTime;
    Test_Run("cl_timeNudge 20");
    Test_Frames(1);
    // 10 milliseconds forward and 20 back would give now - 10, but the clock does not run
    // backwards and waits. After two more frames it is at 30 - 20, or now + 10.
    EXPECT_EQ(cl.serverTime, now);
    Test_Frames(2);
    EXPECT_EQ(cl.serverTime, now + 10);

    // The first five slots get the listed pings in turn, and all the others get index 3, a ping of
    // 0.
    for (int i = 0; clientSnap_t & snap : cl.snapshots) snap.ping = std::array{40, 999, 90, 0, 61}[i < 5 ? i++ : 3];
    Test_Run("cl_autoNudge 0.5");
    Test_Frames(1);
    // Four frames since now make 40. The automatic nudge adds its 31, where cl_timeNudge took its
    // 20 away, and replaces that instead of adding to it.
    EXPECT_EQ(cl.serverTime, now + 40 + 31);

    // Earlier than the time of the last frame, which means that the server's time ran backwards.
    server.SendSnapshot({now - 1});
    EXPECT_EQ(Test_Recover([] { Test_Frames(1); }), "cl.snap.serverTime < cl.oldFrameServerTime");
}

struct DownloadTest : MessagesTest {
    DownloadTest() {
        Test_Run("cl_allowDownload 1");
        Join();
    }

    // A game state that names these archives, which the client then asks for in turn.
    void Join(const std::vector<std::pair<const char*, std::span<const uint8_t>>>& announced) {
        std::string names, checksums;
        for (const auto& [name, bytes] : announced) {
            // The checksum is computed from a file, so every archive passes through this one, each
            // overwriting the last. Names and checksums are paired by position, so both lists must
            // grow together.
            Test_WriteFile(client.RootPath() / "announced.pk3", bytes);
            names += std::string{name} + ' ';
            checksums += std::to_string(*FS_PakFileChecksum((client.RootPath() / "announced.pk3").string())) + ' ';
        }
        server.Accept();
        server.SendGamestate({{1, "\\sv_referencedPakNames\\" + names + "\\sv_referencedPaks\\" + checksums}});
    }

    void Join() { Join({{"base/extra", archive}}); }

    // Each block is followed by a server command numbered after it, which a block out of order must not deliver.
    void SendBlock(int block, std::span<const uint8_t> bytes, int claimedSize) {
        server.Send([&](msg_t& message) {
            MSG_WriteByte(message, svc_download);
            MSG_WriteShort(message, block);
            // Only block 0 carries the size of the whole archive.
            if (block == 0) MSG_WriteLong(message, declaredSize);
            MSG_WriteShort(message, claimedSize);
            MSG_WriteData(message, bytes);
            // A block that is sent again brings the same command number again, so the command is
            // not delivered twice.
            Test_WriteCommand(message, firstCommand + block, "print block " + std::to_string(block));
        });
    }

    void SendBlock(int block, std::span<const uint8_t> bytes) {
        SendBlock(block, bytes, static_cast<int>(bytes.size()));
    }

    bool Exists(const char* name) { return std::filesystem::exists(client.GamePath() / name); }

    // Must precede declaredSize, which is initialised from it. The constructor's body, which joins
    // with this archive, runs after both.
    const std::vector<uint8_t> archive = Test_MakeZip(std::vector<zipMember_t>{{"new.txt", {'h', 'i'}}});
    int32_t declaredSize = static_cast<int32_t>(archive.size());
    const int firstCommand = connection.serverCommands.sequence + 1;
};

// Deliberate, see docs/choices.md: block 0 carries its size whenever resent.
TEST_F(DownloadTest, RepeatedAndEarlyBlocksAreSkipped) {
    const std::span<const uint8_t> bytes = archive;
    // The second block 0 is a repeat and the first block 2 comes while 1 is expected, so neither
    // is written or acknowledged. The empty block 2 ends the file once it is due.
    SendBlock(0, bytes.first(30));
    SendBlock(0, bytes.first(30));
    SendBlock(2, {});
    SendBlock(1, bytes.subspan(30));
    SendBlock(2, {});
    Test_Frames(1, 1000);
    EXPECT_EQ(server.TakeCommands(), "download base/extra.pk3\nnextdl 0\nnextdl 1\nnextdl 2\ndonedl\n");
    std::vector<std::string> heard;
    for (int sequence = firstCommand; sequence <= connection.serverCommands.sequence; ++sequence)
        heard.push_back(CL_GetServerCommand(sequence) ? Cmd_ArgsFrom(0) : "nothing");
    // Had the early block 2 delivered its command, the sequence would have passed block 1's, which
    // would then be missing here.
    EXPECT_THAT(heard, testing::ElementsAre("print block 0", "print block 1", "print block 2"));
    EXPECT_EQ(FS_FileLength("new.txt"), 2);
}

// Deliberate, see docs/choices.md: an archive is installed only under the name that it was announced for.
TEST_F(DownloadTest, AnotherArchiveIsNotKept) {
    const std::vector<uint8_t> evil = Test_MakeZip(std::vector<zipMember_t>{{"evil.cfg", {'q'}}});
    declaredSize = static_cast<int32_t>(evil.size());
    SendBlock(0, evil);
    // The checksum can be tested only when the file is complete, so until the empty block the data
    // waits under a temporary name.
    EXPECT_TRUE(Exists("extra.pk3.tmp"));
    EXPECT_EQ(Test_Recover([&] { SendBlock(1, {}); }), "Incorrect checksum for file: base/extra.pk3");
    EXPECT_FALSE(Exists("extra.pk3") || Exists("extra.pk3.tmp"));

    // Nor is another that the server announced, under a name that is not its own.
    const std::vector<uint8_t> twin = Test_MakeZip(std::vector<zipMember_t>{{"twin.txt", {'t'}}});
    // Archives are fetched in the order announced, so the client is waiting for twin when extra's
    // data arrives.
    Join({{"base/twin", twin}, {"base/extra", archive}});
    Test_Frames(1);
    EXPECT_THAT(server.TakeCommands(), HasSubstr("download base/twin.pk3"));
    declaredSize = static_cast<int32_t>(archive.size());
    SendBlock(0, archive);
    EXPECT_EQ(Test_Recover([&] { SendBlock(1, {}); }), "Incorrect checksum for file: base/twin.pk3");
    EXPECT_FALSE(Exists("twin.pk3") || Exists("twin.pk3.tmp"));
}

// Deliberate, see docs/choices.md: a download ends at its declared size.
// A server that sends more than it declared sends something else than the archive it named; one that sends less sends
// none. Neither is kept, whatever size was declared.
TEST_F(DownloadTest, ADownloadIsAsLongAsDeclared) {
    const int size = static_cast<int>(archive.size());
    const std::vector<uint8_t> foreign(1024, 'x'), none;
    const std::span<const uint8_t> half = std::span{archive}.first(archive.size() / 2);
    // Too many bytes are refused as soon as a block passes the declared size, so the first row
    // never gets to its empty block. Too few show only when the empty block comes.
    struct {
        int32_t declared;
        std::vector<std::span<const uint8_t>> blocks;
        std::string error;
    } const cases[] = {
        {size,
         {archive, foreign, none},
         Str_Format("runs past its size: %d of the %d bytes declared", size + 1024, size)},
        {size - 1, {archive}, Str_Format("runs past its size: %d of the %d bytes declared", size, size - 1)},
        {INT32_MAX, {archive, none}, Str_Format("ended short of its size: %d of the 2147483647 bytes declared", size)},
        {size, {half, none}, Str_Format("ended short of its size: %zu of the %d bytes declared", half.size(), size)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.error);
        declaredSize = row.declared;
        const std::string error = Test_Recover([&] {
            for (int block = 0; const auto& bytes : row.blocks) SendBlock(block++, bytes);
        });
        EXPECT_EQ(error, "Download base/extra.pk3 " + row.error);
        EXPECT_FALSE(Exists("extra.pk3") || Exists("extra.pk3.tmp"));
        // The error ended the download, so the next row needs a new connection and a new request.
        Join();
    }
}

// Deliberate, see docs/choices.md: the farewell is heard on the whole way in.
// The module hears what comes with snapshots, so until the first the engine listens for the server's farewell itself.
TEST_F(DownloadTest, AFarewellIsHeardAllTheWayIn) {
    const auto isHeard = [&] {
        server.Send([](msg_t& message) {
            Test_WriteCommand(message, connection.serverCommands.sequence + 1, "disconnect gone");
        });
        return cls.state == CONN_DISCONNECTED &&
               std::string_view{Cvar_GetStringValue("com_errorMessage")} == "Server disconnected: gone";
    };
    SendBlock(0, archive);
    SendBlock(1, {});
    Test_Frames(1, 1000);
    EXPECT_THAT(server.TakeCommands(), testing::EndsWith("donedl\n"));
    EXPECT_TRUE(isHeard()) << "waiting for the game state after the download";

    // No game state is sent on this connection before the farewell.
    server.Accept();
    EXPECT_TRUE(isHeard()) << "waiting for the first game state";
}

// Deliberate, see docs/choices.md: every member's CRC is checked before an archive is installed.
// Its checksum is made of the CRCs in its directory, and so does not tell that a block was damaged on the way.
TEST_F(DownloadTest, ADamagedArchiveIsRemovedThoughItsChecksumHolds) {
    // A zip member starts with a header of 30 bytes and its name, here 7 letters; sizeof also
    // counts the terminator, hence the - 1, which gives offset 37.
    constexpr size_t FIRST_DATA_BYTE = 30 + sizeof "new.txt" - 1;
    std::vector<uint8_t> damaged = archive;
    damaged[FIRST_DATA_BYTE] ^= 0xff;
    SendBlock(0, damaged);
    EXPECT_EQ(Test_Recover([&] { SendBlock(1, {}); }),
              "Damaged download: new.txt, in base/extra.pk3, does not match its CRC");
    EXPECT_FALSE(Exists("extra.pk3") || Exists("extra.pk3.tmp"));
}

// Deliberate, see docs/choices.md: a block that was not asked for ends the message.
TEST_F(DownloadTest, BadBlocksAreRefused) {
    EXPECT_THAT(Test_ErrorOf([&] { SendBlock(0, {}, -5); }), HasSubstr("Invalid size -5"));
    EXPECT_THAT(Test_ErrorOf([&] { SendBlock(0, archive, 4000); }), HasSubstr("read past end"));
    // These bytes begin as an archive does, so it is their number that fails: the smallest zip, an
    // empty one, has 22.
    Test_Recover([&] { SendBlock(0, std::span{archive}.first(21)); });
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("Invalid pak signature for base/extra.pk3"));
    EXPECT_FALSE(Exists("extra.pk3.tmp"));
}

}  // namespace
