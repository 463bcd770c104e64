// What really reaches the screen, and a window that really changes its size.
#include <SDL.h>

#include <cstdlib>

#include "base/text.h"
#include "platform/linux/linux_host.h"
#include "swapchain_faults.h"
#include "test_card.h"

namespace {

// Checks the pixels that the desktop shows instead of those the renderer reads back. Photograph
// draws some frames, has an outside program copy the window's rectangle from the root window and
// returns the copy as a test frame. This covers the scaling, the bars and the gamma of the last
// step, and windows whose size changes while the renderer runs.
constexpr rgb_t BLACK = {0, 0, 0};

// Presenting runs behind the frames, but by no more of them than the swapchain has images.
testFrame_t Photograph(TestRenderer& r) {
    for (int frame = 0; frame < 6; ++frame) DrawCard(r);

    testFrame_t photo;
    int x, y;
    SDL_GetWindowPosition(GLW_Window(), &x, &y);
    SDL_GetWindowSize(GLW_Window(), &photo.width, &photo.height);
    const std::string path = r.core.RootPath() / "screen.rgb";
    // Raw rgb at depth 8 has no header, just three bytes per pixel, so the width and height must
    // come from the window.
    const std::string command = Str_Format("import -silent -window root -crop %ix%i+%i+%i -depth 8 rgb:%s", photo.width,
                                           photo.height, x, y, path.c_str());
    EXPECT_EQ(std::system(command.c_str()), 0);

    const std::vector<uint8_t> bytes = Test_ReadFile(path);
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) photo.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    return photo;
}

TEST(Window, ShowsAScaledPictureBetweenBlackBarsWithItsGamma) {
    TestRenderer r{"+set r_fbo 1 +set r_renderScale 2 +set r_renderWidth 100 +set r_renderHeight 200 +set r_gamma 2"};
    StartCard(r);
    const testFrame_t photo = Photograph(r);

    constexpr int BRIGHTENED = 186;  // 255 * sqrt(136 / 255)
    // A 100 by 200 picture fits a window of 160 at a scale of 0.8, as 80 by 160, leaving bars of
    // 40 on both sides: columns 40 to 119 show the picture.
    EXPECT_EQ(photo.At(39, 0), BLACK);
    EXPECT_COLOR(photo.At(40, 0), (rgb_t{BRIGHTENED, 0, 0}), 1);
    EXPECT_COLOR(photo.At(119, 159), (rgb_t{0, 0, BRIGHTENED}), 1);
    EXPECT_EQ(photo.At(120, 159), BLACK);
}

TEST(Window, KeepsDrawingWhenItsSizeChanges) {
    for (const bool offscreen : {false, true}) {
        TestRenderer r{offscreen ? "+set r_fbo 1" : ""};
        InjectSwapchainFaults();
        StartCard(r);

        for (const int side : {100, 240, TEST_SIDE}) {
            SCOPED_TRACE(testing::Message() << "off screen " << offscreen << ", side " << side);
            SDL_SetWindowSize(GLW_Window(), side, side);
            presentFaults = {VK_ERROR_OUT_OF_DATE_KHR};  // the software driver does not notice by itself
            const testFrame_t photo = Photograph(r);
            // The off-screen picture is scaled to the window, so the card is whole at each size.
            // Drawn directly, it is whole only at the original size, and otherwise just its corner
            // is checked.
            if (offscreen || side == TEST_SIDE) ExpectCard(photo);
            EXPECT_EQ(photo.At(0, 0), CARD_RED);
        }
    }
}

}  // namespace
