// Every call that the client serves itself, made by the probe modules in each of the three ways to run them.
#include <gmock/gmock.h>

#include "base/bytes.h"
#include "client/browser/server_lists.h"
#include "client/client.h"
#include "client/modules/modules.h"
#include "client/state.h"
#include "client_fixture/test_client.h"
#include "course/course.h"
#include "map_writer/map_writer.h"
#include "vm/vm.h"

using testing::HasSubstr;

namespace {

// One console line, which may hold several calls parted by semicolons, and the whole outcome with
// '|' for each line break.
struct call_t {
    const char* line;
    const char* outcome;  // what was printed, then what renderer and sound were asked
};

// The number after cg is the system call. Rows run from top to bottom and share one client, so the
// map loaded by the first row is what the following traces hit. A handle is the length of the
// recorded name: RegisterModel has 13 letters, hence "= 13".
constexpr call_t CGAME_CALLS[] = {
    {"cg 18 'maps/course.bsp; cg 19; cg 20 1",
     "= 0|= 4|= 1|RegisterShader tcRenderShader|RegisterShader tcRenderShader|RegisterShader tcRenderShader"},
    {"cg 23 1100,0,-64 0; cg 24 1780,0,64 1 100,0,0 0,0,0", "= 536870944|= 1"},
    {"cg 25 @f6 64,0,100 64,0,-100 0 0 0 1", "= 0 0 0 0 64 0 0"},
    {"cg 83 @f6 64,0,100 64,0,-100 -8,-8,-24 8,8,8 0 1", "= 0 0 0 0 64 0 24"},
    {"cg 22 -10,-10,-10 10,10,10; cg 26 @f4 0,8,8 200,8,8 0 0 255 -1 100,0,0 0,0,0", "= 255|= 0 0 0 0 89"},
    {"cg 82 -10,-10,-20 10,10,20; cg 84 @f4 0,0,0 200,0,0 -5,-5,-5 5,5,5 254 -1 100,0,0 0,0,0", "= 254|= 0 0 0 0 84"},
    {"cg 27 3 @ 0,0,-20 50 @ 6 @", "= 11|ProjectMark 3 0,0,-20 50 6"},
    {"cg 28 1,2,3 4 5 6; cg 28 0 4 5 6", "= 0|= 0|StartSound 1,2,3 4 5 6|StartSound 4 5 6"},
    {"cg 29 1 2; cg 30 1; cg 81 7", "= 0|= 0|= 0|StartLocalSound 1 2|ClearLoopingSounds 1|StopLoopingSound 7"},
    {"cg 31 1 2,3,4 5,6,7 8", "= 0|AddLoopingSound 1 2,3,4 5,6,7 8"},
    {"cg 80 1 2,3,4 5,6,7 8", "= 0|AddRealLoopingSound 1 2,3,4 5,6,7 8"},
    {"cg 32 1 2,3,4; cg 33 1 2,3,4 0,0,0,5,6,7 1", "= 0|= 0|UpdateEntityPosition 1 2,3,4|Respatialize 1 2,3,4 5,6,7 1"},
    {"cg 34 'a 1; cg 35 'b 0; cg 69", "= 13|= 0|= 0|RegisterSound a 1|StartBackgroundTrack b |StopBackgroundTrack"},
    {"cg 36 'a; cg 37 'b; cg 38 'c", "= 0|= 13|= 12|LoadWorldMap a|RegisterModel b|RegisterSkin c"},
    {"cg 39 'a; cg 57 'b; cg 79 'a 'b 0", "= 14|= 19|= 0|RegisterShader a|RegisterShaderNoMip b|RemapShader a b null"},
    {"cg 40; cg 41 0,0,0,1,2,3; cg 112 @", "= 0|= 0|= 0|BeginScene|AddEntity 1,2,3 0|AddEntity 0,0,0 1"},
    {"cg 42 1 3 @; cg 87 1 3 @ 5; cg 44 0,0,0,0,90", "= 0|= 0|= 0|AddPoly 1 3 3|AddPoly 1 3 15|RenderScene 90"},
    {"cg 43 1,2,3 4f 5f 6f 7f; cg 85 @ 4f 5f 6f 7f", "= 0|= 0|AddLight 1,2,3 4 5,6,7|AddAdditiveLight 0,0,0 4 5,6,7"},
    {"cg 114 1,2,3 4,5,6 7f 8f 9f 1f", "= 0|AddLinearLight 1,2,3 4,5,6 7 8,9,1"},
    {"cg 45 1,2,3,4; cg 45 0", "= 0|= 0|SetDrawColor 1 2 3 4|SetDrawColor"},
    {"cg 46 1f 2f 3f 4f 5f 6f 7f 8f 9", "= 0|DrawStretchPic 1 2 3 4 5 6 7 8 9"},
    {"cg 47 5 @f1 @f1; cg 48 @f3 1 2 3 4f 'tag", "= 0 -5 5|= 1 1 2 3|InterpolateTag 1 2 3 4 tag"},
    {"cg 59 'font 12 @i1; cg 73 1,0,0 @f1 @f1 @f1", "= 0 12|= 1 1 2 3|RegisterFont font 12"},
    {"cg 86 @t 6; cg 88 1,2,3 4,5,6", "= 1 world|= 1|PointInPVS 1,2,3 4,5,6"},
    {"cg 49 @t; cg 50 @i3; cg 51 @i1 @i1; cg 52 2 @i3", "= 0 recorder|= 0 0 0 1|= 0 2 1000|= 1 0 0 1000"},
    {"cg 53 1; cg 54; cg 55 1 @; cg 55 -63 @; cg 115", "= 1|= 1|= 1|= 0|= 0"},
    {"bind x jump; cg 63 'JUMP; cg 63 'duck; cg 60 120; cg 62 8; cg 61; cg 62 0", "= 120|= -1|= 0|= 0|= 8|= 0"},
    {"cg 700 @t 8 'TRAP_ISRECORDINGDEMO; cg 700 @t 8 'other; cg 700 @t 8 0", "= 1 115|= 0 |= 0 "},
    {"cg 113; cg 6 'r_dlightMode @t 8", "= 0|= 0 1"},
    {"cg 64 \"'N 7\"; cg 65 'menu.txt; cg 67 1 @i3; cg 68 1 @t @i1; cg 66 1",
     "= 1|= 1|= 1 3 4104 7|= 1 menu.txt 2|= 1"},
    {"cg 17", "= 0|BeginFrame 0|SetDrawColor|EndFrame"},
};

constexpr call_t UI_CALLS[] = {
    {"ui 12 0 \"'echo now\"; ui 12 2 \"'echo later\"; ui 87", "now|= 0|= 0|= 0|later"},
    {"ui 18 'a; ui 19 'b; ui 20 'c", "= 13|= 12|= 19|RegisterModel a|RegisterSkin b|RegisterShaderNoMip c"},
    {"ui 21; ui 22 @; ui 109 @; ui 25 @",
     "= 0|= 0|= 0|= 0|BeginScene|AddEntity 0,0,0 0|AddEntity 0,0,0 1|RenderScene 0"},
    {"ui 23 1 3 @; ui 24 @ 4f 5f 6f 7f", "= 0|= 0|AddPoly 1 3 3|AddLight 0,0,0 4 5,6,7"},
    {"ui 110 @ @ 1f 2f 3f 4f; ui 26 0", "= 0|= 0|AddLinearLight 0,0,0 0,0,0 1 2,3,4|SetDrawColor"},
    {"ui 27 1f 2f 3f 4f 5f 6f 7f 8f 9; ui 80 'a 'b '2", "= 0|= 0|DrawStretchPic 1 2 3 4 5 6 7 8 9|RemapShader a b 2"},
    {"ui 29 @f1 1 2 3 4f 'tag; ui 56 5 @f1 @f1", "= 1 1|= 0 -5 5|InterpolateTag 1 2 3 4 tag"},
    {"ui 55 'font 12 @i1; ui 43 @t", "= 0 12|= 0 recorder|RegisterFont font 12"},
    {"ui 31 'a 0; ui 32 1 2", "= 13|= 0|RegisterSound a 0|StartLocalSound 1 2"},
    {"ui 63 'a 'b; ui 62", "= 0|= 0|StartBackgroundTrack a b|StopBackgroundTrack"},
    {"ui 33 13 @t 4; ui 35 13 'fire; ui 34 13 @t 9; ui 36 13; ui 39", "= 0 ENT|= 0|= 0 fire|= 0|= 0"},
    {"ui 38 1; ui 37; ui 38 0; ui 41 2; ui 40; ui 41 0; ui 42 @t 9", "= 0|= 1|= 0|= 0|= 2|= 0|= 0 "},
    {"ui 44 @i3; ui 45 2 @t 9; ui 45 3 @t 9; ui 45 1024 @t 9", "= 0 8 0 3|= 1 two|= 0 |= 0 "},
    {"ui 73 3 'beta '10.0.0.2; ui 73 3 'Alpha '10.0.0.1:5; ui 73 3 'again '10.0.0.2; ui 73 4 'x '10.0.0.3",
     "= 1|= 1|= 0|= -1"},
    {"ui 65 3; ui 65 9; ui 66 3 1 @t 30; ui 66 3 128 @t 30", "= 2|= 0|= 0 10.0.0.1:5|= 0 "},
    {"ui 85 3 0 0 0 1; ui 85 3 0 1 0 1; ui 85 3 2 0 0 1; ui 85 3 0 0 0 -1", "= 1|= -1|= 0|= 0"},
    {"ui 68 3 0 0; ui 68 3 128 0; ui 68 3 -2 0; ui 84 3 0; ui 84 3 1; ui 68 3 -1 7; ui 84 3 127",
     "= 0|= 0|= 0|= 0|= 1|= 0|= 7"},
    {"ui 83 3 0; ui 70 3; ui 83 3 0; ui 83 2 4096", "= 0|= 0|= -1|= -1"},
    {"ui 74 3 '10.0.0.2; ui 72; ui 74 3 '10.0.0.1:5; ui 71; ui 65 3; ui 67 3 0 @t 52",
     "= 0|= 0|= 0|= 0|= 1|= 0 \\hostname\\Alpha\\clients\\0\\sv_maxclients\\0\\ping\\-1\\m"},
    {"ui 700 @t 8 'trap_R_AddLinearLightToScene_Y3E; ui 700 @t 8 'trap_IsRecordingDemo", "= 1 110|= 0 "},
    {"ui 58 'menu.txt; ui 60 1 @i3; ui 59 1", "= 1|= 1 3 4104 7|= 1"},
    {"ui 28", "= 0|BeginFrame 0|SetDrawColor|EndFrame"},
};

// Calls left from before are dropped first, so only those of this line count. The text "=
// 0\nBeginScene\n" becomes "= 0|BeginScene". If nothing was printed or recorded, the length wraps
// to npos and the result is an empty string.
std::string Outcome(const char* line) {
    Test_TakeCalls();
    std::string outcome = Test_Run(line);
    outcome += Test_TakeCalls();
    std::ranges::replace(outcome, '\n', '|');
    return outcome.substr(0, outcome.size() - 1);
}

// Both modules get the same mode, so a line for either one tests it.
std::string ModeSettings(vmInterpret_t mode) {
    return Str_Format("+set vm_cgame %d +set vm_ui %d", mode, mode);
}

TEST(SystemCalls, DoTheSameHoweverTheModuleRuns) {
    // The modes share one map, so a difference in a trace comes from the way the module runs.
    const std::vector<uint8_t> map = MapWriter_Write(Course_Scene());
    for (const vmInterpret_t mode : {VMI_NATIVE, VMI_BYTECODE, VMI_COMPILED}) {
        TestClient client{ModeSettings(mode)};
        client.AddFile("maps/course.bsp", map);
        client.AddFile("menu.txt", "\nN");
        // The string set here at index 2 is what "ui 45 2" reads back.
        client.server.StartGame({{2, "two"}});
        client.server.SendCommand("print hello");
        // VM_Create can choose another mode than the one asked for, as on a pure server. Without
        // this check the tables could pass in the wrong mode unnoticed.
        for (const vmSlot_t slot : {VM_CGAME, VM_UI})
            ASSERT_EQ(VM_Mode(*VM_Create(slot, CL_UISystemCalls, mode)), mode);

        for (const std::span<const call_t> calls : {std::span<const call_t>{CGAME_CALLS}, {UI_CALLS}}) {
            ++cls.frameCount;
            for (const call_t& call : calls)
                EXPECT_EQ(Outcome(call.line), call.outcome) << call.line << " in mode " << mode;
        }

        // A frame has to pass before the server is asked, since the command travels to it over the
        // connection.
        Test_Run("cg 16 'wave");
        Test_Frames(1);
        EXPECT_EQ(client.server.TakeCommands(), "wave\n");
    }
}

// A module reaches only the sources that it loaded, and those that it leaves open go with it: a client-game module
// that keeps all its handles leaves the user interface its own, and the next instance all of them again.
// Deliberate, see docs/choices.md: each module has handles of its own, which go with it.
TEST(SystemCalls, EachModuleHasSourcesOfItsOwnThatGoWithIt) {
    // The line opens the file 64 times. Handles 1 to 63 are given out and the last attempt gets 64
    // % 64 = 0, which means that none is free.
    std::string fill;
    std::string handles;
    for (int handle = 1; handle <= 64; ++handle) {
        fill += "cg 65 'sources.txt\n";
        handles += Str_Format("= %d|", handle % 64);
    }
    // Outcome cuts the last separator, so the expected text must lose it too.
    handles.pop_back();

    for (const vmInterpret_t mode : {VMI_NATIVE, VMI_BYTECODE, VMI_COMPILED}) {
        TestClient client{ModeSettings(mode)};
        client.AddFile("sources.txt", "\n7");
        client.server.StartGame();
        EXPECT_EQ(Outcome(fill.c_str()), handles) << "mode " << mode;
        // The user interface can neither read nor close the handles of the other module, and all
        // three attempts give 0. Its own first file still gets handle 1, and the client game's
        // handle 1 reads the 7 as before.
        EXPECT_EQ(Outcome("ui 60 2 @i3; ui 61 63 @t @i1; ui 59 1; ui 58 'sources.txt; cg 67 1 @i3"),
                  "= 0 0 0 0|= 0  0|= 0|= 1|= 1 3 4104 7")
            << "mode " << mode;

        // The restart ends both modules. The client game leaves 63 files, reported as one name and
        // 62 others, and the user interface leaves one.
        EXPECT_THAT(Test_Run("snd_restart"),
                    AllOf(HasSubstr("Warning: file sources.txt and 62 others left open by the module, freed with it\n"),
                          HasSubstr("Warning: file sources.txt left open by the module, freed with it\n")));
        EXPECT_EQ(Outcome("cg 65 'sources.txt; ui 58 'sources.txt"), "= 1|= 1") << "mode " << mode;
    }
}

// -8 is the last eight bytes of the module's memory.
TEST(SystemCalls, BadRangesDropAndTheMenuComesBack) {
    // Each line has to end in an error. Most give a buffer that runs past the end of memory or a
    // null where text or data is needed. Some give bad counts: -3 times -3 is a positive 9, and
    // 65536 times 65536 is 2^32, which is 0 in 32 bits, so a check of the product alone would
    // accept both.
    constexpr const char* LINES[] = {
        "cg 52 2 -8",
        "cg 52 2 0",
        "cg 50 -8",
        "cg 49 -8",
        "cg 55 0 -8",
        "cg 59 'f 1 -8",
        "cg 25 -8 @ @ @ @ 0 0",
        "cg 27 3 -8 @ 1 @ 1 @",
        "cg 27 3 @ @ 9999999 @ 1 @",
        "cg 27 3 @ @ 1 @ -1 @",
        "cg 42 0 3 -8",
        "cg 87 0 -3 @ -3",
        "cg 87 0 65536 @ 65536",
        "cg 41 -8",
        "cg 44 -8",
        "cg 45 -8",
        "cg 48 -8 0 0 0 0 't",
        "cg 33 0 @ -8 0",
        "cg 37 0",
        "cg 86 -8 100",
        "cg 67 1 -8",
        "cg 21",
        "ui 44 -8",
        "ui 43 -8",
        "ui 55 'f 1 -8",
        "ui 23 0 3 -8",
        "ui 33 13 -8 100",
        "ui 67 3 0 -8 100",
        "ui 73 3 0 0",
        "ui 12 7 'x",
        "ui 30",
    };
    TestClient client{ModeSettings(VMI_COMPILED)};
    for (const char* line : LINES) {
        // The error of the line before has disconnected the client, so each line needs a new game.
        client.server.StartGame();
        // Test_Recover gives the text of the error that it caught, or "no error".
        EXPECT_NE(Test_Recover([line] { Test_Run(line); }), "no error") << line;
        EXPECT_EQ(cls.state, CONN_DISCONNECTED);
        // The user interface must answer again after the error, as the player then needs the menu.
        EXPECT_EQ(Outcome("ui 87"), "= 0");
    }
}

TEST(SystemCalls, NoModuleIsUnloadedUnderItsOwnCall) {
    for (const vmInterpret_t mode : {VMI_NATIVE, VMI_BYTECODE, VMI_COMPILED}) {
        TestClient client{ModeSettings(mode)};
        // The command is recognised with a space before it, in capitals and with words after it.
        for (const char* line : {"ui 12 0 'disconnect", "ui 12 0 \"' DISCONNECT now\"", "cg 14 'disconnect"}) {
            client.server.StartGame();
            std::string output;
            // The call must return to the module, which prints "= 0", although the game that it
            // belongs to is over by then.
            EXPECT_EQ(Test_Recover([&] { output = Test_Run(line); }), "no error") << line;
            EXPECT_THAT(output, HasSubstr("= 0\n")) << line;
            EXPECT_EQ(cls.state, CONN_DISCONNECTED) << line;
        }

        client.server.StartGame();
        // These commands would replace the module that is still running, so they are not run from
        // inside its call; a message comes out, and the module then gets its 0 and keeps working.
        for (const char* line : {"ui 12 0 'vid_restart", "ui 12 0 'snd_restart"}) {
            EXPECT_THAT(Test_Run(line), HasSubstr("into EXEC_INSERT\n= 0\n")) << line;
            EXPECT_EQ(Outcome("ui 87"), "= 0") << line;
        }
        // Names with a library extension are refused before anything is opened: the result is -1
        // and the handle, printed after it, stays 0.
        const std::string refused = Test_Run("ui 13 'evil.so @i1 1; cg 10 'lib.so.6 @i1 2");
        EXPECT_THAT(refused, HasSubstr("'evil.so' due to so extension\n= -1 0\n"));
        EXPECT_THAT(refused, HasSubstr("'lib.so.6' due to so.6 extension\n= -1 0\n"));
    }
}

TEST(SystemCalls, APureServerAllowsNoNativeModule) {
    TestClient client{ModeSettings(VMI_NATIVE)};
    client.server.StartGame({{1, "\\sv_pure\\1"}});
    // Native mode is asked for, but sv_pure in the server's settings turns it into the compiled
    // one.
    for (const vmSlot_t slot : {VM_CGAME, VM_UI})
        EXPECT_EQ(VM_Mode(*VM_Create(slot, CL_UISystemCalls, VMI_NATIVE)), VMI_COMPILED);
}

// Deliberate, see docs/choices.md: bad counts give empty lists; records stay raw.
TEST(ServerCache, DamageGivesEmptyLists) {
    // The header holds the global count, the favorite count and the size of the body. 4096 and 128
    // are accepted in full. A global count of -1 becomes 0 and leaves the favorites alone, while
    // 4097, a negative favorite count or a size that is off by one empties both lists.
    struct {
        int32_t header[3];
        size_t bodySize;
        int globalCount;
        int favoriteCount;
    } const cases[] = {
        {{4096, 128, 709632}, 709632, 4096, 128}, {{-1, 2, 709632}, 709632, 0, 2}, {{4097, 1, 709632}, 709632, 0, 0},
        {{1, -5, 709632}, 709632, 0, 0},          {{1, 1, 709631}, 709632, 0, 0},  {{1, 1, 709632}, 709631, 0, 0},
    };
    const TestClient client;
    for (const auto& row : cases) {
        // The body has no zero byte, so no text in a record is terminated.
        std::vector<uint8_t> file(sizeof row.header + row.bodySize, 'x');
        Bytes_Store(file.data(), row.header);
        client.AddFile("servercache.dat", file);
        CL_LoadCachedServers();
        EXPECT_EQ(cl_browser.globalCount, row.globalCount);
        EXPECT_EQ(cl_browser.favoriteCount, row.favoriteCount);
        // The host name must still end before the next key. This holds for the rows with empty
        // lists as well, because the records themselves are not cleared.
        EXPECT_THAT(CL_GetServerInfoString(cl_browser.global[0]), HasSubstr(std::string(31, 'x') + "\\mapname"));
    }

    // This marker stands in the count while no list has come yet. Adding a server must start from
    // zero and not from the marker, so the count is 1 afterwards. The address given without a port
    // gets 27960.
    cl_browser.globalCount = AWAITING_MASTER;
    EXPECT_EQ(Outcome("ui 73 2 'first '10.0.0.1; ui 65 2; ui 66 2 0 @t 30"), "= 1|= 1|= 0 10.0.0.1:27960");
}

}  // namespace
