/*
 * Plays the server's part in a client's connection: packets with a chosen sender are handed to the
 * client, its answers are read from the loopback queue or the fixture's scripted server, and the
 * globals cls and connection show where it stands. A command such as connect changes the state at
 * once, but the request leaves in a later frame, so the tests run a frame before they read one.
 * Waits are exact frame lengths, mostly one millisecond on each side of a limit. The Lifecycle
 * tests then shut down, start and restart the client's parts and check what survives.
 */
#include <gmock/gmock.h>

#include <set>

#include "base/bytes.h"
#include "client/client.h"
#include "client/connection/connection.h"
#include "client/state.h"
#include "client_fixture/test_client.h"
#include "common/keys.h"
#include "common/state.h"
#include "network/huffman.h"
#include "platform/system.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// The result of the parse is not looked at, so the text must be one that NET_StringToAdr can turn
// into an address.
netadr_t Address(const char* text) {
    netadr_t address;
    NET_StringToAdr(text, address, NA_IP);
    return address;
}

// The text of the next connectionless packet to the local server.
std::string NextRequest(bool compressed) {
    std::vector<uint8_t> storage(MAX_RECEIVED_MSGLEN);
    netadr_t from;
    msg_t message;
    MSG_InitOOB(message, storage);
    // Each call takes one packet off the queue, so a request that a test doesn't read is what the
    // next call returns. The word "nothing" lets a test assert silence.
    if (!NET_GetLoopPacket(NS_SERVER, from, message)) return "nothing";
    // A connect request is compressed from this offset on, while getchallenge and rcon are plain
    // text, so the caller has to know which one it expects.
    if (compressed) Huff_Decompress(message, CONNECT_COMPRESSION_OFFSET);
    return std::string{Bytes_AsText(MSG_Bytes(message).subspan(sizeof OUT_OF_BAND_MARKER))};
}

// A sender proves itself by repeating the client's challenge, and may then answer from another
// address. Without the challenge, only the address that was asked is believed, and the connection
// becomes a legacy one, as it does for the protocols 68 and 99.
TEST(Connection, ChallengeAnswersMustProveTheirSender) {
    struct {
        const char* from;
        const char* answer;  // '#' is the client's challenge
        bool accepted;
        bool legacy;
    } const cases[] = {
        {"127.0.0.1:27961", "77 # 71", true, false},  {"127.0.0.2:1", "77 # 71", true, false},
        {"127.0.0.1:27961", "77 5 71", false, false}, {"127.0.0.1:27961", "77", true, true},
        {"127.0.0.2:1", "77", false, false},          {"127.0.0.2:1", "77 # 68", true, true},
        {"127.0.0.1:27961", "77 # 99", true, true},
    };
    const TestClient client;
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string{row.from} + ' ' + row.answer);
        EXPECT_THAT(Test_Run("connect \"velkor://127.0.0.1:27961/\""), HasSubstr("127.0.0.1:27961 resolved to"));

        std::string answer = row.answer;
        // The challenge exists only once connect has run, so the mark is filled in here and not in
        // the table.
        if (const size_t mark = answer.find('#'); mark != std::string::npos)
            answer.replace(mark, 1, std::to_string(connection.challenge));
        Test_SendOutOfBand(Address(row.from), "challengeResponse " + answer);
        ASSERT_EQ(cls.state, row.accepted ? CONN_CHALLENGING : CONN_CONNECTING);
        EXPECT_EQ(connection.compat, row.legacy);
        // After a refused answer the client is still connecting, and the connect of the next row
        // starts over from there.
        if (!row.accepted) continue;

        Test_SendOutOfBand(Address("127.0.0.3:1"), "connectResponse 77");
        // The right sender with the wrong challenge, 78 for 77: a legacy connection doesn't check
        // the number and is connected by it, the other keeps waiting for the 77 below.
        Test_SendOutOfBand(Address(row.from), "connectResponse 78");
        EXPECT_EQ(cls.state, row.legacy ? CONN_CONNECTED : CONN_CHALLENGING);
        Test_SendOutOfBand(Address(row.from), "connectResponse 77");
        EXPECT_EQ(cls.state, CONN_CONNECTED);
    }

    Test_Run("disconnect");
    EXPECT_THAT(Test_Run("reconnect"), HasSubstr("resolved to 127.0.0.1:27961"));
    Test_SendOutOfBand(Address("127.0.0.2:1"), "print\nstranger");
    Test_SendOutOfBand(Address("127.0.0.1:27961"), "print\nServer is full.");
    // Comparing the whole output, not a part, also shows that the stranger's line was dropped.
    EXPECT_EQ(Test_TakeOutput(), "Server is full.");
    Test_Tap(K_ESCAPE);
    EXPECT_EQ(cls.state, CONN_DISCONNECTED);
}

// Deliberate, see docs/choices.md: a refused challenge starts over, a few times for each connect.
// A server that restarted since the challenge, or a damaged answer, leaves a challenge that the server refuses: the
// client asks for a new one, no sooner than it would repeat its request. Anybody can send the refusal in the server's
// name, and it names no challenge, so it counts only after a request for a slot, and only a few times unless the
// challenge is older than a server holds one.
TEST(Connection, ARefusedChallengeStartsTheHandshakeOver) {
    const TestClient client;
    const auto refuse = [](const char* from) {
        Test_SendOutOfBand(Address(from), "print\nIncorrect challenge, please reconnect.\n");
    };
    // For the local server the client skips the challenge and is in CONN_CHALLENGING at once, with
    // no request sent until a frame runs.
    Test_Run("connect localhost");
    refuse("localhost");
    EXPECT_EQ(cls.state, CONN_CHALLENGING) << "before the request went out";

    for (int restart = 0; restart < 3; ++restart) {
        SCOPED_TRACE(restart);
        Test_Frames(1);
        EXPECT_THAT(NextRequest(true), testing::StartsWith("connect "));
        refuse("127.0.0.2:1");
        EXPECT_EQ(cls.state, CONN_CHALLENGING) << "from a stranger";
        Test_Frames(1, 2000);
        refuse("localhost");
        EXPECT_EQ(cls.state, CONN_CONNECTING);
        // The wait counts from the refusal and not from the last request: that one is already 2000
        // ms old, yet another 2999 ms bring nothing and one more brings getchallenge.
        Test_Frames(1, 2999);
        EXPECT_EQ(NextRequest(false), "nothing");
        Test_Frames(1, 1);
        EXPECT_EQ(NextRequest(false), Str_Format("getchallenge %d Voxar3Arena", connection.challenge));

        Test_SendOutOfBand(Address("localhost"), Str_Format("challengeResponse 77 %d 71", connection.challenge));
        // The new challenge has just come and no request has carried it, so this refusal is
        // ignored and uses up none of the three restarts.
        refuse("localhost");
        EXPECT_EQ(cls.state, CONN_CHALLENGING) << "before the request went out";
    }
    Test_Frames(1);
    EXPECT_THAT(NextRequest(true), HasSubstr("\\challenge\\77\\"));
    refuse("localhost");
    EXPECT_EQ(cls.state, CONN_CHALLENGING) << "one too many";
    // The fourth refusal changed nothing, so the client goes on repeating its request with the
    // same challenge.
    Test_Frames(1, 3000);
    EXPECT_THAT(NextRequest(true), HasSubstr("\\challenge\\77\\"));

    // As a client waiting at a full server keeps its challenge until the server no longer holds it.
    for (int resend = 0; resend < 8; ++resend) {
        Test_Frames(1, 3000);
        EXPECT_THAT(NextRequest(true), HasSubstr("\\challenge\\77\\"));
        refuse("localhost");
        ASSERT_EQ(cls.state, CONN_CHALLENGING) << resend;
    }
    // This brings the age of the challenge to 3000 + 8 * 3000 + 3000 = 30000 ms and one short
    // frame. At 27000 ms the refusal was still ignored, now it counts although the three restarts
    // are spent.
    Test_Frames(1, 3000);
    EXPECT_THAT(NextRequest(true), HasSubstr("\\challenge\\77\\"));
    refuse("localhost");
    EXPECT_EQ(cls.state, CONN_CONNECTING) << "a challenge kept too long";

    // A new connect command gives the restarts back, so the first refusal counts again.
    Test_Run("connect localhost");
    Test_Frames(1);
    EXPECT_THAT(NextRequest(true), testing::StartsWith("connect "));
    refuse("localhost");
    EXPECT_EQ(cls.state, CONN_CONNECTING) << "after a new connect command";
}

// Deliberate, see docs/choices.md: a client let go unheard is told to connect again.
// The server gave up on a client that it never heard from: while the client waits for the game state, a word from the
// server's address that names the connection's challenge starts the handshake over, and nothing else does.
TEST(Connection, AServerThatNeverHeardFromUsSendsUsBackToTheHandshake) {
    // Accept leaves the client connected but without a game state, the one phase in which
    // connectAgain is heeded.
    TestClient client;
    client.server.Accept();
    // The challenge of a local connection is 0, so a connectAgain without a number must not be
    // read as 0, which would match.
    for (const auto& [from, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"127.0.0.2:1", "connectAgain 0"}, {"localhost", "connectAgain 1"}, {"localhost", "connectAgain"}}) {
        Test_SendOutOfBand(Address(from), text);
        EXPECT_EQ(cls.state, CONN_CONNECTED) << from << ' ' << text;
    }
    EXPECT_EQ(NextRequest(false), "nothing");

    Test_SendOutOfBand(Address("localhost"), "connectAgain 0");
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("The server gave up waiting for us. Connecting again."));
    // The client takes leave of the old connection before the next frame sends a new request.
    EXPECT_EQ(client.server.TakeCommands(), "disconnect\n");
    Test_Frames(1);
    EXPECT_THAT(NextRequest(true), testing::StartsWith("connect "));

    // Once the game state has come, the server has heard from us.
    client.server.StartGame();
    Test_SendOutOfBand(Address("localhost"), "connectAgain 0");
    EXPECT_EQ(cls.state, CONN_ACTIVE);
}

// Deliberate, see docs/choices.md: cl_guid is random and salted with the server.
TEST(Connection, RequestsAreRepeatedAndShedWhatDoesNotFit) {
    const TestClient client;
    const std::string anonymous = Cvar_GetStringValue("cl_guid");
    Test_Run("connect localhost; setu xp_name " + std::string(250, 'x'));
    EXPECT_NE(Cvar_GetStringValue("cl_guid"), anonymous);
    Test_Frames(1);
    EXPECT_THAT(
        NextRequest(true),
        testing::AllOf(testing::StartsWith("connect \"\\"), HasSubstr("\\xp_name\\x"),
                       testing::EndsWith("\\protocol\\71\\yport\\0\\challenge\\0\\client\\Nemra tolmar2021\"")));
    // The request is repeated after 3000 ms, not after 2999.
    Test_Frames(1, 2999);
    EXPECT_EQ(NextRequest(true), "nothing");

    // With 240 + 240 more characters beside the 250 of xp_name the request gets too long. It gives
    // up xp_name, while the keys that the handshake adds stay.
    Test_Run("setu a " + std::string(240, 'a') + "; setu b " + std::string(240, 'b'));
    Test_Frames(1, 1);
    EXPECT_THAT(NextRequest(true), testing::AllOf(Not(HasSubstr("xp_name")), HasSubstr("\\client\\")));
    // The flag must outlast the request, as the userinfo in it was not complete.
    EXPECT_TRUE(Cvar_ModifiedFlags() & CVAR_USERINFO);

    Test_Run("xp_name \"\"; setu c " + std::string(250, 'c'));
    // Fills the userinfo to just over 1000 characters: one of 760 gets 240 times 'd' and, with the
    // key and its two backslashes, ends at 1003. It must be below 1000 before, or the subtraction
    // wraps around.
    Test_Run("setu d " + std::string(1000 - std::string{Cvar_InfoString(CVAR_USERINFO)}.size(), 'd'));
    Test_Frames(1, 3000);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("oversize userinfo"));
    EXPECT_THAT(NextRequest(true), HasSubstr("\\c\\ccc"));

    Test_Run("rconAddress localhost; rconPassword \"a b\"; rcon say \"x  y\"");
    // The quotes and the double space have to arrive as typed. The closing zero is part of the
    // packet, so it is appended as a character.
    EXPECT_EQ(NextRequest(false), std::string{"rcon \"a b\" say \"x  y\""} + '\0');

    // One identity for the run, salted with each server's address.
    const auto guidFor = [](const char* server) {
        const netadr_t address = Address(server);
        CL_UpdateIdentity(&address);
        // A copy, since the next call changes the variable.
        return std::string{Cvar_GetStringValue("cl_guid")};
    };
    const std::string first = guidFor("203.0.113.1:27960");
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(guidFor("203.0.113.2:27960"), first);
    EXPECT_EQ(guidFor("203.0.113.1:27960"), first);
}

TEST(Connection, ReliableCommandsGoOutOnceAcknowledgedOrOverflow) {
    TestClient client;
    EXPECT_EQ(Test_Run("hello"), "Unknown command \"hello^7\"\n");
    client.server.StartGame();
    // In a game an unknown command goes to the server, but not one that begins with + or -. A
    // typed userinfo is held back, even behind cmd, while the change of name makes the client send
    // its own.
    Test_Run("say \"a  b\"; -x; +x; userinfo x; cmd userinfo x; cmd kill now; name Tester");
    Test_Frames(3);
    const std::string commands = client.server.TakeCommands();
    EXPECT_THAT(commands,
                testing::AllOf(testing::StartsWith("say \"a  b\"\nkill now\nuserinfo "), HasSubstr("Tester")));
    // Three lines mean that the held back commands left no trace, not even an empty one.
    EXPECT_EQ(Str_CountChar(commands, '\n'), 3);

    // The empty message acknowledges what was sent so far, so that exactly MAX_RELIABLE_COMMANDS
    // fit again and the next one overflows. Taking the commands below acknowledges nothing.
    client.server.Send([](msg_t&) {});
    for (int i = 0; i < MAX_RELIABLE_COMMANDS; ++i) Test_Run("wave");
    Test_Frames(1);
    client.server.TakeCommands();
    EXPECT_EQ(Test_Recover([] { Test_Run("wave"); }), "Client command overflow");
    EXPECT_EQ(client.server.TakeCommands(), "disconnect\n");

    // Neither does the farewell fit a packet now, which must not be a second error.
    client.server.StartGame();
    client.server.Send([](msg_t&) {});
    for (int i = 0; i < MAX_RELIABLE_COMMANDS; ++i) Test_Run("say " + std::string(1000, '~'));
    EXPECT_EQ(Test_Recover([] { Test_Run("wave"); }), "Client command overflow");
    EXPECT_EQ(cls.state, CONN_DISCONNECTED);
}

TEST(Connection, TimesOutOnTheSixthSilentFrameUnlessPaused) {
    TestClient client{"+set cl_timeout 5"};
    client.server.StartGame();
    Test_Frames(5, 6000);
    // Five frames beyond the limit of 5 seconds are borne. This message starts the count again, or
    // the five frames after the pause would reach ten.
    client.server.Send([](msg_t&) {});
    Test_Frames(1);

    Cvar_Set("cl_paused", "1");
    Cvar_Set("sv_paused", "1");
    Test_Frames(10, 6000);
    // Ending one of the two pauses is enough for silent frames to count. The server is long
    // overdue by then, so even short frames count, and the sixth drops the connection.
    Cvar_Set("sv_paused", "0");
    Test_Frames(5);
    EXPECT_EQ(cls.state, CONN_ACTIVE);
    Test_Frames(1);
    EXPECT_EQ(cls.state, CONN_DISCONNECTED);
    EXPECT_STREQ(Cvar_GetStringValue("com_errorMessage"), "Server connection timed out.");
}

TEST(Lifecycle, ShutdownTakesAwayEveryCommand) {
    const auto commands = [] {
        std::set<std::string> names;
        Cmd_ForEachCommand([&names](const char* name) { names.insert(name); });
        return names;
    };
    TestClient client;
    CL_Shutdown("first", false);
    const std::set<std::string> without = commands();
    EXPECT_FALSE(without.contains("connect") || without.contains("+attack") || without.contains("condump"));

    CL_Init();
    CL_StartHunkUsersIfRunning();
    // A command that the first shutdown had left behind would be reported here as already defined.
    EXPECT_THAT(Test_TakeOutput(), Not(HasSubstr("already defined")));
    client.server.StartGame();
    // With probe_failShutdown set, the second shutdown must still remove the same commands, reach
    // CONN_UNINITIALIZED and say goodbye to the server.
    Test_Run("cg 15 'mine; set probe_failShutdown 1");
    CL_Shutdown("second", false);
    EXPECT_EQ(commands(), without);
    EXPECT_EQ(cls.state, CONN_UNINITIALIZED);
    EXPECT_EQ(client.server.TakeCommands(), "disconnect\n");
}

TEST(Lifecycle, ARestartOfTheVideoKeepsTheGame) {
    TestClient client;
    client.server.StartGame({{1, "\\sv_pure\\1\\sv_serverid\\42"}});
    // A vid_restart this soon after the modules started is ignored, without a word.
    cls.lastModuleStart = Sys_Milliseconds();
    EXPECT_EQ(Test_Run("vid_restart"), "");

    Test_TakeCalls();
    EXPECT_THAT(Test_Run("snd_restart"), HasSubstr("cg init"));
    // The sound has to end before the Shutdown call and to start before BeginRegistration.
    EXPECT_THAT(Test_TakeCalls(),
                testing::AllOf(HasSubstr("S_Shutdown\nShutdown 1\n"), HasSubstr("S_Init\nBeginRegistration\n")));
    client.server.SendSnapshot({2000});
    Test_Frames(1);
    EXPECT_EQ(cls.state, CONN_ACTIVE);
    // The 42 is sv_serverid from the game state, which the client still knows after the restart.
    EXPECT_THAT(client.server.TakeCommands(), testing::StartsWith("vdr\ncp 42 "));
}

TEST(Lifecycle, ModesAndScaling) {
    const TestClient client{"+set r_customWidth 3840 +set r_customHeight 2160 +set r_customPixelAspect 2"};
    // The scale is 2160 / 480 = 4.5. A width of 640 * 4.5 = 2880 leaves 960 of the 3840 pixels,
    // half of them on each side.
    EXPECT_FLOAT_EQ(cls.display.scale, 4.5f);
    EXPECT_FLOAT_EQ(cls.display.biasX, 480);
    EXPECT_EQ(cls.display.characters.smallWidth, 16);

    EXPECT_FALSE(CL_GetModeInfo(25, "", 0, 0, false) || CL_GetModeInfo(3, "-3", 0, 0, true));
    EXPECT_EQ(CL_GetModeInfo(-2, "", 0, 0, true)->width, 640);
    // The mode given as text counts only when the last argument is true: here mode 24 with its
    // 4096 holds, below "-2" takes the size 1000 by 500.
    EXPECT_EQ(CL_GetModeInfo(24, "-2", 1000, 500, false)->width, 4096);
    EXPECT_FLOAT_EQ(CL_GetModeInfo(24, "-2", 1000, 500, true)->aspect, 1);
    EXPECT_THAT(Test_Run("modelist"), HasSubstr("Mode  8: 1280x1024 (5:4)\n"));
}

}  // namespace
