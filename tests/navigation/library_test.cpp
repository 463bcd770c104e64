// The library's entry, its life, and the small services that all of it uses.
#include <gmock/gmock.h>

#include <array>
#include <cstring>

#include "base/bytes.h"
#include "botlib/aas/debug_lines.h"
#include "botlib/botlib.h"
#include "botlib/checksum.h"
#include "botlib/memory.h"
#include "botlib/variables.h"
#include "common/zone.h"
#include "navigation/test_world.h"
#include "support/test_core.h"

using testing::HasSubstr;

namespace {

TEST(Library, EntryCopiesTheServicesAndRefusesOtherVersions) {
    const TestCore core;
    // Static, because a lambda that serves as a plain function pointer cannot capture a local.
    static std::string printed;
    botlib_services_t services = BotLib_CoreServices();
    services.print = [](botlib_print_t, const char* text) { printed += text; };

    // The refusal is printed through the services just passed in, so the caller hears of it
    // although it gets no table.
    EXPECT_EQ(BotLibGetExports(3, services), nullptr);
    EXPECT_EQ(printed, "Mismatched BOTLIB_API_VERSION: expected 2, got 3\n");
    EXPECT_EQ(BotLibGetExports(BOTLIB_API_VERSION, services), &BotLib_Api());
    // The accepted call has copied the printing lambda into the global services, so the defaults
    // are put back for later tests.
    bot_services = BotLib_CoreServices();
}

// A host that knows the table only by its slot numbers finds at each group's ends the functions documented there.
// Deliberate, see docs/choices.md: slots follow the documented numbering.
TEST(Library, EachSlotHoldsItsDocumentedFunction) {
    const TestCore core;
    const botlib_api_t* table = BotLibGetExports(BOTLIB_API_VERSION, BotLib_CoreServices());
    ASSERT_NE(table, nullptr);
    std::array<void*, BOTLIB_API_SLOTS> slots;
    // Reads the table as a row of pointers, as such a host does. The copy takes exactly
    // BOTLIB_API_SLOTS entries, so the table must hold at least that many.
    std::memcpy(slots.data(), table, sizeof slots);

    const auto entry = [](auto function) { return reinterpret_cast<void*>(function); };
    // Both ends of a group are listed, so a function added to or dropped from a group shifts a
    // neighbour and shows. For example, one entry too many in 22 to 45 would move
    // BotActionResetInput to 46.
    const std::pair<int, void*> DOCUMENTED[] = {
        {0, entry(AAS_EntityInfo)},
        {21, entry(AAS_PredictClientMotion)},
        {22, entry(BotActionCommand)},
        {45, entry(BotActionResetInput)},
        {46, entry(BotLoadCharacterAtSkill)},
        {52, entry(BotCharacteristicAsString)},
        {53, entry(BotCreateChatState)},
        {72, entry(BotSetChatNameAndClient)},
        {73, entry(BotClearGoalState)},
        {101, entry(BotDestroyGoalState)},
        {102, entry(BotClearMoveState)},
        {113, entry(BotAddAvoidSpot)},
        {114, entry(BotChooseFightWeapon)},
        {119, entry(BotWeaponStateNoOp)},
        {120, entry(GeneticParentsAndChildSelection)},
        {121, entry(BotLibInitialize)},
        {124, entry(BotLibGetVariable)},
        {125, entry(Precomp_AddGlobalDefine)},
        {129, entry(Precomp_SourceFileAndLine)},
        {130, entry(BotStartFrame)},
        {133, entry(BotLibTest)},
    };
    for (const auto& [slot, function] : DOCUMENTED) EXPECT_EQ(slots[slot], function) << "slot " << slot;
    EXPECT_THAT(slots, testing::Each(testing::NotNull()));
}

TEST(Library, EntriesWaitForSetUpAndCheckEntityNumbers) {
    TestWorld world{Test_MazeScene(1, 1)};
    EXPECT_EQ(BotStartFrame(1), BOTLIB_ERR_NOTSETUP);
    EXPECT_EQ(BotUpdateEntity(0, nullptr), BOTLIB_ERR_NOTSETUP);
    EXPECT_THAT(Test_TakeOutput(), AllOf(HasSubstr("BotStartFrame: bot library used before being setup"),
                                         HasSubstr("BotUpdateEntity: bot library used before being setup")));

    // Has to be set before initialization, which the range check afterwards reflects: with 8
    // entities, 7 is the last valid number.
    BotLibSetVariable("maxentities", "8");
    ASSERT_EQ(BotLibInitialize(), BOTLIB_ERR_NONE);
    // A valid number passes the range check and gets as far as the missing map, which gives a
    // different error.
    EXPECT_EQ(BotUpdateEntity(7, nullptr), BOTLIB_ERR_NOAAS);
    EXPECT_EQ(BotUpdateEntity(8, nullptr), BOTLIB_ERR_BADENTITY);
    EXPECT_EQ(BotUpdateEntity(-1, nullptr), BOTLIB_ERR_BADENTITY);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("BotUpdateEntity: invalid entity number -1, [0, 7]"));
    EXPECT_STREQ(BotLibGetVariable("nothing"), "");
    // Finds a variable that the library declared itself, and under a name in other case.
    EXPECT_STREQ(BotLibGetVariable("MAXCLIENTS"), "64");

    EXPECT_EQ(BotLibTeardown(), BOTLIB_ERR_NONE);
    // The second teardown finds nothing set up. The first has also freed the variables, so the 8
    // set above reads as empty text.
    EXPECT_EQ(BotLibTeardown(), BOTLIB_ERR_NOTSETUP);
    EXPECT_STREQ(BotLibGetVariable("maxentities"), "");
}

TEST(Library, RequestsAreServedOnceAndTheWorldCompletes) {
    TestWorld world{Test_MazeScene(1, 1)};
    BotLibSetVariable("bot_developer", "1");
    ASSERT_TRUE(world.StartLibrary());
    EXPECT_TRUE(AAS_WorldLoaded());
    EXPECT_THAT(Test_TakeOutput(), AllOf(HasSubstr("loaded maps/test.aas"), HasSubstr("AAS initialized.")));

    // The two variables act as requests: the next frame serves them and sets them back to 0, so
    // that later frames do not repeat the work.
    BotLibSetVariable("showmemoryusage", "1");
    BotLibSetVariable("saveroutingcache", "1");
    BotStartFrame(AAS_WorldTime() + 0.1f);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("hunk blocks"));
    EXPECT_STREQ(BotLibGetVariable("showmemoryusage"), "0");
    EXPECT_STREQ(BotLibGetVariable("saveroutingcache"), "0");
    EXPECT_TRUE(std::filesystem::exists(world.core.GamePath() / "maps/test.rcd"));
}

// These counters live outside the test because the services are plain function pointers, whose
// lambdas cannot capture.
int linesTaken = 0;
int linesPlaced = 0;
int linesFreed = 0;

// Deliberate, see docs/choices.md: debug lines are given back.
TEST(LibraryDebugLines, AThousandAndTwentyFourAreShownUntilTheWorldShutsDown) {
    const TestCore core;
    bot_services.debugLineAlloc = [] { return ++linesTaken; };
    bot_services.debugLinePlace = [](int, vector3_t, vector3_t, int) { ++linesPlaced; };
    bot_services.debugLineFree = [](int) { ++linesFreed; };

    // Six requests more than there are lines. The surplus is dropped without allocating or placing
    // anything, so both counts stop at 1024.
    for (int i = 0; i < 1030; ++i) AAS_DrawDebugLine({}, {1, 0, 0}, DEBUG_COLOR_PATH);
    EXPECT_EQ(std::tuple(linesTaken, linesPlaced, linesFreed), std::tuple(1024, 1024, 0));
    AAS_WorldShutdown();
    // Shutdown has given back the 1024 lines, so drawing must allocate a new one and not reuse an
    // old handle.
    AAS_DrawDebugLine({}, {1, 0, 0}, DEBUG_COLOR_PATH);
    EXPECT_EQ(std::tuple(linesTaken, linesPlaced, linesFreed), std::tuple(1025, 1025, 1024));
    // Frees the remaining line while the counting services are still in place, since its handle
    // came from them.
    AAS_FreeDebugLines();
    bot_services = BotLib_CoreServices();
}

int zoneFrees = 0;

TEST(LibraryMemory, ZoneBlocksGoBackAndHunkBlocksWaitForTeardown) {
    const TestCore core;
    // Counts the call and passes it on, so the memory really goes back to the zone.
    bot_services.zoneFree = [](void* block) {
        ++zoneFrees;
        Z_Free(block);
    };

    auto* zone = static_cast<uint8_t*>(BotMemAllocCleared(100));
    auto* hunk = static_cast<uint8_t*>(BotMemAllocHunkCleared(100));
    ASSERT_TRUE(zone && hunk);
    EXPECT_EQ(std::count(zone, zone + 100, 0) + std::count(hunk, hunk + 100, 0), 200);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(zone) % 8, 0);
    // Nothing can be added to this size without wrapping round to a small one, so the request must
    // fail instead of returning a short block.
    EXPECT_EQ(BotMemAlloc(SIZE_MAX), nullptr);

    // Freeing a hunk block on its own does nothing. The write to its last byte below relies on the
    // block still being there.
    BotMemFree(hunk);
    EXPECT_EQ(zoneFrees, 0);
    hunk[99] = 1;
    BotMemFree(zone);
    BotMemFree(nullptr);
    EXPECT_EQ(zoneFrees, 1);
    // Now the hunk block goes back through the same service, which raises the count to 2.
    BotMemFreeHunk();
    EXPECT_EQ(zoneFrees, 2);
    bot_services = BotLib_CoreServices();
}

TEST(LibraryVariables, ReadingDoesNotMakeThemButDeclaringDoes) {
    EXPECT_STREQ(BotLibVarText("fresh"), "");
    // The first declaration fixes the value and later ones only read it, so the default of 9 below
    // is ignored. Names match without regard to case.
    EXPECT_STREQ(BotLibVarDeclareString("Fresh", "4.5"), "4.5");
    EXPECT_EQ(BotLibVarValueOf("FRESH"), 4.5f);
    EXPECT_EQ(BotLibVarDeclareValue("fresh", "9"), 4.5f);

    // Declaring returns the stored variable itself, so its flag can be cleared here to see the
    // assignment set it again.
    BotLibVarDeclare("fresh", "").modified = false;
    BotLibVarAssign("fresh", "2");
    const botlib_variable_t& variable = BotLibVarDeclare("fresh", "");
    EXPECT_EQ(std::tuple(variable.text, variable.value, variable.modified), std::tuple("2", 2.0f, true));
    BotLibVarFreeAll();
    EXPECT_STREQ(BotLibVarText("fresh"), "");
}

TEST(LibraryChecksum, IsTheCcittCrc) {
    // 0x29b1 is the usual check value of the CRC with polynomial 0x1021 and start value 0xffff. An
    // empty block leaves the start value as it is.
    EXPECT_EQ(Crc16_Block(Bytes_OfText("123456789")), 0x29b1);
    EXPECT_EQ(Crc16_Block({}), 0xffff);
}

}  // namespace
