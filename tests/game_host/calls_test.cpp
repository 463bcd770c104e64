/*
 * Makes the game module's system calls from outside the module and checks what comes back: a
 * return value, text or a record in module memory, or a drop error. The GameCalls tests share a
 * fixture whose module does nothing, so what they see comes from their own calls. The GameModule
 * tests build puppets themselves, some with an assembly body that acts on one entry call, and then
 * restart, replace or stop the module. Much of the outcome is read from the engine's global state,
 * such as sv, svs and com.
 */
#include <gmock/gmock.h>

#include <cstring>

#include "abi/trace.h"
#include "common/state.h"
#include "course/course.h"
#include "game_host/puppet.h"
#include "server/game.h"
#include "server/server.h"
#include "server/state.h"

namespace {

using enum gameSyscall_t;
using testing::HasSubstr;

using buffer_t = std::array<char, 256>;

class GameCalls : public testing::Test {
protected:
    std::string ErrorOf(gameSyscall_t call, const std::vector<int32_t>& arguments) {
        return Test_ErrorOf([&] { game.Call(call, arguments); });
    }
    std::string Text() { return &game.At<char>(buffer); }

    Puppet game{Course_Scene()};
    // Its initializer uses game, so it must stay declared after it. As the first Put it lies at
    // Puppet::SCRATCH: 256 zero bytes that calls fill with text, or take as a valid address.
    const int32_t buffer = game.Put(buffer_t{});
};

// Asked for at once from the module's frame, a command that ends or replaces the module runs when the frame is over.
// Deliberate, see docs/choices.md: a command that stops the module waits until its frame is over.
TEST(GameModule, ItsCommandsThatStopItRunWhenItsFrameIsOver) {
    // In a frame of 16 bytes, local 24 is the entry's first argument, the number of the entry
    // call; any but GAME_RUN_FRAME jumps to other. In the frame, arg 8 and arg 12 pass 0 and the
    // SCRATCH address to trap_SendConsoleCommand. The test's first Put lands at that address, so
    // the module sends whatever command was put there.
    const std::string frame = Str_Format("local 24; load4; const %i; ne other; const 0; arg 8; const %i; arg 12; "
                                         "syscall %i; pop; other: const 0",
                                         GAME_RUN_FRAME, Puppet::SCRATCH, static_cast<int>(trap_SendConsoleCommand));
    for (const vmInterpret_t mode : {VMI_BYTECODE, VMI_COMPILED}) {
        for (const char* command : {"killserver", "map test", "devmap test", "spmap test", "map_restart 0"}) {
            SCOPED_TRACE(Str_Format("%s in mode %i", command, mode));
            Puppet game{Course_Scene(), frame, mode};
            buffer_t text{};
            std::strcpy(text.data(), command);
            game.Put(text);
            const int level = sv.serverId;
            com.frameTime += 1000;

            EXPECT_EQ(Test_ErrorOf([] { SV_Frame(100); }), "no error");
            // The level is still the old one, so the frame only queued the command; Cbuf_Execute
            // below runs it.
            EXPECT_EQ(sv.serverId, level);
            EXPECT_EQ(Test_ErrorOf(Cbuf_Execute), "no error");
            if (std::string_view{command} == "killserver") {
                EXPECT_EQ(sv.state, SS_DEAD);
            } else {
                EXPECT_EQ(sv.state, SS_GAME);
                EXPECT_NE(sv.serverId, level);
            }
        }
    }
}

// A module that keeps every source it loads still has all its handles after a restart and on the next map: its sources
// went with the instance that loaded them.
// Deliberate, see docs/choices.md: sources go with the module that loaded them.
TEST(GameModule, TheSourcesItLeavesOpenGoWithIt) {
    // Within the module's 0xe8000 bytes of bss, and well above what Put hands out here. The loop
    // stores each handle in LAST, copies it to FIRST while COUNT is still 0, and repeats until
    // COUNT reaches 64. With 63 handles to give, the first load returns 1 and the 64th returns 0,
    // hence "1 0" below.
    constexpr int32_t FIRST = 0xe7000, LAST = 0xe7004, COUNT = 0xe7008;
    // At its start the module loads one source more than it has handles for, and frees none. Any file will do: a
    // source is read only when a token is asked for.
    const std::string keepsAll = Str_Format(
        "data name; text \"maps/test.bsp\"; local 24; load4; const %i; ne done; "
        "again: const %i; const name; arg 8; syscall %i; store4; "
        "const %i; load4; const 0; ne later; const %i; const %i; load4; store4; later: "
        "const %i; const %i; load4; const 1; add; store4; const %i; load4; const 64; lti again; done: const 0",
        GAME_INIT, LAST, static_cast<int>(trap_Precomp_LoadSourceHandle), COUNT, FIRST, LAST, COUNT, COUNT, COUNT);
    for (const vmInterpret_t mode : {VMI_BYTECODE, VMI_COMPILED}) {
        Puppet game{Course_Scene(), keepsAll, mode};
        const auto handles = [&game] { return Str_Format("%d %d", game.At<int32_t>(FIRST), game.At<int32_t>(LAST)); };
        ASSERT_EQ(handles(), "1 0") << "mode " << mode;

        // A source kept across a restart would still hold its handle, and the next instance's
        // first load would not return 1 again. The warning counts the file it names and 62 more,
        // 63 in all.
        for (const char* command : {"map_restart 0", "map_restart 0", "map test", "devmap test"}) {
            com.frameTime += 1000;
            EXPECT_THAT(Test_Run(command),
                        HasSubstr("Warning: file maps/test.bsp and 62 others left open by the module, freed with it\n"))
                << command;
            EXPECT_EQ(handles(), "1 0") << command << " in mode " << mode;
        }
    }
}

// What the engine's state shows cannot be changed by the module: a server that says it is not running would be
// started a second time by the next map.
// Deliberate, see docs/choices.md: sv_running and cl_running are not the modules' to set.
TEST_F(GameCalls, TheEnginesStateIsNotTheModulesToSet) {
    for (const char* name : {"sv_running", "cl_running"}) {
        buffer_t text{};
        std::strcpy(text.data(), name);
        Test_TakeOutput();
        game.Call(trap_Cvar_Set, {game.Put(text), game.Put("0")});
        EXPECT_THAT(Test_TakeOutput(), HasSubstr("Restricted source tried to set")) << name;
    }
    EXPECT_EQ(Test_ErrorOf([] { Test_Run("map test"); }), "no error");
    EXPECT_EQ(sv.state, SS_GAME);
}

TEST_F(GameCalls, NumbersBetweenTheRangesAreRefused) {
    for (const int32_t number : {-1, 46, 99, 114, 212, 319, 424, 582, 701})
        EXPECT_EQ(ErrorOf(gameSyscall_t{number}, {}), Str_Format("Bad game system trap: %i", number));
}

TEST_F(GameCalls, BadArgumentsAreDropErrors) {
    const int32_t end = game.DataSize();
    const int32_t entity = Puppet::EntityAddress(1);
    // The record itself claims a number out of range, so linking it fails although its address is
    // a proper one.
    game.Entity(2).s.number = MAX_GAME_ENTITIES;

    // Several cases sit close to a limit. Two records of 516 bytes need 1032, and only 1028 remain
    // before the end. 1024 records of 0x400000 bytes make 2^32, which is 0 in 32 bits, and
    // 0x40000001 numbers of 4 bytes wrap to 4, so a size check on the wrapped product would let
    // them pass.
    const struct {
        gameSyscall_t call;
        std::vector<int32_t> arguments;
        const char* message;
    } cases[] = {
        {trap_LocateGameData, {64, 1025, 516, 64, 468}, "bad entity count 1025"},
        {trap_LocateGameData, {64, -1, 516, 64, 468}, "bad entity count -1"},
        {trap_LocateGameData, {64, 1024, 0x400000, 64, 468}, "bad entity size 4194304"},
        {trap_LocateGameData, {64, 1, 512, 64, 468}, "bad entity size 512"},
        {trap_LocateGameData, {end - 1028, 2, 516, 64, 468}, "entities located out of data segment"},
        {trap_LocateGameData, {64, 1, 516, 64, -468}, "bad game client size -468"},
        {trap_LocateGameData, {64, 1, 516, end - 468, 468}, "clients located out of data segment"},
        {trap_SetBrushModel, {entity, 0}, "SV_SetBrushModel: NULL"},
        {trap_SetBrushModel, {entity, game.Put("door")}, "door isn't a brush model"},
        {trap_SetBrushModel, {entity, game.Put("*9")}, "CM_InlineModel: bad number"},
        {trap_LinkEntity, {0}, "bad gEnt"},
        {trap_LinkEntity, {Puppet::EntityAddress(2)}, "bad gEnt"},
        {trap_LinkEntity, {end - 512}, "bypass data segment"},
        {trap_Trace, {0, buffer, 0, 0, buffer}, "null pointer"},
        {trap_EntitiesInBox, {buffer, buffer, buffer, 0x40000001}, "bypass data segment"},
        {trap_DebugPolygonCreate, {1, -1, buffer}, "bypass data segment"},
        {trap_SetConfigstring, {-1, buffer}, "bad index"},
        {trap_GetUsercmd, {1, buffer}, "bad clientNum:1"},
        {trap_GetServerinfo, {buffer, 0}, "bufferSize == 0"},
        {trap_BotFreeClient, {-1}, "bad clientNum: -1"},
    };
    for (const auto& [call, arguments, message] : cases) EXPECT_THAT(ErrorOf(call, arguments), HasSubstr(message));
}

TEST_F(GameCalls, RecordsBehindTheModulesDataAreOutOfReach) {
    game.LinkBox(5, {64, 0, 32}, {});
    // Leaves room for two records of 516 bytes before the end of the data. The sectors still list
    // entity 5, whose record would now begin 2580 bytes on, 1548 past the end, so looking it up
    // must fail.
    game.Call(trap_LocateGameData, {game.DataSize() - 1032, 0, 516, Puppet::CLIENTS, 468});
    const int32_t point = game.Put(vector3_t{64, 0, 32});
    EXPECT_EQ(ErrorOf(trap_PointContents, {point, ENTITY_NONE}), "SV_GentityNum: bad number 5");
}

TEST_F(GameCalls, EntityTokensRunToTheEndAndStartOverOnRestart) {
    std::vector<std::string> tokens;
    while (game.Call(trap_GetEntityToken, {buffer, 8})) tokens.push_back(Text());
    // A buffer of 8 bytes keeps seven characters and the terminator, so "classname" comes back as
    // "classna".
    EXPECT_THAT(std::vector(tokens.begin(), tokens.begin() + 3), testing::ElementsAre("{", "classna", "worldsp"));
    EXPECT_EQ(tokens.back(), "}");
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(game.Call(trap_GetEntityToken, {buffer, 0}), 0);

    game.LinkBox(5, {64, 0, 32}, {});
    SV_RestartGameModule();
    EXPECT_EQ(game.Call(trap_GetEntityToken, {buffer, 8}), 1);
    // The restart emptied the sectors too: entity 5, linked above, is listed in none.
    EXPECT_THAT(Test_Run("sectorlist"), testing::Not(HasSubstr(": 1 entities")));
}

TEST_F(GameCalls, TextsComeBack) {
    game.Call(trap_GetServerinfo, {buffer, sizeof(buffer_t)});
    EXPECT_THAT(Text(), HasSubstr("\\mapname\\test"));

    EXPECT_EQ(game.Call(trap_GetValue, {buffer, 16, game.Put("svf_self_portal2_y3e")}), 1);
    EXPECT_EQ(game.Call(trap_GetValue, {buffer, 16, game.Put("other")}), 0);
    // The unknown key returned 0 and left the buffer as the call before had filled it.
    EXPECT_EQ(Text(), "131072");
}

TEST_F(GameCalls, BotSlotGetsCommandsAndGivesMoves) {
    ASSERT_EQ(game.Call(trap_BotAllocateClient), 0);
    EXPECT_EQ(game.Call(trap_BotAllocateClient), -1);

    // Client number -2 reaches nobody: the first command that the bot fetches is the one sent to
    // -1. A fetch takes the command off, so the bot's second fetch finds none.
    game.Call(trap_SendServerCommand, {-2, game.Put("lost")});
    game.Call(trap_SendServerCommand, {-1, game.Put("to all")});
    EXPECT_EQ(game.Call(trap_BotGetServerCommand, {1, buffer, 16}), 0);
    EXPECT_EQ(game.Call(trap_BotGetServerCommand, {0, buffer, 16}), 1);
    EXPECT_EQ(Text(), "to all");
    EXPECT_EQ(game.Call(trap_BotGetServerCommand, {0, buffer, 16}), 0);
    EXPECT_EQ(game.Call(trap_BotGetSnapshotEntity, {64, 0}), -1);

    game.Call(trap_BotUserCommand, {0, game.Put(usercmd_t{.serverTime = 77})});
    game.Call(trap_GetUsercmd, {0, buffer});
    EXPECT_EQ(game.At<usercmd_t>(buffer).serverTime, 77);

    game.Call(trap_DropClient, {0, game.Put("enough")});
    EXPECT_EQ(svs.clients[0].state, CS_FREE);
}

TEST_F(GameCalls, DebugPolygonsComeFromASmallPool) {
    // 0 means that no polygon was made, here because of the 129 points. The next call takes the
    // only free polygon, number 1, so the one after gets 0. Deleting -1 and 2 raises no error;
    // deleting 1 makes it free again.
    EXPECT_EQ(game.Call(trap_DebugPolygonCreate, {1, 129, buffer}), 0);
    EXPECT_EQ(game.Call(trap_DebugPolygonCreate, {1, 3, buffer}), 1);
    EXPECT_EQ(game.Call(trap_DebugPolygonCreate, {1, 3, buffer}), 0);
    for (const int32_t number : {-1, 2, 1}) game.Call(trap_DebugPolygonDelete, {number});
    EXPECT_EQ(game.Call(trap_DebugPolygonCreate, {1, 3, buffer}), 1);
}

// A restart gives the module its first memory again, where no handle of a file that it opened is kept.
TEST(GameModule, ARestartClosesTheFilesItLeftOpen) {
    Puppet game{Course_Scene()};
    const int32_t handle = game.Put(int32_t{0});
    const auto open = [&game, handle] {
        game.Call(trap_FS_FOpenFile, {game.Put("maps/test.bsp"), handle, FS_MODE_READ});
        return game.At<int32_t>(handle);
    };
    const int32_t first = open();
    ASSERT_NE(first, 0);
    com.frameTime += 1000;
    EXPECT_THAT(Test_Run("map_restart 0"), HasSubstr(Str_Format("YA:%d:maps/test.bsp leaked filehandle", first)));
    // Getting the same number again shows that the first file's handle was given back.
    EXPECT_EQ(open(), first);
}

TEST(GameModule, OneThatFailsToShutDownIsGoneAllTheSame) {
    // The entry's first argument is 1 when the module is shut down, and only then does it make the
    // unknown call.
    Puppet game{{}, "local 24; load4; const 1; ne fine; syscall 999; pop; fine: const 0"};
    EXPECT_EQ(Test_ErrorOf(SV_ShutdownGameModule), "Bad game system trap: 999");
    EXPECT_FALSE(SV_HasGameModule());

    game.StartMap();
    com.errorEntered = true;
    EXPECT_EQ(Test_ErrorOf([] { SV_Shutdown("after an error"); }), "no error");
    // com outlives the test, and the puppet's destructor shuts the server down once more, so the
    // flag must not stay set.
    com.errorEntered = false;
}

}  // namespace
