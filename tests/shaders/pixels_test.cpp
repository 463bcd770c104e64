/*
 * Draws small test shaders and compares the pixels with values worked out on the CPU or by hand.
 * The first test turns lists of testStage_t into scripts with ScriptOf, draws one tile per shader,
 * and gives the same lists to BlendOnCPU for the expected colours, once with merging on and once
 * with it off. The second keeps one renderer for alpha tests, lightmaps, dynamic light and debug
 * lines, so its changes to cvars, clock and map carry over from one check to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/text.h"
#include "renderer/shaders/registry.h"
#include "renderer_fixture/test_renderer.h"
#include "renderer_fixture/test_walls.h"

namespace {

using color_t = std::array<float, 4>;

// Stage i uses texture i, both in the script (t0 to t2) and in BlendOnCPU, so a shader here can
// have at most three stages.
constexpr rgba_t TEXTURES[] = {{200, 90, 140, 150}, {60, 220, 100, 70}, {180, 160, 30, 210}};

struct testStage_t {
    std::string source, destination;  // the blend factors, without "GL_"
    color_t tint = {1, 1, 1, 1};
};

// The prefix is peeled off by recursion, so ONE_MINUS_SRC_ALPHA with a source alpha of 0.6 gives
// 0.4. Names not listed reach the last comparison and count as ZERO, so a new factor needs its own
// line.
float Factor(std::string_view name, const color_t& source, const color_t& destination, int channel) {
    if (name.starts_with("ONE_MINUS_")) return 1 - Factor(name.substr(10), source, destination, channel);
    if (name == "SRC_ALPHA") return source[3];
    if (name == "SRC_COLOR") return source[channel];
    return name == "DST_COLOR" ? destination[channel] : name == "ONE";
}

// Applies the stages in order, each reading the colour left by the one before. With plain tints,
// ONE ZERO and then DST_COLOR ZERO turn red into 200/255 * 60/255 = 0.1845, returned as 47
// whatever the background was.
rgb_t BlendOnCPU(std::span<const testStage_t> stages, rgb_t background) {
    color_t pixel = {background.r / 255.0f, background.g / 255.0f, background.b / 255.0f};
    for (size_t i = 0; i < stages.size(); ++i) {
        const auto [r, g, b, a] = TEXTURES[i];
        const color_t& tint = stages[i].tint;
        const color_t source = {r * tint[0] / 255, g * tint[1] / 255, b * tint[2] / 255, a * tint[3] / 255};
        for (int c = 0; c < 3; ++c) {
            // The clamp comes after each stage, as in a normalised colour buffer, so an
            // overflowing sum does not reach the next blend. Writing in place works because a
            // factor reads the destination in its own channel alone.
            pixel[c] = std::min(1.0f, source[c] * Factor(stages[i].source, source, pixel, c) +
                                          pixel[c] * Factor(stages[i].destination, source, pixel, c));
        }
    }
    return {int(pixel[0] * 255 + 0.5f), int(pixel[1] * 255 + 0.5f), int(pixel[2] * 255 + 0.5f)};
}

std::string ScriptOf(size_t number, std::span<const testStage_t> stages) {
    std::string script = Str_Format("s%zu {\n", number);
    for (int i = 0; const auto& [source, destination, tint] : stages) {
        script += Str_Format("{ map t%i\nblendFunc GL_%s GL_%s\n", i++, source.c_str(), destination.c_str());
        // Red alone decides here, so a tint with a red of 1 must be white throughout, or the
        // script would lose parts that BlendOnCPU still applies.
        script += tint[0] == 1 ? "rgbGen identity }\n"
                               : Str_Format("rgbGen const ( %f %f %f )\nalphaGen const %f }\n", tint[0], tint[1],
                                            tint[2], tint[3]);
    }
    return script + "}\n";
}

// Every pair of blends that merges: plain, with one tint for all and with a tint each, as two stages and as three.
std::vector<std::vector<testStage_t>> MergingShaders() {
    const testStage_t replace = {"ONE", "ZERO"}, filter = {"DST_COLOR", "ZERO"}, swapped = {"ZERO", "SRC_COLOR"};
    const testStage_t add = {"ONE", "ONE"}, byAlpha = {"SRC_ALPHA", "ONE"}, byInverse = {"ONE_MINUS_SRC_ALPHA", "ONE"};
    const std::pair<testStage_t, testStage_t> pairs[] = {
        {replace, swapped},
        {replace, filter},
        {filter, filter},
        {swapped, filter},
        {filter, swapped},
        {swapped, swapped},
        {replace, add},
        {add, add},
        {byAlpha, byAlpha},
        {byInverse, byInverse},
        {replace, {"SRC_ALPHA", "ONE_MINUS_SRC_ALPHA"}},
        {replace, {"ONE_MINUS_SRC_ALPHA", "SRC_ALPHA"}},
        {replace, {"DST_COLOR", "SRC_ALPHA"}},
    };
    constexpr color_t PLAIN = {1, 1, 1, 1}, WARM = {0.8f, 0.6f, 0.4f, 0.6f}, COOL = {0.4f, 0.2f, 0.8f, 0.8f};

    std::vector<std::vector<testStage_t>> shaders;
    // 13 pairs times four tint sets, as three stages and as two, make 104 shaders. The third stage
    // repeats the blend of the second.
    for (const auto& [base, next] : pairs) {
        for (const auto& tints :
             {std::array{PLAIN, PLAIN, PLAIN}, {WARM, WARM, WARM}, {WARM, COOL, WARM}, {WARM, WARM, COOL}}) {
            std::vector<testStage_t> stages = {base, next, next};
            for (size_t i = 0; i < stages.size(); ++i) stages[i].tint = tints[i];
            shaders.push_back(stages);
            shaders.push_back({stages[0], stages[1]});
        }
    }
    return shaders;
}

TEST(Pixels, MergedStagesGiveWhatTheirSeparatePassesDo) {
    constexpr int COLUMNS = 16;
    constexpr int TILE = TEST_SIDE / COLUMNS;
    constexpr rgb_t BACKGROUND = {70, 110, 40};

    TestRenderer test;
    const std::vector<std::vector<testStage_t>> shaders = MergingShaders();
    std::string scripts = "background { sort 2.5\n{ map background } }\n";
    for (size_t i = 0; i < shaders.size(); ++i) scripts += ScriptOf(i, shaders[i]);
    test.AddShaders(scripts);
    test.AddImage("background", {BACKGROUND.r, BACKGROUND.g, BACKGROUND.b, 255});
    for (int i = 0; i < 3; ++i) test.AddImage(Str_Format("t%i", i), TEXTURES[i]);

    for (const bool merges : {true, false}) {
        // Set before Start so that this pass builds its shaders under it. The isMultiLayer check
        // below shows that it took effect, which equal colours alone could not.
        Cvar_SetInteger("r_ext_multitexture", merges);
        test.Start();
        const testFrame_t frame = test.Draw([&] {
            const auto draw = [&](size_t x, size_t y, float side, const std::string& name) {
                test->RE_DrawStretchPic(x * side, y * side, side, side, 0, 0, 1, 1, RE_RegisterShader(name.c_str()));
            };
            draw(0, 0, TEST_SIDE, "background");
            for (size_t i = 0; i < shaders.size(); ++i) draw(i % COLUMNS, i / COLUMNS, TILE, Str_Format("s%zu", i));
        });

        for (int i = 0; i < std::ssize(shaders); ++i) {
            SCOPED_TRACE(ScriptOf(i, shaders[i]));
            // Reads the middle of a tile: shader 17 is in column 1, row 1, so one and a half tiles
            // from both edges.
            const rgb_t drawn = frame.At(i % COLUMNS * TILE + TILE / 2, i / COLUMNS * TILE + TILE / 2);
            EXPECT_LE(Test_Distance(drawn, BlendOnCPU(shaders[i], BACKGROUND)), 2) << drawn << " merging: " << merges;
            EXPECT_EQ(R_FindLoadedShader(Str_FormatTemp("s%i", i))->isMultiLayer, merges);
        }
    }
}

// One window for them all.
TEST(Pixels, StagesShowWhatTheirScriptsSay) {
    TestRenderer test{"+set r_dlightMode 0 +set r_dlightScale 1"};
    // The alphas lie on both sides of the limits: 0 and 1 for GT0, 127 and 128 for LT128 and
    // GE128.
    for (const int alpha : {0, 1, 127, 128}) test.AddImage(Str_Format("alpha%i", alpha), {0, 255, 0, uint8_t(alpha)});
    test.AddImage("red", {80, 0, 0, 255});
    test.AddImage("blue", {0, 0, 80, 255});
    test.AddImage("halves", 2, 1, [](int x, int) { return rgba_t{0, uint8_t(x ? 100 : 20), 0, 255}; });
    test.AddShaders(
        "wall { { map red } }\n"
        "GT0 { { animMap 1 alpha0 alpha1 alpha127 alpha128\nalphaFunc GT0 } }\n"
        "LT128 { { animMap 1 alpha0 alpha1 alpha127 alpha128\nalphaFunc LT128 } }\n"
        "GE128 { { animMap 1 alpha0 alpha1 alpha127 alpha128\nalphaFunc GE128 } }\n"
        // The second layers of the two merged stages have one colour, but only the later one has an array for it.
        "shared { { map red\nrgbGen const ( 0.5 0.5 0.5 ) } { map blue\nblendFunc add\nrgbGen const ( 0.5 0.5 0.5 ) }\n"
        "  { map red\nblendFunc add\ndepthFunc equal\nrgbGen identity }\n"
        "  { map blue\nblendFunc add\ndepthFunc equal\nrgbGen const ( 0.5 0.5 0.5 ) } }\n"
        // The middle stage has no coordinates of its own for the last to share.
        "moved { { map red } { map blue\nblendFunc add\ndepthFunc equal\ntcGen environment }\n"
        "  { clampMap halves\nblendFunc add\ntcMod transform 0 0 0 0 1 0\n} }\n");
    test.Start();

    const auto centerOf = [&](const char* shader) {
        return test.DrawScene([&] { test->RE_AddPolyToScene(RE_RegisterShader(shader), 4, Test_WallPolygon({})); })
            .Center();
    };
    // Red is 80 * 0.5 + 80 = 120, blue is 80 * 0.5 twice.
    EXPECT_LE(Test_Distance(centerOf("shared"), {120, 0, 80}), 1);
    // The transform sends all coordinates to s = 1, t = 0, where clamping picks the right-hand
    // texel of halves, hence a green of 100 and not 20 or a mix.
    EXPECT_LE(Test_Distance(centerOf("moved"), {80, 100, 80}), 1);

    const std::pair<const char*, std::array<bool, 4>> ALPHA_TESTS[] = {{"GT0", {false, true, true, true}},
                                                                       {"LT128", {true, true, true, false}},
                                                                       {"GE128", {false, false, false, true}}};
    for (const auto& [shader, passes] : ALPHA_TESTS) {
        for (int frame = 0; frame < 4; ++frame) {
            // At one image per second, 4.5 s shows image 4 % 4 = 0 and 7.5 s shows image 3. The
            // half second keeps the clock away from a change of image.
            test_clock = (4 + frame) * 1000 + 500;
            EXPECT_EQ(centerOf(shader), (passes[frame] ? rgb_t{0, 255, 0} : TEST_BACKGROUND)) << shader << frame;
        }
    }

    test.LoadMap(Test_WallMap({{.shader = "wall"}, {.shader = "halves", .distance = 90, .bottom = 0.2f, .lightmap = 0}},
                              [](mapLumps_t& lumps) { lumps.lightmaps.assign(LIGHTMAP_BYTES, 60); }));
    // Shows the lightmap alone, so the 60 that fills the lump comes back. It must be off again
    // before the light check, which expects the wall's own red of 80.
    Cvar_Set("r_lightmap", "1");
    EXPECT_EQ(test.DrawScene().At(5, 5), (rgb_t{60, 60, 60}));
    Cvar_Set("r_lightmap", "0");

    // The projected light doubles what lies under the middle of its spot, and leaves the rest.
    const testFrame_t lit = test.DrawScene([&] { test->RE_AddDlightToScene({95, 0, 0}, 210, {1, 1, 1}); });
    EXPECT_LE(Test_Distance(lit.Center(), {160, 0, 0}), 1) << lit.Center();
    EXPECT_LE(Test_Distance(lit.At(1, TEST_SIDE / 2), {80, 0, 0}), 1);

    // The normals' lines need two vertexes for each of a full batch.
    Cvar_Set("r_shownormals", "1");
    Cvar_Set("r_showtris", "1");
    const testFrame_t outlined = test.DrawScene([&] {
        // 249 quads have 996 vertexes, so their normals need 1992.
        for (int i = 0; i < 249; ++i)
            test->RE_AddPolyToScene(RE_RegisterShader("moved"), 4, Test_WallPolygon({.distance = 50, .right = 0.5f}));
    });
    EXPECT_GE(std::ranges::count(outlined.pixels, rgb_t{255, 255, 255}), TEST_SIDE);
}

}  // namespace
