/*
 * Records games from the scripted server, plays the files back and compares each snapshot with
 * what the client parsed live. PlayLive makes a fixed run of snapshots and PlayBack reads a demo
 * to its end; both return descriptions that can be compared as lists. Recording needs a running
 * game, which the fixture's constructor starts, and a file gets its final name when the recording
 * stops. Other tests lay files into the demo folder to check the search by protocol and the
 * handling of damaged data.
 */
#include <gmock/gmock.h>

#include "base/bytes.h"
#include "client/demo/demo.h"
#include "client/state.h"
#include "client_fixture/test_client.h"
#include "common/state.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// What the parser made of a snapshot, in a form that compares whole.
std::string Describe(const clientSnap_t& snap) {
    std::string text = Str_Format("%d ", snap.serverTime);
    // The records go in as raw bytes, so a difference in any field shows, not just in those that a
    // test sets.
    text += Bytes_AsText(Bytes_OfRecord(snap.player));
    for (int i = 0; i < snap.entityCount; ++i)
        text += Bytes_AsText(Bytes_OfRecord(cl.ParsedEntity(snap.firstEntity + i)));
    return text;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // The folder must exist, or the iterator throws.
    for (const auto& entry : std::filesystem::directory_iterator{folder})
        names.push_back(entry.path().filename().string());
    return names;
}

struct DemoTest : testing::Test {
    DemoTest() { server.StartGame({{1, "\\sv_serverid\\4"}}, baselines); }

    // A few snapshots that add, change and remove entities, each a delta from the one before, with commands between.
    std::vector<std::string> PlayLive() {
        std::vector<std::string> log;
        // The first snapshot has no predecessor and is therefore whole.
        testSnapshot_t previous = server.SendSnapshot({.serverTime = 1100});
        log.push_back(Describe(cl.snap));
        for (int step = 1; step <= 12; ++step) {
            testSnapshot_t next = {.serverTime = 1100 + step * 50};
            next.player.origin = {float(step), 2, 3};
            next.player.commandTime = step * 7;
            // Start and stride change with the step: step 1 sends 1, 3, 5 and so on, step 2 sends
            // 2, 5, 8. Between them 3 goes, 2 comes and 5 changes.
            for (int number = step % 3; number < 40; number += 1 + step % 4)
                next.entities.push_back({.number = number, .modelindex = step, .frame = number});
            if (step % 5 == 0) server.SendCommand(Str_Format("print \"step %d\"", step));
            // Step 7 is sent whole, so the demo has such a snapshot in its middle too.
            previous = server.SendSnapshot(next, step == 7 ? nullptr : &previous);
            log.push_back(Describe(cl.snap));
        }
        return log;
    }

    // Plays the demo to its end, a snapshot a frame, and tells what the snapshots were. `record` names a copy that is
    // made meanwhile.
    std::vector<std::string> PlayBack(const std::string& name, const std::string& record = "") {
        Test_Run("demo " + name);
        // The command itself reads as far as the game state, before a frame has run.
        EXPECT_EQ(cls.state, CONN_PRIMED);
        std::vector<std::string> log;
        int32_t seen = 0;
        // The bound makes a demo that never ends fail at the state check below instead of hanging
        // the test.
        for (int frame = 0; frame < 100 && cls.state != CONN_DISCONNECTED; ++frame) {
            Test_Frames(1, 50);
            // A frame can read more than one message, so the numbers since the last look are
            // fetched one by one. The number is compared as well, because an entry may hold
            // another message than the one asked for.
            for (; cl.snap.valid && seen < cl.snap.messageNum; ++seen) {
                const clientSnap_t& snap = cl.Snapshot(seen + 1);
                if (snap.valid && snap.messageNum == seen + 1) log.push_back(Describe(snap));
            }
            // A recording can't start before the first snapshot is in use, so the command waits
            // for CONN_ACTIVE.
            if (cls.state == CONN_ACTIVE && !record.empty() && !connection.recording.active)
                Test_Run("record " + record);
        }
        EXPECT_EQ(cls.state, CONN_DISCONNECTED);
        return log;
    }

    std::vector<uint8_t> Demo(const std::string& name) { return Test_ReadFile(client.GamePath() / "demos" / name); }

    TestClient client;
    // Refers into client, which has to be declared first.
    ScriptedServer& server = client.server;
    const std::vector<entityState_t> baselines = {{.number = 2, .modelindex = 5}, {.number = 30, .solid = 9}};
};

// Deliberate, see docs/choices.md: a copy writes a snapshot only where the original had one.
TEST_F(DemoTest, ACopyMadeDuringPlaybackHoldsTheSameSnapshots) {
    // The extension that was typed is replaced by that of the connection's protocol, so the file
    // is live.dm_68.
    EXPECT_THAT(Test_Run("record live.dm_71"), HasSubstr("recording to demos/live."));
    const std::vector<std::string> live = PlayLive();
    EXPECT_EQ(Test_Run("stoprecord"), "Stopped demo recording.\n");
    EXPECT_EQ(Test_Run("stoprecord"), "Not recording a demo.\n");

    const std::vector<uint8_t> recorded = Demo("live.dm_68");
    ASSERT_GT(recorded.size(), 16u);
    // Sixteen bytes are two message headers of eight, each filled with the end mark.
    const std::vector<uint8_t> marks(16, 0xff);
    EXPECT_TRUE(std::equal(marks.begin(), marks.end(), recorded.end() - 16));

    const std::vector<std::string> replayed = PlayBack("live", "copy");
    EXPECT_EQ(replayed, live);

    // The copy begins with the first snapshot after the command, which must be whole.
    const std::vector<std::string> copied = PlayBack("copy");
    // Of the 13 live snapshots at most three may be missing. A copy that waited for the whole one
    // of step 7 would hold just six.
    ASSERT_GE(copied.size(), live.size() - 3);
    EXPECT_EQ(copied, std::vector(live.end() - std::ssize(copied), live.end()));
    // The temporary file must be gone once the copy is finished.
    EXPECT_FALSE(std::filesystem::exists(client.GamePath() / "demos" / "copy.dm_68.tmp"));
}

TEST_F(DemoTest, AnExplicitNameReplacesAndAnAutomaticOneCounts) {
    for (int i = 0; i < 2; ++i) {
        Test_Run("record same");
        PlayLive();
        Test_Run("stoprecord");
    }
    EXPECT_TRUE(std::filesystem::exists(client.GamePath() / "demos" / "same.dm_68"));
    EXPECT_FALSE(std::filesystem::exists(client.GamePath() / "demos" / "same-01.dm_68"));

    // An automatic name comes from the clock, so a file of that name is laid in its way.
    Test_Run("record");
    const std::string base = connection.recording.name;
    EXPECT_THAT(base, testing::StartsWith("demos/demo-"));
    // The digits depend on the clock, so only the length of the name can be checked.
    EXPECT_EQ(base.size(), std::string_view{"demos/demo-20260101-120000"}.size());
    // Laid down while the recording runs: the final name is chosen at the end, where the taken one
    // is left alone, still one byte long, and -01 is added.
    Test_WriteFile(client.GamePath() / (base + ".dm_68"), Bytes_OfText("x"));
    Test_Run("stoprecord");
    EXPECT_EQ(std::filesystem::file_size(client.GamePath() / (base + ".dm_68")), 1u);
    EXPECT_TRUE(std::filesystem::exists(client.GamePath() / (base + "-01.dm_68")));

    Test_Run("disconnect");
    EXPECT_EQ(Test_Run("record"), "You must be in a level to record.\n");
    // The arguments are checked before the state, so the usage appears although there is no game.
    EXPECT_EQ(Test_Run("record a b"), "record <demoname>\n");
}

TEST_F(DemoTest, EveryGameIsRecordedWhenAsked) {
    Test_Run("cl_autoRecordDemo 1");
    Test_Frames(1);
    ASSERT_TRUE(connection.recording.active);
    EXPECT_THAT(connection.recording.name, testing::StartsWith("demos/20"));
    EXPECT_THAT(connection.recording.name, testing::EndsWith("-localhost-"));

    // A new level ends the recording, and the next one begins in it.
    server.SendGamestate({{1, "\\sv_serverid\\5"}});
    // The game state alone ends the old recording, but the new one needs a snapshot and a frame.
    EXPECT_FALSE(connection.recording.active);
    server.SendSnapshot({.serverTime = 2000});
    Test_Frames(2);
    EXPECT_TRUE(connection.recording.active);
    Test_Run("disconnect");
    EXPECT_FALSE(connection.recording.active);
    EXPECT_FALSE(FilesIn(client.GamePath() / "demos").empty());
}

TEST_F(DemoTest, PlaybackFindsTheFileByProtocol) {
    Test_Run("record found");
    PlayLive();
    Test_Run("stoprecord");
    const std::vector<uint8_t> bytes = Demo("found.dm_68");
    Test_WriteFile(client.GamePath() / "demos" / "found.dm_66", bytes);
    Test_WriteFile(client.GamePath() / "demos" / "found.dm_71", bytes);

    // Without an extension the protocols are tried in the order 66, 67, 68, 71, and the first file
    // found wins.
    EXPECT_THAT(Test_Run("demo found"), HasSubstr("Demo file: demos/found.dm_66\n"));
    EXPECT_THAT(Test_Run("demo found.dm_69"),
                HasSubstr("Protocol 69 not supported for demos\nDemo file: demos/found.dm_66\n"));
    // A supported extension names the file exactly, so nothing is searched and no file is
    // announced.
    EXPECT_THAT(Test_Run("demo found.dm_71"), Not(HasSubstr("Demo file")));
    EXPECT_EQ(cls.state, CONN_PRIMED);
    EXPECT_TRUE(connection.playback.active);
    EXPECT_FALSE(connection.compat);
    EXPECT_EQ(Test_Run("demo missing"),
              "Not found: demos/missing.dm_66\nNot found: demos/missing.dm_67\nNot found: demos/missing.dm_68\n"
              "Not found: demos/missing.dm_71\n^3couldn't open missing\n");
    EXPECT_EQ(Test_Run("demo"), "demo <demoname>\n");
}

// Deliberate, see docs/choices.md: a negative message length is the same drop error as a long one.
TEST_F(DemoTest, DamagedFilesEndOrDrop) {
    Test_Run("record whole");
    PlayLive();
    Test_Run("stoprecord");
    const std::vector<uint8_t> whole = Demo("whole.dm_68");
    // A message is a sequence number of 4 bytes, a length of 4 bytes and the body. The offset need
    // not be aligned, hence the copy.
    const auto lengthAt = [&](size_t offset) {
        int32_t length;
        std::memcpy(&length, &whole[offset + 4], 4);
        return static_cast<size_t>(length);
    };
    // Where the second message starts: with a first body of 100 bytes, at 108. The damage goes
    // there, so that playback begins normally.
    const size_t second = 8 + lengthAt(0);
    const auto withLength = [&](int32_t length) {
        std::vector<uint8_t> bytes = whole;
        std::memcpy(&bytes[second + 4], &length, 4);
        return bytes;
    };

    std::vector<uint8_t> atMark(whole.begin(), whole.begin() + second);
    // Two integers make one header, whose length field holds the mark.
    Bytes_AppendRecord(atMark, std::array{0, DEMO_END_MARK});

    // The file cut in a body ends at the second message plus 7 plus its length, one byte short of
    // the 8 bytes of header and the body.
    struct {
        const char* what;
        std::vector<uint8_t> bytes;
        // The text that Test_Recover returns, which is "no error" when nothing was raised.
        const char* error;
        bool truncated;
    } const cases[] = {
        {"ends at a mark", atMark, "no error", false},
        {"ends without a mark", std::vector(whole.begin(), whole.begin() + second), "no error", false},
        {"cut in a body", std::vector(whole.begin(), whole.begin() + second + 7 + lengthAt(second)), "no error", true},
        {"too long", withLength(MAX_MSGLEN + 1), "CL_ReadDemoMessage: demoMsglen > MAX_MSGLEN", false},
        {"negative", withLength(-2), "CL_ReadDemoMessage: demoMsglen > MAX_MSGLEN", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        Test_WriteFile(client.GamePath() / "demos" / "bad.dm_68", row.bytes);
        std::string output;
        // The frames belong inside, since the damaged message may be read by the command or by a
        // later frame.
        EXPECT_EQ(Test_Recover([&] {
                      output = Test_Run("demo bad");
                      Test_Frames(3);
                  }),
                  row.error);
        // An error inside the command skips the assignment above, and its output is still waiting
        // here.
        output += Test_TakeOutput();
        EXPECT_EQ(output.find("Demo file was truncated.") != std::string::npos, row.truncated) << output;
        EXPECT_EQ(cls.state, CONN_DISCONNECTED);
    }
}

TEST_F(DemoTest, ATimeDemoAdvancesFiftyMillisecondsAFrameAndGoesOnToTheNext) {
    Test_Run("record timed");
    PlayLive();
    Test_Run("stoprecord");

    Test_Run("timedemo 1; set nextdemo \"echo next one\"");
    Test_Run("demo timed");
    Test_Frames(2);
    ASSERT_EQ(cls.state, CONN_ACTIVE);
    const int base = connection.playback.timeDemoBaseTime;
    for (int frame = 1; frame <= 5; ++frame) {
        // Each frame lasts 1000 ms of real time but moves the demo by 50. The two frames above
        // have already made the first step.
        EXPECT_EQ(cl.serverTime, base + frame * 50);
        Test_Frames(1, 1000);
    }
    // More than enough frames for the 600 ms of the demo.
    Test_Frames(20);
    EXPECT_EQ(cls.state, CONN_DISCONNECTED);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("next one\n"));
    // The variable is emptied when its command is used, or the same command would follow every
    // demo.
    EXPECT_STREQ(Cvar_GetStringValue("nextdemo"), "");

    // 500 frames in 10500 ms are 47.62 a second, shown as 47.6.
    EXPECT_EQ(CL_DescribeTimeDemo(500, 10500), "500 frames, 10.5 seconds: 47.6 fps\n");
    EXPECT_EQ(CL_DescribeTimeDemo(500, 10000), "500 frames, 10.00 seconds: 50.0 fps\n");
}

}  // namespace
