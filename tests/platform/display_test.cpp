/*
 * Checks the arithmetic behind windows, display modes and gamma ramps with plain numbers, so no
 * window or monitor is needed. Rectangles are given as left, top, width and height, and the
 * monitor used lies at negative x, which exposes code that takes the origin for a corner.
 */
#include <gmock/gmock.h>

#include <numeric>

#include "platform/shared/gamma_ramp.h"
#include "platform/shared/screen_layout.h"
#include "support/test_core.h"

namespace {

using testing::HasSubstr;

// A second monitor, to the left of the first.
constexpr screenRect_t MONITOR = {-1920, 100, 1920, 1080};

TEST(ScreenLayout, WindowsStayOnTheirMonitor) {
    EXPECT_EQ(Screen_KeepOnMonitor({-500, 200, 400, 300}, MONITOR), (screenPoint_t{-500, 200}));
    // The monitor ends at x = 0 and y = 1180, so the window moves to 0 - 400 and 1180 - 300.
    EXPECT_EQ(Screen_KeepOnMonitor({5000, 1000, 400, 300}, MONITOR), (screenPoint_t{-400, 880}));
    // Taller than the monitor, so the height cannot fit and y is left alone.
    EXPECT_EQ(Screen_KeepOnMonitor({-3000, 200, 400, 2000}, MONITOR), (screenPoint_t{-1920, 200}));
    EXPECT_EQ(Screen_KeepOnMonitor({5000, 200, 1920, 300}, MONITOR), (screenPoint_t{-1920, 200}));

    // Ten pixels off still snaps: the lower edge at 1190 is drawn to 1180. Eleven, below, does
    // not.
    EXPECT_EQ(Screen_SnapToEdges({-1910, 890, 400, 300}, MONITOR), (screenPoint_t{-1920, 880}));
    EXPECT_EQ(Screen_SnapToEdges({-1909, 89, 400, 300}, MONITOR), (screenPoint_t{-1909, 89}));

    EXPECT_EQ(Screen_VisiblePart({-100, 0, 400, 300}, MONITOR).Centre(), (screenPoint_t{-50, 200}));
    // Nothing of the window is visible here, so its own centre is used.
    EXPECT_EQ(Screen_VisiblePart({100, 0, 400, 300}, MONITOR).Centre(), (screenPoint_t{300, 150}));
}

TEST(ScreenLayout, ChoosesScaleModeAndBits) {
    EXPECT_EQ(Screen_DetectScale({0, 0, 1280, 720}, {2560, 1440}), 200);
    EXPECT_FALSE(Screen_DetectScale({0, 0, 1707, 960}, {2560, 1440}));
    EXPECT_FALSE(Screen_DetectScale(MONITOR, {1920, 1080}));

    constexpr monitorMode_t MODES[] = {
        {800, 600, 32}, {1024, 768, 8}, {1280, 600, 32}, {1280, 1024, 16}, {1024, 768, 32}};
    // The first mode in the list that is large enough wins, not the closest: entry 4 is nearer in
    // size. Entry 1 is passed over at 8 bits.
    EXPECT_EQ(Screen_FindLargerMode(MODES, 1000, 700), 3);
    EXPECT_FALSE(Screen_FindLargerMode(MODES, 1281, 700));

    EXPECT_THAT(Screen_ChooseBufferBits(16, {0, 8}), testing::FieldsAre(16, 0));
    EXPECT_THAT(Screen_ChooseBufferBits(32, {0, 8}), testing::FieldsAre(24, 8));
    EXPECT_THAT(Screen_ChooseBufferBits(16, {32, 8}), testing::FieldsAre(32, 8));
}

TEST(Gamma, RampsAreClampedAndNeverFall) {
    std::array<uint8_t, GAMMA_TABLE_SIZE> table;
    std::iota(table.begin(), table.end(), 0);
    table[201] = 3;
    gammaChannel_t channel = Gamma_BuildChannel(table);
    // The drop at 201 is lifted to the value before it; 200 becomes 200 * 257 = 0xc8c8.
    EXPECT_EQ((std::array<int, 4>{channel[0], channel[127], channel[200], channel[201]}),
              (std::array{0, 0x7f7f, 0xc8c8, 0xc8c8}));

    table.fill(255);
    channel = Gamma_BuildChannel(table);
    // In the lower half, entry i is held to (128 + i) * 256, which gives 0xfd00 for 125, and to
    // 0xfe00 at most, which is what stops 127.
    EXPECT_EQ((std::array<int, 4>{channel[0], channel[125], channel[127], channel[128]}),
              (std::array{0x8000, 0xfd00, 0xfe00, 0xffff}));
}

TEST(Gamma, SavedRampsAreJudged) {
    const TestCore core;
    std::array<uint8_t, GAMMA_TABLE_SIZE> table;
    std::iota(table.begin(), table.end(), 0);
    gammaRamp_t ramp;
    ramp.fill(Gamma_BuildChannel(table));
    EXPECT_TRUE(Gamma_CheckSavedRamp(ramp));
    EXPECT_EQ(ramp[2][200], 0xc8c8);

    ramp[0][181] = 0xff00;
    EXPECT_TRUE(Gamma_CheckSavedRamp(ramp));
    // A suspicious value in one channel replaces the whole ramp by a linear one, here 200 * 256,
    // and it still counts as usable.
    EXPECT_EQ(ramp[2][200], 0xc800);

    // One channel that falls instead of rising is enough for a refusal.
    std::ranges::reverse(ramp[1]);
    EXPECT_FALSE(Gamma_CheckSavedRamp(ramp));
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("broken gamma support"));
}

}  // namespace
