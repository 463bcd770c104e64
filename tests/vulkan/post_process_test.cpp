// What becomes of an off-screen scene: bloom, the last pass, and the screen map.
#include <set>

#include "renderer/scene/front_end.h"
#include "test_card.h"

namespace {

// Draws into the off-screen image and checks the passes that follow: bloom, the final colour pass
// and the screen map. Paint fills the view with one flat colour, so an expected pixel can be
// worked out by hand from the settings. The tests read single pixels or, for dithering, the whole
// frame.
constexpr rgb_t BLACK = {0, 0, 0};

void Paint(TestRenderer& r, rgb_t color) {
    AddPolygon(r, {.shader = "paint", .color = Opaque(color)});
}

// A colour passes whole once its brightest channel exceeds the threshold: 160 becomes 160 + 4 *
// 0.1 * 160 = 224, and 80, itself below 153, becomes 112.
TEST(Bloom, AddsFourLevelsOfWhatIsBrightInTheScene) {
    TestRenderer r{"+set r_fbo 1 +set r_bloom 1 +set r_bloom_intensity 0.1 +set r_ext_multisample 4"};
    AddPaint(r);
    r.AddImage("bright", Opaque({160, 80, 0}));
    r.Start();

    // The threshold is 0.6, or 153.
    EXPECT_COLOR(r.DrawScene([&] { Paint(r, {160, 80, 0}); }).Center(), (rgb_t{224, 112, 0}), 1);
    EXPECT_EQ(r.DrawScene([&] { Paint(r, {150, 150, 150}); }).Center(), (rgb_t{150, 150, 150}));

    const auto picture = [&] {
        r->RE_SetDrawColor(nullptr);
        r->RE_DrawStretchPic(0, 0, 20, 20, 0, 0, 1, 1, r->RE_RegisterShaderNoMip("bright"));
    };
    // Bright enough to bloom, but drawn with no scene, so it stays as it is.
    EXPECT_EQ(r.Draw(picture).At(10, 10), (rgb_t{160, 80, 0}));

    // The spot covers pixels 64 to 95. The picture comes after the scene, so it must neither glow
    // nor be brightened.
    const testFrame_t spot = r.Draw([&] {
        Paint(r, BLACK);
        AddPolygon(r, {"paint", 50, 0.4f, 0.4f, 0.6f, 0.6f});
        r->R_RenderScene(r.Scene());
        picture();
    });
    EXPECT_EQ(spot.At(10, 10), (rgb_t{160, 80, 0}));
    EXPECT_EQ(spot.At(22, 10), BLACK);
    EXPECT_GT(spot.At(60, 80).r, spot.At(50, 80).r);
    EXPECT_GT(spot.At(50, 80).r, 0);
    // Pixel 60 mirrors to 159 - 60 = 99.
    for (const rgb_t mirrored : {spot.At(99, 80), spot.At(80, 60), spot.At(80, 99)})
        EXPECT_COLOR(mirrored, spot.At(60, 80), 1);
}

// With supersampling, what is read back has been through the pass that the window gets.
TEST(LastPass, AppliesGreyscaleGammaAndOverbright) {
    TestRenderer r{"+set r_fbo 1 +set r_ext_supersample 1 +set r_overBrightBits 1"};
    AddPaint(r);
    r.Start();

    // Overbright doubles the colour, so 100 gives 200. A greyscale of -1 moves away from the
    // luminance instead of towards it: 40 gives 2 * (2 * 40 - 50.6) = 59, while red is clipped at
    // 255 and blue at 0.
    const struct {
        const char *gamma, *greyscale;
        rgb_t expected;
    } cases[] = {
        {"1", "0", {200, 80, 20}},
        {"2", "0", {255, 202, 101}},  // 2 * 255 * sqrt(c / 255)
        {"1", "1", {101, 101, 101}},  // the luminance is 50.6
        {"1", "-1", {255, 59, 0}},
    };
    for (const auto& [gamma, greyscale, expected] : cases) {
        Cvar_Set("r_gamma", gamma);
        Cvar_Set("r_greyscale", greyscale);
        EXPECT_COLOR(r.DrawScene([&] { Paint(r, {100, 40, 10}); }).Center(), expected, 1);
    }
}

TEST(LastPass, DitherKeepsTheMeanWithinOneStep) {
    TestRenderer r{"+set r_fbo 1 +set r_ext_supersample 1 +set r_dither 1 +set r_greyscale 1"};
    AddPaint(r);
    r.Start();
    const testFrame_t frame = r.DrawScene([&] { Paint(r, {100, 0, 0}); });

    std::set<int> values;
    double sum = 0;
    for (const rgb_t& pixel : frame.pixels) {
        values.insert(pixel.r);
        sum += pixel.r;
    }
    // The luminance is 0.2126 * 100 = 21.26, so about a quarter of the pixels must be 22 and the
    // rest 21.
    EXPECT_EQ(values, (std::set{21, 22}));
    EXPECT_NEAR(sum / static_cast<double>(frame.pixels.size()), 21.26, 1.0 / 64);
}

TEST(ScreenMap, ShowsTheSceneOfTheSameFrame) {
    TestRenderer r{"+set r_fbo 1 +set r_bloom 1"};
    r.core.AddFile("scripts/extended.shaderx", "monitor { { screenMap blue } }");
    StartCard(r);
    const testFrame_t frame = r.DrawScene([&] {
        AddPolygon(r, {"monitor", 20, 0.5f, 0.5f, 1, 1});
        frontEnd.needsScreenMap = true;  // as a model with that shader would ask
    });

    // The monitor shows the scene at half size: pixel 90 is 10 into it and shows pixel 20, which
    // is red. Pixel 150 shows 140, where the monitor itself stands, and that place is black in the
    // map.
    EXPECT_EQ(frame.At(10, 10), CARD_RED);
    EXPECT_EQ(frame.At(90, 90), CARD_RED);
    EXPECT_EQ(frame.At(150, 90), CARD_GREEN);
    EXPECT_EQ(frame.At(90, 150), CARD_GREEN);
    EXPECT_EQ(frame.At(150, 150), BLACK);
}

}  // namespace
