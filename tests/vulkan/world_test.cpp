// The static world buffer and the lens flares.

#include "test_card.h"

namespace {

// The lists differ in what their texture coordinates depend on: a fixed scale, nothing at all with
// two stages over one image, the eye, and the time.
constexpr const char* MOSAIC_SHADERS = R"(
    scaled { { map ramp
               tcMod scale 2 3
               rgbGen exactVertex } }
    sharing { { map ramp
                rgbGen exactVertex }
              { map ramp
                rgbGen exactVertex
                blendFunc GL_DST_COLOR GL_ONE } }
    reflecting { { map ramp
                   tcGen environment } }
    scrolling { { map ramp
                  tcMod scroll 0.3 0
                } })";

// Bulges towards the eye, and has more vertexes than one batch.
void AddLargePatch(mapLumps_t& lumps) {
    constexpr int SIDE = 17;
    // The range starts at the vertex count as it is before the loop appends, so the surface has to
    // be pushed first; 17 * 17 = 289 vertexes follow it.
    lumps.surfaces.push_back({.shader = MapWriter_Shader(lumps, {"scaled"}),
                              .fog = NO_MAP_FOG,
                              .kind = MAPSURF_PATCH,
                              .vertexes = {static_cast<int32_t>(lumps.vertexes.size()), SIDE * SIDE},
                              .lightmap = NO_MAP_LIGHTMAP,
                              .vectors = {{0, -100, -100}, {100, 100, 100}},
                              .patchWidth = SIDE,
                              .patchHeight = SIDE});
    for (int row = 0; row < SIDE; ++row) {
        for (int column = 0; column < SIDE; ++column) {
            const float s = static_cast<float>(column) / (SIDE - 1);
            const float t = static_cast<float>(row) / (SIDE - 1);
            // A quadratic patch passes through the points whose row and column are both even, here
            // at distance 90; the others only pull it towards 70. It covers the middle half of the
            // view, from 0.25 to 0.75 both ways.
            const vector3_t position = Test_PointAt(row % 2 || column % 2 ? 70 : 90, 0.25f + s / 2, 0.75f - t / 2);
            lumps.vertexes.push_back({position, {s, t}, {}, {-1, 0, 0}, {255, 255, 255, 255}});
        }
    }
}

// Rows of tiles. The first shader has enough of them for a range of its own, the others are streamed; and every
// seventh of theirs lies behind the eye, which breaks their runs.
std::vector<uint8_t> MosaicMap() {
    constexpr int SIDE = 16;
    const char* const shaders[] = {"scaled", "sharing", "reflecting", "scrolling", "ramp"};

    std::vector<testWall_t> tiles;
    for (int i = 0; i < SIDE * SIDE; ++i) {
        const float left = static_cast<float>(i % SIDE) / SIDE;
        const float top = static_cast<float>(i / SIDE) / SIDE;
        const bool first = i < 100;
        // Tiles 100 to 255 take the other four shaders in turn, 39 tiles each. Tile 105 is
        // divisible by 7 and goes to -100, while tile 98 stays in front because it is one of the
        // first hundred.
        tiles.push_back({shaders[first ? 0 : 1 + i % 4], first || i % 7 ? 100.0f : -100.0f, left, top,
                         left + 1.0f / SIDE, top + 1.0f / SIDE, Opaque({i, 255 - i, 128}), 0});
    }
    return Test_WallMap(tiles, [](mapLumps_t& lumps) {
        // The light rises by one every 400 bytes, so that lightmap coordinates which went astray
        // would change the picture.
        for (int i = 0; i < LIGHTMAP_BYTES; ++i) lumps.lightmaps.push_back(static_cast<uint8_t>(100 + i / 400));
        AddLargePatch(lumps);
    });
}

TEST(StaticWorld, DrawsWhatTessellationDraws) {
    TestRenderer r{"+set r_subdivisions 1 +set r_lodCurveError 8192"};
    r.AddShaders(MOSAIC_SHADERS);
    r.AddImage("ramp", 64, 64, [](int x, int y) { return Opaque({4 * x, 4 * y, 100}); });

    std::vector<testFrame_t> frames[2];
    for (const int vbo : {0, 1}) {
        Cvar_SetInteger("r_vbo", vbo);
        r.Start();
        r.LoadMap(MosaicMap());
        // The 256 tiles and the patch make 257 surfaces, and 218 is that less the 39 tiles of one
        // streamed shader. With r_vbo 0 the message must be missing.
        EXPECT_EQ(Test_TakeOutput().find("...found 218 VBO surfaces") != std::string::npos, vbo);

        const auto draw = [&](const std::function<void()>& fill) { frames[vbo].push_back(r.DrawScene(fill)); };
        const auto light = [&] { r->RE_AddDlightToScene({60, 0, -50}, 150, {1, 1, 1}); };
        // Both rounds are drawn at the same time, so that the scrolling stage has moved equally
        // far in each.
        test_clock = 700;
        draw([] {});
        for (const char* mode : {"0", "1"}) {
            Cvar_Set("r_dlightMode", mode);
            draw(light);
        }
        draw([&] { AddPolygon(r, {"scaled", 30, 0, 0, 0.2f, 0.2f}); });
        // Nothing here undoes the remap, so it comes after the other frames.
        r->RE_RemapShader("scaled", "sharing", nullptr);
        draw([] {});
    }

    for (size_t i = 0; i < frames[0].size(); ++i) {
        EXPECT_LE(Test_Distance(frames[0][i], frames[1][i]), 1) << "frame " << i;
        if (i > 0) {
            // A light, polygon or remap without any effect would still leave the pairs equal, so
            // each later frame must also differ from the plain first one.
            EXPECT_GT(Test_Distance(frames[1][i], frames[1][0]), 20) << "frame " << i;
        }
    }
}

// Shows one flare against black, so that the red of a pixel is the flare's share alone.
class Flares : public testing::Test {
protected:
    static constexpr int X = 40, Y = 120;

    void Load(vector3_t normal) {
        AddPaint(r);
        r.AddShaders("flareShader { cull none \n { map $whiteimage \n blendFunc add \n rgbGen exactVertex } }");
        r.Start();
        r.LoadMap(Test_WallMap({{.shader = "paint", .color = Opaque({})}}, [&](mapLumps_t& lumps) {
            // The first vector is the colour, whose red 1 and green 0.5 end up as 138 and 69, and
            // the third is the normal. A zero normal leaves the flare undimmed by the angle.
            lumps.surfaces.push_back({.shader = MapWriter_Shader(lumps, {"flareShader"}),
                                      .fog = NO_MAP_FOG,
                                      .kind = MAPSURF_FLARE,
                                      .lightmap = NO_MAP_LIGHTMAP,
                                      .origin = Test_PointAt(100, 0.25f, 0.75f),
                                      .vectors = {{1, 0.5f, 0}, {}, normal}});
        }));
    }

    // The clock moves before the frame is drawn and runs on from call to call. The cover is a
    // black polygon at distance 50, halfway to the flare.
    testFrame_t After(int milliseconds, bool covered = false) {
        test_clock += milliseconds;
        return r.DrawScene([&] {
            if (covered) AddPolygon(r, {.shader = "paint", .distance = 50, .color = Opaque({})});
        });
    }

    TestRenderer r{"+set r_flares 1"};
};

TEST_F(Flares, FadeInWhileSeenAndOutWhenCovered) {
    // At distance 100 it reaches 160 * (40 / 640 + 8 / 100) = 22.8 pixels, with 150 * 22.8^2 / (100 + 22.8 *
    // sqrt(150))^2 of its colour.
    constexpr double FULL = 0.5421 * 255;
    Load({});

    EXPECT_EQ(After(0).At(X, Y).r, 0);
    // The figures fit a fade of 0.01 a millisecond that starts 1 ms before the first frame to know
    // of the flare: 1 ms gives 0.01, and 1 + 49 = 50 ms give 0.5.
    EXPECT_NEAR(After(10).At(X, Y).r, 0.01 * FULL, 1);
    EXPECT_NEAR(After(49).At(X, Y).r, 0.5 * FULL, 1);

    const testFrame_t full = After(500);
    // The edges lie 22.8 pixels out, at 62.8 and 97.2. Pixel 62 has its middle at 62.5 and is lit,
    // 63 is not; upwards 97 is lit and 96 is not.
    EXPECT_COLOR(full.At(X + 22, Y - 23), (rgb_t{138, 69, 0}), 1);
    EXPECT_EQ(full.At(X + 23, Y).r, 0);
    EXPECT_EQ(full.At(X, Y - 24).r, 0);

    // The answer comes a frame late.
    EXPECT_NEAR(After(10, true).At(X, Y).r, FULL, 1);
    EXPECT_NEAR(After(10, true).At(X, Y).r, 0.99 * FULL, 1);
    // Fading out runs at the same rate: 1 + 74 = 75 ms leave a quarter.
    EXPECT_NEAR(After(74, true).At(X, Y).r, 0.25 * FULL, 1);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(After(100, true).At(X, Y).r, 0);

    for (int frame = 0; frame < 3; ++frame) After(200);
    EXPECT_NEAR(After(200).At(X, Y).r, FULL, 1);
}

TEST_F(Flares, DimAsTheyTurnAway) {
    const auto settled = [this](vector3_t normal) {
        Load(normal);
        for (int frame = 0; frame < 2; ++frame) After(200);
        return After(200).At(X, Y).r;
    };
    // The flare is 100 ahead and 50 off along both other axes, and 100 / sqrt(100^2 + 50^2 + 50^2)
    // = 0.8165.
    EXPECT_NEAR(settled({-1, 0, 0}), 138 * 0.8165, 1.5);  // the cosine towards the eye
    EXPECT_EQ(settled({1, 0, 0}), 0);
}

}  // namespace
