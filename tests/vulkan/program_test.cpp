// The drawing programs' pixels against closed forms.
#include <algorithm>
#include <cmath>
#include <set>

#include "test_card.h"

namespace {

// Compares what the drawing programs put on a wall with values computed here on the processor, or
// with a second shader that must look the same. The eye is at the origin and looks along x, so a
// wall's distance is its x coordinate. PointAt turns a pixel into the point of the wall it shows,
// a formula gives the colour there, and ExpectPixels compares the two over a grid of pixels. Later
// tests place polygons or textures so that a few chosen pixels settle the matter.
constexpr float WALL = 100;

// What the middle of a pixel shows of a wall.
vector3_t PointAt(int x, int y, float distance = WALL) {
    // The half moves from the pixel's corner to its centre, where the device samples.
    return Test_PointAt(distance, (static_cast<float>(x) + 0.5f) / TEST_SIDE,
                        (static_cast<float>(y) + 0.5f) / TEST_SIDE);
}

rgb_t Rounded(vector3_t color) {
    // Clips at the top only, so an expected colour must not be negative.
    const auto byte = [](float value) { return std::min(static_cast<int>(std::lround(value)), 255); };
    return {byte(color.x), byte(color.y), byte(color.z)};
}

void ExpectPixels(const testFrame_t& frame, int tolerance, const std::function<vector3_t(int x, int y)>& expected) {
    for (int y = 0; y < TEST_SIDE; y += 7) {
        for (int x = 0; x < TEST_SIDE; x += 7) {
            const rgb_t wanted = Rounded(expected(x, y));
            // Ends this helper at the first wrong pixel, which keeps the output short; the calling
            // test goes on.
            ASSERT_LE(Test_Distance(frame.At(x, y), wanted), tolerance)
                << x << ", " << y << ": " << frame.At(x, y) << " is not " << wanted;
        }
    }
}

// Unlit, these are black; the light pass shows their texture.
constexpr const char* LIT_SHADERS = R"(
    lit { { map surface
            rgbGen const ( 0 0 0 ) } }
    lit/twoSided { cull none
        { map surface
          rgbGen const ( 0 0 0 ) } })";

// The expected colour is texture * light * (1 - d² / r²) * slant, with d measured to the nearest
// point of the light's line. Opposite the first light d is 30, so the strength is 1 - 900 / 8100 =
// 0.89 and red is 200 * 0.89 = 178. The third light stands behind the wall, at x = 130, and must
// still light it because the shader culls neither side.
TEST(Programs, LightFallsOffWithDistanceAndSlant) {
    constexpr vector3_t TEXTURE = {200, 160, 120};
    constexpr vector3_t COLOR = {1, 0.5f, 0.75f};
    constexpr float RADIUS = 90;
    const struct {
        const char* shader;
        vector3_t start, end;
    } cases[] = {
        {"lit", {70, 20, -10}, {70, 20, -10}},
        {"lit", {60, 40, 30}, {80, -40, -10}},
        {"lit/twoSided", {130, 0, 0}, {130, 0, 0}},
    };

    TestRenderer r{"+set r_fbo 1 +set r_dlightScale 1"};
    r.AddShaders(LIT_SHADERS);
    r.AddImage("surface", Opaque(Rounded(TEXTURE)));
    for (const auto& light : cases) {
        SCOPED_TRACE(light.start.x);
        r.Start();
        r.LoadMap(Test_WallMap({{light.shader}}));
        const testFrame_t frame =
            r.DrawScene([&] { r->RE_AddLinearLightToScene(light.start, light.end, RADIUS, COLOR); });

        ExpectPixels(frame, 2, [&](int x, int y) {
            vector3_t toLight = light.start - PointAt(x, y);
            // Finds the nearest point by trying 200 steps along the line. The longest line here is
            // about 92 units, so the steps are less than half a unit apart. Where start and end
            // are equal, each step gives the same point.
            for (int step = 1; step <= 200; ++step) {
                const vector3_t other =
                    Vec3_MA(light.start, static_cast<float>(step) / 200, light.end - light.start) - PointAt(x, y);
                if (Vec3_Length(other) < Vec3_Length(toLight)) toLight = other;
            }
            // Beyond the radius the falloff would turn negative, hence the lower bound of 0. The
            // wall faces along x, so the x part of the unit direction is the cosine of the slant;
            // its sign is dropped for the light behind the wall.
            const float strength = std::max(0.0f, 1 - Vec3_LengthSquared(toLight) / (RADIUS * RADIUS)) *
                                   std::abs(Vec3_Normalized(toLight).x);
            return vector3_t{TEXTURE.x * COLOR.x, TEXTURE.y * COLOR.y, TEXTURE.z * COLOR.z} * strength;
        });
    }
}

// A shader of one stage fogs itself; one of two that cannot be merged gets a pass.
constexpr const char* FOG_SHADERS = R"(
    mist { surfaceparm fog
           fogparms ( 0 0 1 ) 400 }
    oneStage { { map surface } }
    twoStages { { map surface }
                { map $whiteimage
                  blendFunc GL_ZERO GL_ONE } })";

TEST(Programs, FogThickensWithTheWayThroughIt) {
    // Must agree with the depth in the fogparms of FOG_SHADERS, as FOG must with the colour there.
    constexpr float OPAQUE_DEPTH = 400;
    constexpr float FAR_WALL = 300;
    constexpr vector3_t SURFACE = {200, 100, 0};
    constexpr vector3_t FOG = {0, 0, 255};

    TestRenderer r{"+set r_fbo 1 +set r_dlightScale 1"};
    r.AddShaders(FOG_SHADERS);
    r.AddImage("surface", Opaque(Rounded(SURFACE)));
    // The first fog begins behind the eye, so the way through it counts from the eye; the second
    // begins 100 units before the wall.
    for (const float fogStart : {-50.0f, 200.0f}) {
        SCOPED_TRACE(fogStart);
        r.Start();
        r.LoadMap(Test_WallMap({{.shader = "oneStage", .distance = FAR_WALL, .right = 0.5f, .fog = 0},
                                {.shader = "twoStages", .distance = FAR_WALL, .left = 0.5f, .fog = 0}},
                               [](mapLumps_t& lumps) {
                                   lumps.fogs.push_back({"mist", 0, 0});
                               },
                               {Scene_Box({{fogStart, -500, -500}, {500, 500, 500}}, {"mist", CONTENTS_FOG})}));

        // From -50 the way is 300 and the density sqrt(300 / 400) = 0.87. From 200 it is 100 and
        // the density 0.5, which turns the surface into (100, 50, 128).
        const float density = std::sqrt((FAR_WALL - std::max(fogStart, 0.0f)) / OPAQUE_DEPTH);
        const vector3_t fogged = SURFACE * (1 - density) + FOG * density;
        // One expected colour for the whole picture, so the shader that fogs itself and the one
        // that gets a pass must agree.
        ExpectPixels(r.DrawScene(), 4, [&](int, int) { return fogged; });

        // A light close to the wall and of a wide reach doubles what the fog leaves of it.
        for (const int x : {40, 120}) {
            const testFrame_t lit = r.DrawScene([&] {
                r->RE_AddDlightToScene(PointAt(x, 80, FAR_WALL) - vector3_t{40, 0, 0}, 2000, {1, 1, 1});
            });
            EXPECT_COLOR(lit.At(x, 80), Rounded(fogged + SURFACE * (1 - density)), 6);
        }
    }
}

// A modifier, even one that changes nothing, moves the computation to the processor.
TEST(Programs, ReflectionsAreThoseThatTheProcessorComputes) {
    TestRenderer r;
    r.AddShaders(R"(
        device { { map ramp
                   tcGen environment } }
        processor { { map ramp
                      tcGen environment
                      tcMod scale 1 1
                    } })");
    // Red follows x and green follows y, so a shift of the texture coordinates in either direction
    // shows as a change of colour.
    r.AddImage("ramp", 64, 64, [](int x, int y) { return Opaque({4 * x, 4 * y, 0}); });

    std::vector<testFrame_t> frames;
    for (const char* shader : {"device", "processor"}) {
        r.Start();
        r.LoadMap(Test_WallMap({{shader, WALL, 0.1f, 0.3f, 0.8f, 0.9f}}));
        frames.push_back(r.DrawScene());
    }
    EXPECT_LE(Test_Distance(frames[0], frames[1]), 1);
    // Two blank or flat pictures would also agree, so the reflection has to vary across the wall.
    EXPECT_GT(Test_Distance(frames[0].At(20, 50), frames[0].At(120, 140)), 50);
}

TEST(Programs, CoverageSmoothsTheEdgeOfAnAlphaTestAndLeavesItInPlace) {
    TestRenderer r{"+set r_fbo 1 +set r_ext_multisample 4 +set r_ext_alpha_to_coverage 1"};
    r.AddShaders("leaf { { clampmap slope \n alphaFunc GE128 } }");
    r.AddImage("slope", 64, 64, [](int x, int y) {
        // Alpha rises by 3 per texel to the right and reaches 128 near the middle of row 80, at
        // about pixel 80. It peaks at 189 + 31 + 17 = 237, so it does not wrap.
        return rgba_t{0, 255, 0, static_cast<uint8_t>(3 * x + y / 2 + 17)};
    });
    r.Start();
    const testFrame_t frame = r.DrawScene([&] { AddPolygon(r, {"leaf"}); });

    EXPECT_EQ(frame.At(76, 80), TEST_BACKGROUND);
    EXPECT_EQ(frame.At(84, 80), (rgb_t{0, 255, 0}));
    std::set<int> greens;
    for (const rgb_t& pixel : frame.pixels) greens.insert(pixel.g);
    // A hard edge would give two values, the background's and 255; four need at least two blended
    // steps between them.
    EXPECT_GE(greens.size(), 4u);
}

TEST(Programs, ADepthFragmentStageHidesWhatLiesBehindItsOpaqueTexels) {
    TestRenderer r;
    r.core.AddFile("scripts/extended.shaderx", R"(
        veil { sort 5
               { clampmap halves
                 blendFunc blend
                 depthFragment } }
        behind { sort 9
                 { map $whiteimage
                   blendFunc add } })");
    // Alpha 200 is nearly opaque, yet must not count as opaque: only the left half may write
    // depth.
    r.AddImage("halves", 64, 64, [](int x, int) { return rgba_t{0, 0, 0, static_cast<uint8_t>(x < 32 ? 255 : 200)}; });
    r.Start();
    const testFrame_t frame = r.DrawScene([&] {
        AddPolygon(r, {"veil", 50});
        AddPolygon(r, {"behind"});
    });

    // The veil is nearer and drawn first. On the left its depth rejects the white surface behind;
    // on the right white is added to the darkened wall.
    EXPECT_EQ(frame.At(40, 80), (rgb_t{0, 0, 0}));
    EXPECT_EQ(frame.At(120, 80), (rgb_t{255, 255, 255}));
}

TEST(Programs, PolygonOffsetBringsASurfaceTowardsTheEye) {
    TestRenderer r{"+set r_offsetunits -100"};
    r.AddShaders("decal { polygonOffset \n { map $whiteimage } } plain { sort decal \n { map $whiteimage } }");
    StartCard(r);
    const testFrame_t frame = r.DrawScene([&] {
        // Both polygons lie just behind the green wall, in the right half where the red one does
        // not cover them. Without an offset the wall hides them, so only the one with
        // polygonOffset may show.
        AddPolygon(r, {"decal", WALL + 0.0005f, 0.5f, 0, 1, 0.5f});
        AddPolygon(r, {"plain", WALL + 0.0005f, 0.5f, 0.5f, 1, 1});
    });

    EXPECT_EQ(frame.At(120, 40), (rgb_t{255, 255, 255}));
    EXPECT_EQ(frame.At(120, 120), CARD_GREEN);
}

}  // namespace
