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

}  // namespace
