// What the back end draws besides the world's faces: pictures, effects, curves, lights and shadows.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>

#include "base/bytes.h"
#include "base/geometry.h"
#include "base/random.h"
#include "base/text.h"
#include "model_writer/model_writer.h"
#include "renderer_fixture/test_walls.h"
#include "scene/test_rooms.h"

namespace {

constexpr rgb_t WHITE = {255, 255, 255}, RED = {255, 0, 0}, GREEN = {0, 255, 0}, BLUE = {0, 0, 255};
constexpr float SIDE = TEST_SIDE;

// "tinted" shows the vertex color as it is. "clock" climbs from black to white once a second, so
// its brightness tells the shader's time: a quarter of a second gives 64. "projectionShadow" is
// the black that cg_shadows 3 puts on the floor.
constexpr const char* SHADERS = R"(
    tinted { cull none
        { map $whiteimage
          rgbGen vertex } }
    halves { cull none
        { clampmap halves } }
    clock { cull none
        { map $whiteimage
          rgbGen wave sawtooth 0 1 0 1 } }
    projectionShadow { polygonOffset
        deformVertexes projectionShadow
        { map $whiteimage
          rgbGen const ( 0 0 0 ) } }
)";

// "halves" is red where s is low, and green where it is high.
class Drawing : public testing::Test {
protected:
    // The script and the image are added here, before a test calls Start(), because scripts count
    // from the next start.
    Drawing() {
        r.AddShaders(SHADERS);
        r.AddImage("halves", 16, 16, [](int x, int) {
            return x < 8 ? rgba_t{255, 0, 0, 255} : rgba_t{0, 255, 0, 255};
        });
    }

    // Registers the shader on the renderer as it is now, so it needs a started one. The entity is
    // a copy, and the caller can go on changing its own.
    testFrame_t DrawEntity(refEntity_t entity, const char* shader, bool timeIsMs = false) {
        entity.shader = r->RE_RegisterShader(shader);
        return r.DrawScene([&] { r->RE_AddRefEntityToScene(entity, timeIsMs); });
    }

    // A strip of full height from `x` to `x + width`. Without a color it is drawn white.
    void Fill(float x, float width, const vector4_t* color) {
        r->RE_SetDrawColor(color);
        r->RE_DrawStretchPic(x, 0, width, SIDE, 0, 0, 1, 1, r->RE_RegisterShader("tinted"));
    }

    TestRenderer r;
};

TEST_F(Drawing, PicturesAndViewsCoverEachOtherInTheirOrder) {
    r.Start();
    const vector4_t blue = {0, 0, 1, 1}, wrapping = {1.5f, 0, 0, 1};
    const testFrame_t frame = r.Draw([&] {
        for (int i = 0; i < 300; ++i) Fill(0, SIDE, &blue);
        // The view covers x from 40 to 119 and y from 10 to 59. Under the hyperspace flag its gray
        // is the low byte of the time: 256 + 77 leaves 77.
        r->R_RenderScene({.x = 40,
                          .y = 10,
                          .width = 80,
                          .height = 50,
                          .fovX = 90,
                          .fovY = 90,
                          .timeMs = 256 + 77,
                          .flags = RDFLAG_NO_WORLD_MODEL | RDFLAG_HYPERSPACE});
        // Both strips cross the view and are asked for after it, so at y = 12 they have to cover
        // it.
        Fill(100, 10, nullptr);
        Fill(110, 10, &wrapping);
    });
    EXPECT_EQ(frame.At(60, 12), (rgb_t{77, 77, 77}));
    // Two rows below the view, where the blue pictures must still show.
    EXPECT_EQ(frame.At(60, 62), BLUE);
    EXPECT_EQ(frame.At(105, 12), WHITE);
    // Color bytes wrap and are not clamped: 1.5 * 255 is 382, and 382 - 256 = 126.
    EXPECT_EQ(frame.At(115, 12), (rgb_t{126, 0, 0}));
}

// Deliberate, see docs/choices.md: each raw picture keeps its own pixels.
TEST_F(Drawing, EachRawPictureShowsItsOwnPixels) {
    r.Start();
    // Stretches a square of one color over half the picture, from `x` on. `cinematic` picks the
    // slot whose image is used.
    const auto raw = [&](int x, int side, rgba_t color, int cinematic, bool dirty) {
        r->RE_StretchRaw(x, 0, 80, TEST_SIDE, side, side, Bytes_OfArray(std::vector(side * side, color)), cinematic,
                         dirty);
    };
    const auto colors = [&](const std::function<void()>& draw) {
        const testFrame_t frame = r.Draw(draw);
        // The middles of the left and the right half.
        return std::pair{frame.At(40, 80), frame.At(120, 80)};
    };
    constexpr rgba_t R = {255, 0, 0, 255}, G = {0, 255, 0, 255}, B = {0, 0, 255, 255};

    // These lines build on each other, as each slot keeps its image from one frame to the next.
    // Slot 0 is now red and slot 1 green.
    EXPECT_EQ(colors([&] { raw(0, 8, R, 0, false), raw(80, 8, G, 1, false); }), std::pair(RED, GREEN));
    // Slot 0 has the same size and is not marked dirty, so it stays red although blue is passed.
    // Slot 1 is dirty and takes the blue.
    EXPECT_EQ(colors([&] { raw(0, 8, B, 0, false), raw(80, 8, B, 1, true); }), std::pair(RED, BLUE));
    // Neither is dirty, but both change size, from 8 to 32 and from 8 to 4, and that alone makes
    // them take the new pixels.
    EXPECT_EQ(colors([&] { raw(0, 32, G, 0, false), raw(80, 4, R, 1, false); }), std::pair(GREEN, RED));
    EXPECT_EQ(Test_ErrorOf([&] { raw(0, 200, R, 0, true); }), "RE_StretchRaw(): size not a power of 2: 200 by 200");
}

TEST_F(Drawing, SpritesTurnAndKeepTheirOwnTime) {
    r.Start();
    // At distance 100 the view reaches 100 units to each side, or 80 pixels. A radius of 50 is
    // therefore 40 pixels, and the sprite runs from 40 to 120: 115 is inside, 125 outside.
    refEntity_t sprite = {.kind = REFENT_SPRITE, .position = {100, 0, 0}, .spriteRadius = 50};
    const testFrame_t upright = DrawEntity(sprite, "halves");
    EXPECT_EQ(std::tuple(upright.At(45, 80), upright.At(115, 80), upright.At(125, 80)),
              std::tuple(RED, GREEN, TEST_BACKGROUND));

    // The turn is counterclockwise, so the red left half ends up at the bottom.
    sprite.spriteAngle = 90;
    const testFrame_t turned = DrawEntity(sprite, "halves");
    EXPECT_EQ(std::pair(turned.At(80, 115), turned.At(80, 45)), std::pair(RED, GREEN));

    // The sprite's own time is 1.75 - 1.5 = 0.25 seconds, and a quarter of 255 is about 64.
    test_clock = 1750;
    sprite.timeOffset = 1.5f;
    EXPECT_NEAR(DrawEntity(sprite, "clock").Center().r, 64, 1);
    // Here the float's bits hold a whole number of milliseconds, as the `true` below tells the
    // renderer. 1750 - 1250 leaves half a second, or 127.
    sprite.timeOffset = std::bit_cast<float>(1250);
    EXPECT_NEAR(DrawEntity(sprite, "clock", true).Center().r, 127, 1);
}

// Deliberate, see docs/choices.md: model handle 0 draws three axis lines.
TEST_F(Drawing, LinesOfEveryKindRunBetweenTheirEnds) {
    r.Start();
    // The line crosses the view at distance 200. +y is left in the picture, so `oldPosition` is
    // the left end and `position` the right one.
    const auto across = [&](refEntityType_t kind, const char* shader = "tinted") {
        return DrawEntity(
            {.kind = kind, .position = {200, -128, 0}, .oldPosition = {200, 128, 0}, .color = {0, 0, 255, 0}}, shader);
    };
    // Counts what is not background in one column, wherever in the column it is.
    const auto thickness = [](const testFrame_t& frame, int x) {
        int count = 0;
        for (int y = 0; y < TEST_SIDE; ++y) count += frame.At(x, y) != TEST_BACKGROUND;
        return count;
    };

    // A unit is 0.4 pixels, and the ends are at 29 and 131.
    for (const auto& [kind, pixels] : {std::pair{REFENT_RAIL_CORE, 12 * 0.4}, {REFENT_LIGHTNING, 16 * 0.4}}) {
        const testFrame_t frame = across(kind);
        EXPECT_NEAR(thickness(frame, 60), pixels, 1) << kind;
        // Both columns lie past the ends, where a line that ran too far would show.
        EXPECT_EQ(thickness(frame, 24) + thickness(frame, 136), 0) << kind;
    }
    // Red on the left means that the texture starts at `oldPosition`.
    const testFrame_t rail = across(REFENT_RAIL_CORE, "halves");
    EXPECT_EQ(std::pair(rail.At(50, 80), rail.At(110, 80)), std::pair(RED, GREEN));

    const vector4_t black = {0, 0, 0, 1};
    // The usual background is full red, so the beam's red could not be told from it. Over black, a
    // red of 0 four rows above the center shows that the beam is thin, and at 136 that it stops at
    // its end.
    const testFrame_t beam = r.Draw([&] {
        Fill(0, SIDE, &black);
        r->RE_AddRefEntityToScene({.kind = REFENT_BEAM, .position = {200, -128, 0}, .oldPosition = {200, 128, 0}},
                                  false);
        r->R_RenderScene(r.Scene());
    });
    EXPECT_EQ(std::tuple(beam.Center(), beam.At(80, 76).r, beam.At(136, 80).r), std::tuple(RED, 0, 0));

    // Seen along the rail, the nearest ring is one step from its start.
    const refEntity_t rings = {
        .kind = REFENT_RAIL_RINGS, .position = {300, 0, 0}, .oldPosition = {-12, 0, 0}, .color = RGBA_WHITE};
    // At distance 20 a unit is 80 / 20 = 4 pixels, which makes about 22.6 pixels in the middle
    // column.
    EXPECT_NEAR(thickness(DrawEntity(rings, "tinted"), 80), 4 * std::sqrt(2) * 80 / 20, 1);
    // A step of 0 would never get along the rail if it were used as it is; the drawing has to end
    // and still show something.
    Cvar_Set("r_railSegmentLength", "0");
    EXPECT_EQ(DrawEntity(rings, "tinted").Center(), WHITE);

    // Set off from the line of sight, or the x axis would be seen end on.
    const testFrame_t axes = DrawEntity({.axes = AXIS_IDENTITY, .position = {40, -10, -10}}, "tinted");
    for (const rgb_t color : {RED, GREEN, BLUE}) EXPECT_GT(std::ranges::count(axes.pixels, color), 4) << color;
}

TEST_F(Drawing, AHeldThingIsDrawnOverWhatItPokesInto) {
    r.Start();
    // The polygon at distance 20 hides the sprite at 30, until the depth flag brings the sprite to
    // the front.
    const auto center = [&](uint32_t flags) {
        const refHandle_t tinted = r->RE_RegisterShader("tinted");
        return r
            .DrawScene([&] {
                r->RE_AddPolyToScene(tinted, 4, Test_WallPolygon({.distance = 20, .color = {0, 0, 255, 255}}));
                r->RE_AddRefEntityToScene({.kind = REFENT_SPRITE,
                                           .fxFlags = flags,
                                           .position = {30, 0, 0},
                                           .shader = tinted,
                                           .color = RGBA_WHITE,
                                           .spriteRadius = 5},
                                          false);
            })
            .Center();
    };
    EXPECT_EQ(center(0), BLUE);
    EXPECT_EQ(center(RFX_DEPTH_HACK), WHITE);
}

TEST_F(Drawing, AGridLargerThanABatchHasNoGapsAndLosesDetailWithDistance) {
    // Nine control points, 10 high at the corners, 120 at the middles of the sides and 230 in the
    // center. The center point is above the eye at 190, but the curve does not reach it: halfway
    // along both ways it is 10 + 55 + 55 = 120 high.
    scenePatch_t dome = {{"6"}, 3, 3};
    for (const float y : {-150.0f, 0.0f, 150.0f})
        for (const float x : {-90.0f, 30.0f, 150.0f})
            dome.points.push_back({x, y, 10.0f + (x == 30) * 110 + (y == 0) * 110});
    const testEye_t above = {{30, 0, 190}, {90, 0, 0}};
    // The settings are applied before the map is entered, so that the grid is built with them. A
    // crack on either line through the center would break the run of 120s.
    const auto domePixels = [&](const char* settings) {
        Test_Run(settings);
        Test_Enter(r, Test_Rooms(), {.decor = {.patches = {dome}}});
        const testFrame_t frame = Test_Look(r, above);
        for (int i = 30; i < 130; ++i)
            EXPECT_EQ(std::pair(frame.At(i, 80).r, frame.At(80, i).r), std::pair(120, 120)) << settings;
        return frame;
    };

    const testFrame_t fromBuffer = domePixels("set r_subdivisions 0.01; set r_lodCurveError 8192; set r_vbo 1");
    // Changes r_vbo alone; the other settings still hold from the line above, so the two pictures
    // differ in nothing but where the vertexes come from.
    EXPECT_EQ(Test_CountDifferences(domePixels("set r_vbo 0"), fromBuffer), 0);

    // The report is about the frame before, so the same view is drawn twice. Taking the output
    // ahead of each frame leaves the second one's line, and the number after "leafs " is its
    // vertex count.
    const auto vertexesFrom = [&](float height) {
        Cvar_Set("r_speeds", "1");
        for (int frame = 0; frame < 2; ++frame) Test_TakeOutput(), Test_Look(r, {{30, 0, height}, above.angles});
        const std::string line = Test_TakeOutput();
        return std::stoi(line.substr(line.find("leafs ") + 6));
    };
    EXPECT_GT(vertexesFrom(190), 1000);
    // With a smaller error allowed to count, the same dome seen from 5000 up has to fall below the
    // 1000 vertexes it exceeds close by.
    Cvar_Set("r_lodCurveError", "250");
    EXPECT_LT(vertexesFrom(5000), 1000);
}

// r_speeds tells of the frame before: what it drew, wherever the vertexes came from, and the images it bound.
TEST_F(Drawing, SpeedsCountWhatTheFrameBeforeDrew) {
    struct speeds_t {
        int vertexes, triangles, drawnTriangles;
        double texels;
    };
    // Draws, throws away what that printed, then shows an empty frame whose line reports on the
    // drawing. Fields marked with a star are skipped, so a complete line yields 4 values.
    const auto speedsAfter = [&](const std::function<void()>& draw) {
        Cvar_Set("r_speeds", "1");
        draw();
        Test_TakeOutput();
        r.Show([] {});
        const std::string line = Test_TakeOutput();
        speeds_t speeds = {};
        EXPECT_EQ(std::sscanf(line.c_str(), "%*d/%*d shaders/surfs %*d leafs %d verts %d/%d tris %lf mtex",
                              &speeds.vertexes, &speeds.triangles, &speeds.drawnTriangles, &speeds.texels),
                  4)
            << line;
        // Off again, so that the next map load and its output are not mixed with speed lines.
        Cvar_Set("r_speeds", "0");
        return speeds;
    };

    r.AddImage("large", 1024, 1024, [](int, int) { return rgba_t{0, 0, 255, 255}; });
    r.AddShaders("large { { map large } }");
    r.Start();
    const auto picture = [&](const char* shader) {
        return [&, shader] {
            r.Show([&] { r->RE_DrawStretchPic(0, 0, SIDE, SIDE, 0, 0, 1, 1, r->RE_RegisterShader(shader)); });
        };
    };
    // One bound image of 1024 by 1024 is 1.048576 million texels.
    EXPECT_NEAR(speedsAfter(picture("large")).texels, 1024 * 1024 / 1e6, 0.005);
    // Nothing is drawn, so the frame reported on is the empty one that ended the call before. A
    // count that was never reset would still show the large image.
    EXPECT_EQ(speedsAfter([] {}).texels, 0);

    const testEye_t eye = {{-100, -50, 100}, {20, 30, 0}};
    const auto worldSpeeds = [&](const char* vbo) {
        Cvar_Set("r_vbo", vbo);
        Test_Enter(r, Test_Rooms());
        // The load mentions its buffered surfaces exactly when r_vbo is on. Without this check,
        // both runs could take the same path and agree for nothing.
        EXPECT_EQ(Test_TakeOutput().find("VBO surfaces") != std::string::npos, *vbo == '1');
        return speedsAfter([&] { Test_Look(r, eye); });
    };
    const speeds_t streamed = worldSpeeds("0");
    const speeds_t buffered = worldSpeeds("1");
    EXPECT_GT(streamed.vertexes, 100);
    EXPECT_EQ(std::tuple(buffered.vertexes, buffered.triangles, buffered.drawnTriangles),
              std::tuple(streamed.vertexes, streamed.triangles, streamed.drawnTriangles));
}

// Deliberate, see docs/choices.md: the light mask goes whole down the world walk.
TEST_F(Drawing, EveryModeOfLightReachesTheWorldAndBrushModelsButNoFurther) {
    mapScene_t scene = Test_Rooms();
    // Becomes the map's first brush model, "*1". Its top is 8 above the floor, and the light below
    // hangs 20 above that.
    scene.entities.push_back({.className = "lift", .model = {{Test_Painted(Scene_Box({{-30, -30, 0}, {30, 30, 8}}))}}});
    Test_Enter(r, scene);
    const refEntity_t lift = {
        .model = r->RE_RegisterModel("*1"), .axes = Angles_ToAxis({0, 90, 0}), .position = {120, -120, 0}};
    const testEye_t eye = {{20, 0, 195}, {90, 0, 0}};
    const int unlit = Test_PaintOf({"5"}).g;

    for (const std::string mode : {"0", "1", "2"}) {
        Cvar_Set("r_dlightMode", mode.c_str());
        const testFrame_t frame = Test_Look(r, eye, [&] {
            r->RE_AddRefEntityToScene(lift, false);
            r->RE_AddDlightToScene({120, -120, 28}, 100, {1, 1, 1});
            // The far end is 150 from the start, more than the radius of 100. The point at y = 140
            // is thus lit by a line, but not by a mere point at its start.
            r->RE_AddLinearLightToScene({0, 0, 20}, {0, 150, 20}, 100, {1, 1, 1});
        });
        const auto green = [&](vector3_t point) { return Test_PixelAt(frame, eye, point).g; };
        EXPECT_GT(green({120, -120, 8}), unlit + 30) << mode;
        EXPECT_GT(green({0, 0, 0}), unlit + 30) << mode;
        EXPECT_EQ(green({0, 140, 0}) > unlit + 30, mode != "0") << "only lights for each pixel can be lines";
        // Out of reach of both: 150 from the line and more than 200 from the other light.
        EXPECT_EQ(green({150, 100, 0}), unlit) << mode;
    }
}

// A closed block with shared corners, 40 across and 4 thick.
modelDesc_t Slab() {
    // The bits of `i` pick the sides: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is (20, -20,
    // 2).
    meshDesc_t mesh = {"slab", "6"};
    for (int i = 0; i < 8; ++i)
        mesh.vertexes.push_back({{i & 1 ? 20.0f : -20.0f, i & 2 ? 20.0f : -20.0f, i & 4 ? 2.0f : -2.0f}, {0, 0, 1}});
    // Each four corners make two triangles. Neighboring faces run along their common edge in
    // opposite directions, which lets a shadow volume find the outline from the edges.
    for (const auto& [a, b, c, d] :
         {std::array<uint32_t, 4>{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}})
        mesh.indexes.insert(mesh.indexes.end(), {a, b, c, a, c, d});
    return {{mesh}};
}

TEST_F(Drawing, ShadowsFallAwayFromTheLight) {
    r.core.AddFile("slab.md3", ModelWriter_MD3(Slab()));
    Test_Enter(r, Test_Rooms());
    const testEye_t eye = {{0, 0, 195}, {90, 0, 0}};
    const rgb_t floor = Test_PaintOf({"5"});

    // The one light outshines the grid, and shines down at 45 degrees along +x.
    const auto floorAt = [&](const char* shadows, uint32_t flags, float x) {
        // The light is 500 behind and 500 above the slab, so the shadow of a slab 40 up lands 40
        // further along +x. It covers about 20 to 60: 45 is inside, 70 is past it, and -45 is on
        // the light's side.
        Cvar_Set("cg_shadows", shadows);
        return Test_PixelAt(Test_Look(r, eye,
                                      [&] {
                                          // Black light gives the shadow its direction and adds no
                                          // brightness to the floor.
                                          r->RE_AddDlightToScene({-500, 0, 540}, 200, {0, 0, 0});
                                          r->RE_AddRefEntityToScene({.fxFlags = flags,
                                                                     .model = r->RE_RegisterModel("slab.md3"),
                                                                     .axes = Angles_ToAxis({0, 90, 0}),
                                                                     .position = {0, 0, 40}},
                                                                    false);
                                      }),
                            eye, {x, 0, 0});
    };
    // With mode 1 the renderer leaves the floor as it is.
    EXPECT_EQ(floorAt("1", 0, 45), floor);
    EXPECT_LE(Test_Distance(floorAt("2", 0, 45), {24, 72, 72}), 1);
    EXPECT_EQ(floorAt("2", 0, 70), floor);
    EXPECT_EQ(floorAt("2", 0, -45), floor);
    EXPECT_EQ(floorAt("2", RFX_NO_SHADOW, 45), floor);
    // Mode 3 paints with the black "projectionShadow" shader from the script above, so nothing of
    // the floor's color is left.
    EXPECT_EQ(floorAt("3", RFX_SHADOW_PLANE, 45), (rgb_t{0, 0, 0}));
    EXPECT_EQ(floorAt("3", RFX_SHADOW_PLANE, 70), floor);
}

TEST_F(Drawing, TheScreenMapShowsTheSceneThatUsesIt) {
    Cvar_Set("r_fbo", "1");
    // The two tcMods shrink the coordinates to nothing and then move them to (0.1, 0.1), so the
    // slab shows a single spot of the screen map. In "halves" that spot would be red, in the scene
    // it is the blue wall.
    r.core.AddFile("scripts/glass.shaderx",
                   "glass { cull none\n { screenMap halves\n tcMod scale 0 0\n tcMod transform 1 0 0 1 0.1 0.1\n } }");
    r.core.AddFile("slab.md3", ModelWriter_MD3(Slab()));
    r.Start();

    const testFrame_t frame = r.DrawScene([&] {
        r->RE_AddPolyToScene(r->RE_RegisterShader("tinted"), 4,
                             Test_WallPolygon({.distance = 200, .color = {0, 0, 255, 255}}));
        r->RE_AddRefEntityToScene({.model = r->RE_RegisterModel("slab.md3"),
                                   .axes = Angles_ToAxis({90, 0, 0}),
                                   .position = {100, 0, 0},
                                   .shader = r->RE_RegisterShader("glass")},
                                  false);
    });
    EXPECT_EQ(frame.Center(), BLUE) << "red is the image in its place, black no screen map";
    EXPECT_EQ(frame.At(5, 5), BLUE);
}

TEST_F(Drawing, DevelopersCanSeeImagesAndFacets) {
    // Set before Start(), which hands the table over.
    r.imports.CM_DebugSurfaceDraw = [](debugPolygonFunc_t draw) {
        draw(2, std::array{Test_PointAt(50, 0, 0), Test_PointAt(50, 0.5f, 0), Test_PointAt(50, 0.5f, 1),
                           Test_PointAt(50, 0, 1)});
        // Covers the right half with its corners in the opposite order, so it faces away from the
        // eye and leaves the background visible.
        draw(2, std::array{Test_PointAt(50, 1, 0), Test_PointAt(50, 0.5f, 0), Test_PointAt(50, 0.5f, 1),
                           Test_PointAt(50, 1, 1)});
    };
    r.Start();
    Cvar_Set("r_debugSurface", "1");
    const testFrame_t facets = r.DrawScene();
    EXPECT_EQ(std::pair(facets.At(40, 80).g, facets.At(120, 80)), std::pair(255, TEST_BACKGROUND));

    r->RE_RegisterShader("halves");
    Cvar_Set("r_showImages", "1");
    const testFrame_t images = r.DrawScene();
    EXPECT_GT(std::ranges::count(images.pixels, GREEN), 20);
    // The images are laid out from the edge and do not reach the center, which stays black.
    EXPECT_EQ(images.Center(), (rgb_t{0, 0, 0}));
}

// A module may put any bits into its records. The sanitizers and the validation layer are the judges.
TEST_F(Drawing, NoNumberInASceneDoesHarm) {
    r.core.AddFile("slab.md3", ModelWriter_MD3(Slab()));
    r.AddShaders("3 { skyparms - 512 -\n { map halves } }\n 0 { portal\n { map halves } }");
    Test_Enter(r, Test_Rooms());

    // Edge values for whole numbers and floats alike. As floats, 0x7f800000 and 0xff800000 are the
    // infinities, 0x7f7fffff is the largest finite number, and the first two after 1 are not
    // numbers.
    constexpr uint32_t WORDS[] = {0,          1,          0xffffffff, 0x7fffffff, 0x80000000,
                                  0x7f800000, 0xff800000, 0x7f7fffff, 0x10000};
    // A fixed seed, so that a failure comes back on the next run.
    uint32_t seed = 1;
    const auto below = [&seed](size_t limit) { return (Rand_Next(seed) >> 8) % limit; };
    // Overwrites up to two words of a copy. `words` limits how far into the record it may reach.
    const auto spoiled = [&](auto record, size_t words) {
        for (size_t i = below(3); i > 0; --i)
            Bytes_Store(&Bytes_OfWritableRecord(record)[4 * below(words)], WORDS[below(std::size(WORDS))]);
        return record;
    };

    const refEntity_t sound = {.fxFlags = RFX_SHADOW_PLANE,
                               .model = r->RE_RegisterModel("slab.md3"),
                               .axes = AXIS_IDENTITY,
                               .position = {190, 0, 90},
                               .oldPosition = {190, 0, 90},
                               .spriteRadius = 9};
    // 4, 3 and 5 share no factor, so in 60 frames each pair of shadow and light modes meets the
    // fast sky once and the normal sky four times.
    for (int frame = 0; frame < 60; ++frame) {
        Test_Run(Str_Format("cg_shadows %i; r_dlightMode %i; r_fastsky %i", frame % 4, frame % 3, frame % 5 == 0));
        r.Show([&] {
            for (uint32_t kind = REFENT_MODEL; kind <= REFENT_PORTAL_SURFACE; ++kind) {
                refEntity_t entity = spoiled(sound, sizeof sound / 4);
                // Set after the spoiling, so that each kind in the loop is really tried, with a
                // plain model in place of REFENT_POLY.
                entity.kind = kind == REFENT_POLY ? REFENT_MODEL : static_cast<refEntityType_t>(kind);
                r->RE_AddRefEntityToScene(entity, frame % 2);
            }
            // The nine words of a matrix serve as three vectors for the light.
            const auto [start, end, color] = spoiled(AXIS_IDENTITY, 9).rows;
            r->RE_AddLinearLightToScene(start, end, spoiled(300.0f, 1), color);
            // Spoils the words ahead of `areaMask` and leaves the rest of the record intact.
            r->R_RenderScene(spoiled(Test_SceneFrom(r, {{0, 0, 100}}), offsetof(sceneDef_t, areaMask) / 4));
        });
    }
    // A normal view afterwards shows that none of the bad numbers stayed behind in the renderer.
    EXPECT_EQ(Test_Look(r, {{0, 0, 100}, {90, 0, 0}}).Center(), Test_PaintOf({"5"}));
}

// The map writer's light, as the renderer shows it.
TEST_F(Drawing, LightmapsHoldLightAndShadowHoweverTheyAreStored) {
    mapScene_t scene = Test_Rooms();
    scene.entities.push_back({"light", vector3_t{0, 90, 100}, {{"light", "400"}}});
    const testEye_t eye = {{-100, 0, 195}, {90, 0, 0}};

    // Set before the map is entered, because the lightmaps are stored while it loads.
    for (const char* merged : {"1", "0"}) {
        Cvar_Set("r_mergeLightmaps", merged);
        // No ambient light, so a shadowed place is exactly 0.
        Test_Enter(r, scene, {.lighting = {.ambient = {}, .luxelSize = 4}});
        const testFrame_t frame = Test_Look(r, eye);

        const vector3_t lit = {-30, -20, 0};
        const float distance = Vec3_Distance(lit, {0, 90, 100});
        // The first factor is the falloff over the light's reach of 400, the second the slant at
        // which it meets the floor, 100 high over the distance. At about 151.7 that is 0.385 *
        // 0.659 = 0.254.
        const double light = std::pow(1 - distance / 400, 2) * 100 / distance;
        // After the gamma of 2.2 about 0.54 is left, so the paint's 120 shows as roughly 64.
        EXPECT_NEAR(Test_PixelAt(frame, eye, lit).g, 120 * std::pow(light, 1 / 2.2), 2) << merged;
        EXPECT_EQ(Test_PixelAt(frame, eye, {-185, 50, 0}).g, 0) << "behind the pillar";
    }
}

}  // namespace
