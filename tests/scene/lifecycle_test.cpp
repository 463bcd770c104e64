// Starting and stopping the renderer, and the frames and captures that it drops.
#include <gmock/gmock.h>

#include "base/text.h"
#include "renderer_fixture/vulkan_spy.h"
#include "scene/test_rooms.h"

using testing::HasSubstr;
using testing::Not;

namespace {

std::string calls;

TEST(Lifecycle, AnotherVersionIsRefused) {
    const TestRenderer r;
    EXPECT_EQ(R_InitRefApi(7, r.imports), nullptr);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("Mismatched REF_API_VERSION: expected 8, got 7\n"));
}

TEST(Lifecycle, EachShutdownTakesDownWhatItMust) {
    TestRenderer r;
    r.imports.GLW_StartVulkan = [](video_config_t& config) { calls += "open ", GLW_StartVulkan(config); };
    r.imports.GLW_ShutdownVulkan = [](bool unload) {
        calls += unload ? "unload " : "close ", GLW_ShutdownVulkan(unload);
    };
    const auto restart = [&](refShutdownCode_t code) {
        calls.clear();
        Test_TakeOutput();
        r.Start(code);
        return calls + (Test_TakeOutput().find("physical device") != std::string::npos ? "device" : "");
    };

    EXPECT_EQ(restart(SHUTDOWN_KEEP_ALL), "open device");
    EXPECT_EQ(restart(SHUTDOWN_KEEP_ALL), "");
    test_clock = 48 * 60 * 60 * 1000 + 1;
    EXPECT_EQ(restart(SHUTDOWN_KEEP_ALL), "device");
    EXPECT_EQ(restart(SHUTDOWN_DESTROY_WINDOW), "close open device");
    Cvar_Set("r_device", "0");
    EXPECT_EQ(restart(SHUTDOWN_KEEP_WINDOW), "unload open device");
    EXPECT_THAT(Test_Run("vkinfo"), HasSubstr("pipeline handles: "));

    r->RE_Shutdown(SHUTDOWN_KEEP_ALL);
    Hunk_Clear();
    EXPECT_TRUE(r.DrawScene([&] { r->RE_AddRefEntityToScene({}, false); }).pixels.empty());
    EXPECT_THAT(Test_Run("gfxinfo"), Not(HasSubstr("VK_VENDOR")));
}

TEST(Lifecycle, TheRenderSizeMayDifferFromTheWindows) {
    TestRenderer r{
        "+set r_fbo 1 +set r_renderScale 1 +set r_renderWidth 50 +set r_renderHeight 80 +set r_ext_supersample 1"};
    r.imports.CL_SetScaling = [](float factor, int width, int height) {
        calls = Str_Format("%g %i %i", factor, width, height);
    };
    r.Start();
    EXPECT_EQ(calls, "2 96 80");
    EXPECT_THAT(Test_Run("gfxinfo"), HasSubstr("RENDER: 192 x 160, MODE: 0, 160 x 160 windowed hz:"));
    EXPECT_EQ(Test_ErrorOf([&] { r->RE_BeginFrame(STEREO_LEFT); }),
              "RE_BeginFrame: Stereo is disabled, but stereoFrame was 1");
}

TEST(Lifecycle, AVideoRequestEndsWithItsFrame) {
    TestRenderer r;
    r.Start();
    EXPECT_FALSE(r.Draw([&] { r->RE_DropFrameCommands(); }).pixels.empty());

    test_vulkan.minimized = true;
    EXPECT_TRUE(r.DrawScene().pixels.empty());
    EXPECT_THAT(Test_Run("screenshot"), HasSubstr("WARNING: unable to take screenshot when minimized"));
    test_vulkan.minimized = false;

    // Its buffers are gone by the next frame that is drawn.
    Cvar_Set("r_skipBackEnd", "1");
    EXPECT_TRUE(r.DrawScene().pixels.empty());
    Cvar_Set("r_skipBackEnd", "0");
    r.Show([] {});
}

// Deliberate, see docs/choices.md: ".." refused, no level shot without a world, "Wrote" only on success.
TEST(Lifecycle, ScreenshotsAreNamedAndReportedTruthfully) {
    TestRenderer r;
    r.imports.Com_LocalTime = [](localTime_t* now) { return *now = {5, 4, 3, 2, 0, 121}, 0; };
    r.imports.Sys_SetClipboardBitmap = [](std::span<const uint8_t> bitmap) {
        calls = Str_Format("%i %zu", bitmap[0], bitmap.size());
    };
    r.Start();
    const auto shoot = [&](const char* commands) {
        Test_Run(commands);
        r.Show([] {});
        return Test_TakeOutput();
    };

    EXPECT_EQ(shoot("screenshot silent; screenshot ignored"), "");
    EXPECT_EQ(shoot("screenshot; SCREENSHOTBMP mine"),
              "Wrote screenshots/shot-20210102-030405-1.tga\nWrote screenshots/mine.bmp\n");
    EXPECT_EQ(shoot("screenshotBMP clipboard; screenshot levelshot; screenshotJPEG fails"), "");
    EXPECT_EQ(calls, Str_Format("40 %i", 40 + 3 * TEST_SIDE * TEST_SIDE));

    EXPECT_THAT(shoot("screenshot ../../escaped"), Not(HasSubstr("Wrote")));
    EXPECT_FALSE(std::filesystem::exists(r.core.RootPath() / "escaped.tga"));

    // Asked for while the next level loads, it shows the first frame drawn after it; a level shot needs its level.
    r->RE_Shutdown(SHUTDOWN_KEEP_ALL);
    Hunk_Clear();
    Test_Run("screenshotBMP later; screenshot levelshot");
    r.Start(SHUTDOWN_KEEP_ALL);
    EXPECT_EQ(shoot(""), "Wrote screenshots/later.bmp\n");
    Test_Run("screenshot gone");
    r.Start(SHUTDOWN_DESTROY_WINDOW);
    EXPECT_EQ(shoot(""), "");
}

// Each thumbnail pixel whose source pixels are all of one colour, as {thumbnail, frame}; rows from the top.
std::vector<std::pair<rgb_t, rgb_t>> FlatLevelShotPixels(const std::vector<uint8_t>& tga, const testFrame_t& frame) {
    constexpr int SIDE = 128, HEADER = 18;
    std::vector<std::pair<rgb_t, rgb_t>> pixels;
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            const auto column = [&](int k) { return frame.width * (4 * x + k) / (4 * SIDE); };
            const auto row = [&](int k) {
                return frame.height - 1 - frame.height * (3 * (SIDE - 1 - y) + k) / (3 * SIDE);
            };
            bool flat = true;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 4; ++i) flat &= frame.At(column(i), row(j)) == frame.At(column(0), row(0));
            if (!flat) continue;

            const size_t at = HEADER + 3 * ((SIDE - 1 - y) * SIDE + x);
            pixels.push_back({{tga.at(at + 2), tga.at(at + 1), tga.at(at)}, frame.At(column(0), row(0))});
        }
    }
    return pixels;
}

// It is of the last frame shown and is written at once, so that a change of level straight after it keeps it.
// Deliberate, see docs/choices.md: a level shot is read at once where the frame shown can be read.
TEST(Lifecycle, ALevelShotIsTakenAtOnceOfTheFrameShown) {
    const testEye_t eye = {{-100, -50, 100}, {20, 30, 0}};
    for (const char* offscreen : {"", "+set r_ext_supersample 1", "+set r_bloom 1"}) {
        TestRenderer r{Str_Format("+set r_fbo 1 %s", offscreen)};
        Test_Enter(r, Test_Rooms());
        const testFrame_t frame = Test_Look(r, eye);
        Test_TakeOutput();
        EXPECT_EQ(Test_Run("screenshot levelshot"), "Wrote levelshots/test.tga\n") << offscreen;
        r.Start();

        const std::vector tga = Test_ReadFile(r.core.GamePath() / "levelshots/test.tga");
        ASSERT_EQ(tga.size(), 18 + 128 * 128 * 3) << offscreen;
        const auto pixels = FlatLevelShotPixels(tga, frame);
        EXPECT_GT(pixels.size(), 8000) << offscreen;
        for (const auto& [shot, shown] : pixels) ASSERT_EQ(shot, shown) << offscreen;
    }

    // The window's own images cannot be read once shown, so the next frame is taken.
    TestRenderer r;
    Test_Enter(r, Test_Rooms());
    Test_Look(r, eye);
    Test_TakeOutput();
    EXPECT_EQ(Test_Run("screenshot levelshot"), "");
    const testFrame_t frame = Test_Look(r, eye);
    EXPECT_EQ(Test_TakeOutput(), "Wrote levelshots/test.tga\n");
    const auto pixels = FlatLevelShotPixels(Test_ReadFile(r.core.GamePath() / "levelshots/test.tga"), frame);
    EXPECT_GT(pixels.size(), 8000);
    for (const auto& [shot, shown] : pixels) ASSERT_EQ(shot, shown);
}

}  // namespace
