// What views show: against a ray caster, against each other, and through mirrors and portals.
#include <gmock/gmock.h>

#include <algorithm>
#include <limits>

#include "base/geometry.h"
#include "base/text.h"
#include "scene/test_rooms.h"

using testing::HasSubstr;

namespace {

constexpr testEye_t EYES[] = {
    {{0, 0, 100}, {0, 60, 0}},       {{150, -150, 40}, {-10, 140, 0}}, {{140, 540, 50}, {5, -10, 30}},
    {{950, 350, 140}, {30, 150, 0}}, {{-20, 10, 190}, {80, 200, 0}},
};

// Pixels on an edge may fall to either side.
constexpr int EDGE_PIXELS = TEST_SIDE;

// Clips the ray against each convex brush: sides it heads into raise entry, the others lower exit,
// and the brush is hit if a stretch remains. As exit starts at the nearest hit so far, a brush
// behind that can't win. Entry starts at 0, so a brush around the origin has no entered side and
// is looked through.
rgb_t CastRay(const sceneModel_t& world, vector3_t origin, vector3_t direction) {
    float nearest = std::numeric_limits<float>::max();
    rgb_t color = TEST_BACKGROUND;
    for (const sceneBrush_t& brush : world.brushes) {
        float entry = 0, exit = nearest;
        const sceneSide_t* entered = nullptr;
        for (const sceneSide_t& side : brush.sides) {
            const float approach = Vec3_Dot(side.normal, direction);
            const float distance = (side.dist - Vec3_Dot(side.normal, origin)) / approach;
            if (approach >= 0) exit = std::min(exit, distance);
            if (approach < 0 && distance > entry) entry = distance, entered = &side;
        }
        if (entered && entry < exit) nearest = entry, color = Test_PaintOf(entered->shader);
    }
    return color;
}

// Leaves out the pixels whose corners disagree.
int CountWrongPixels(const testFrame_t& frame, const sceneModel_t& world, const testEye_t& eye) {
    int wrong = 0;
    for (int y = 0; y < TEST_SIDE; y += 2) {
        // Tests a quarter of the pixels, in staggered rows: row 0 starts at column 0, row 2 at
        // column 1, row 4 at column 0 again.
        for (int x = y / 2 % 2; x < TEST_SIDE; x += 2) {
            const auto cast = [&](float dx, float dy) {
                return CastRay(world, eye.origin,
                               Test_RayThrough(eye, static_cast<float>(x) + dx, static_cast<float>(y) + dy));
            };
            const rgb_t color = cast(0, 0);
            if (Test_Distance(frame.At(x, y), color) <= 1) continue;
            // A mismatch counts only if four rays a tenth of a pixel off the middle all give the
            // middle's colour, since near an edge the renderer may rightly pick the other surface.
            wrong += cast(-0.1f, -0.1f) == color && cast(0.1f, -0.1f) == color && cast(-0.1f, 0.1f) == color &&
                     cast(0.1f, 0.1f) == color;
        }
    }
    return wrong;
}

int LeafsSeen(TestRenderer& r, const sceneDef_t& scene) {
    Cvar_Set("r_speeds", "1");
    // Drops what was printed earlier, so that the text read below comes from this frame. The count
    // wanted follows the word "surfs" in it.
    Test_TakeOutput();
    r.Show([&] { r->R_RenderScene(scene); });
    const std::string line = Test_TakeOutput();
    return Str_ToInt(line.substr(line.find("surfs ") + 6));
}

TEST(View, MatchesARayCasterHoweverItCulls) {
    TestRenderer r;
    const mapScene_t scene = Test_Rooms();
    Test_Enter(r, scene);

    for (const testEye_t& eye : EYES) {
        const testFrame_t frame = Test_Look(r, eye);
        EXPECT_EQ(CountWrongPixels(frame, scene.world, eye), 0) << eye.origin.x;

        // Each cvar turns off one way of skipping geometry. Skipping may save work but must not
        // change the picture. Going back to 0 keeps the two trials apart.
        for (const char* shortcut : {"r_nocull", "r_novis"}) {
            Cvar_Set(shortcut, "1");
            EXPECT_EQ(Test_Distance(Test_Look(r, eye), frame), 0) << shortcut;
            Cvar_Set(shortcut, "0");
        }
    }
}

TEST(View, WalksOnlyTheLeafsThatMayBeSeen) {
    TestRenderer r{"+set r_skipBackEnd 1"};
    Test_Enter(r, Test_Rooms());
    sceneDef_t scene = Test_SceneFrom(r, {{-190, -190, 100}, {0, 30, 0}});

    const int usual = LeafsSeen(r, scene);
    Cvar_Set("r_novis", "1");
    // r_novis stays on for the last count, so the three go from both shortcuts, to culling alone,
    // to neither, and each step must add leafs.
    const int withoutRows = LeafsSeen(r, scene);
    Cvar_Set("r_nocull", "1");
    EXPECT_GT(usual, 0);
    EXPECT_GT(withoutRows, usual);
    EXPECT_GT(LeafsSeen(r, scene), withoutRows);
    Test_Run("r_novis 0; r_nocull 0");

    // A set bit in the mask hides an area, so a full mask leaves no leafs. Locking then keeps that
    // empty result although the mask is cleared, and unlocking brings the usual count back.
    std::ranges::fill(scene.areaMask, UINT8_MAX);
    EXPECT_EQ(LeafsSeen(r, scene), 0);
    Cvar_Set("r_lockpvs", "1");
    std::ranges::fill(scene.areaMask, 0);
    EXPECT_EQ(LeafsSeen(r, scene), 0);
    Cvar_Set("r_lockpvs", "0");
    EXPECT_EQ(LeafsSeen(r, scene), usual);
}

TEST(View, TheFirstOfALevelMayBeInsideAWall) {
    TestRenderer r;
    Test_Enter(r, Test_Rooms());
    EXPECT_NE(Test_Look(r, {{-205, 0, 100}}).Center(), TEST_BACKGROUND);
}

TEST(View, ABrushModelMovesWithItsEntity) {
    TestRenderer r;
    mapScene_t scene = Test_Rooms();
    scene.entities.push_back(
        {.className = "crate", .model = {{Test_Painted(Scene_Box({{-20, -20, 80}, {20, 20, 120}}))}}});
    Test_Enter(r, scene);

    // "*1" is the first model after the world itself. The turn takes the box's +y side to -x, so
    // that face lies at x = 100 - 20 = 80. The box spans y 30 to 70, which leaves the centre ray
    // free to reach the wall.
    const refEntity_t crate = {
        .model = r->RE_RegisterModel("*1"), .axes = Angles_ToAxis({0, 90, 0}), .position = {100, 50, 0}};
    const testEye_t eye = {{0, 0, 100}};
    const testFrame_t frame = Test_Look(r, eye, [&] { r->RE_AddRefEntityToScene(crate, false); });

    // Turned to the left, its +y side faces the eye.
    EXPECT_EQ(Test_PixelAt(frame, eye, {80, 50, 100}), Test_PaintOf({"3"}));
    EXPECT_EQ(frame.Center(), Test_PaintOf({"0"}));
}

// A pane covers the room's wall at +x.
class Pane : public testing::Test {
protected:
    // The x of the pane's visible face, one unit in front of the wall. EYE is 199 - 150 = 49 units
    // from it, within the 100 given to alphaGen portal.
    static constexpr float PLANE = 199;
    static constexpr testEye_t EYE = {{150, -30, 90}};

    void SetUp() override {
        r.AddShaders("pane { portal\n { map $whiteimage\n blendFunc filter\n alphaGen portal 100\n depthWrite\n } }");
        sceneBrush_t pane = Scene_Box({{PLANE, -200, 0}, {200, 200, 200}}, {"pane", 0, SURF_NOLIGHTMAP});
        Test_Enter(r, Test_Rooms(), {.decor = {{pane}}});
    }

    testFrame_t LookWith(const refEntity_t& entity, const testEye_t& eye = EYE) {
        return Test_Look(r, eye, [&] { r->RE_AddRefEntityToScene(entity, false); });
    }

    static refEntity_t Mirror(float distance = 10) {
        // Equal position and oldPosition make the entity a mirror. In Portal they differ, and
        // oldPosition is where the camera stands.
        const vector3_t place = {PLANE - distance, 0, 100};
        return {.kind = REFENT_PORTAL_SURFACE, .position = place, .oldPosition = place};
    }

    // It looks out of the far room's corner, along +y.
    static refEntity_t Portal() {
        return {.kind = REFENT_PORTAL_SURFACE,
                .axes = Angles_ToAxis({0, 90, 0}),
                .position = {PLANE - 10, EYE.origin.y, EYE.origin.z},
                .oldPosition = {880, 370, 100}};
    }

    TestRenderer r;
};

TEST_F(Pane, AMirrorShowsTheFlippedViewOfTheReflectedEye) {
    const refHandle_t paint = r->RE_RegisterShader("6");
    const auto sprite = [&](uint32_t flags, float y) {
        r->RE_AddRefEntityToScene({.kind = REFENT_SPRITE,
                                   .fxFlags = flags,
                                   .position = {60, y, 90},
                                   .shader = paint,
                                   .color = RGBA_WHITE,
                                   .spriteRadius = 15},
                                  false);
    };

    for (const char* fastSky : {"0", "1"}) {
        Cvar_Set("r_fastsky", fastSky);
        testFrame_t mirrored = Test_Look(r, EYE, [&] {
            r->RE_AddRefEntityToScene(Mirror(), false);
            sprite(RFX_MIRROR_ONLY, 30);
            sprite(RFX_NOT_IN_MIRRORS, -60);
        });
        for (auto row = mirrored.pixels.begin(); row != mirrored.pixels.end(); row += TEST_SIDE)
            std::reverse(row, row + TEST_SIDE);

        // A mirror image is the view from the eye's reflection, at 2 x 199 - 150 = 248 looking
        // back, with each row reversed. Both sprites are behind the real eye, so they show only by
        // reflection. This frame draws just the one at y = 30, so the one marked
        // RFX_NOT_IN_MIRRORS must be absent from the mirror.
        const testEye_t reflected = {{2 * PLANE - EYE.origin.x, EYE.origin.y, EYE.origin.z}, {0, 180, 0}};
        EXPECT_LT(Test_CountDifferences(mirrored, Test_Look(r, reflected, [&] { sprite(0, 30); })), EDGE_PIXELS / 8);
    }
}

TEST_F(Pane, APortalShowsItsCamerasViewAndRollsIt) {
    // Which way is up depends on the surface's plane; maps set the roll to make up for it.
    const testEye_t behindCamera = {{880, 370 - (PLANE - EYE.origin.x), 100}, {0, 90, 180}};
    EXPECT_LT(Test_CountDifferences(LookWith(Portal()), Test_Look(r, behindCamera)), EDGE_PIXELS / 8);

    refEntity_t turning = Portal();
    turning.oldFrameNum = 1;
    // With oldFrameNum set, frameNum is a turning speed in degrees per second: 20 x 1.5 s gives
    // the 30 degrees that tilted sets directly through skinIndex. The last check makes sure that
    // such a roll shows at all.
    turning.frameNum = 20;
    test_clock = 1500;
    refEntity_t tilted = Portal();
    tilted.skinIndex = 30;
    EXPECT_LT(Test_CountDifferences(LookWith(turning), LookWith(tilted)), EDGE_PIXELS / 8);
    EXPECT_GT(Test_CountDifferences(LookWith(Portal()), LookWith(tilted)), EDGE_PIXELS);
}

TEST_F(Pane, ShowsAViewOnlyWhenAllowed) {
    const auto showsView = [&](const refEntity_t& entity, const testEye_t& eye = EYE) {
        return LookWith(entity, eye).Center() != TEST_BACKGROUND;
    };
    // An entity serves the pane only up to 64 units from its plane.
    EXPECT_TRUE(showsView(Mirror(64)));
    EXPECT_FALSE(showsView(Mirror(64.5f)));

    // At x = 0 the eye is 199 units from the pane, past the shader's 100. That range ends a
    // portal's view but not a mirror's.
    const testEye_t beyondRange = {{0, 0, 100}};
    EXPECT_TRUE(showsView(Mirror(), beyondRange));
    EXPECT_FALSE(showsView(Portal(), beyondRange));

    Cvar_Set("r_noportals", "1");
    EXPECT_TRUE(showsView(Mirror()));
    EXPECT_FALSE(showsView(Portal()));
    Cvar_Set("r_noportals", "2");
    EXPECT_FALSE(showsView(Mirror()));
}

// The mirror's view is collected between the main view's collection and its drawing.
// Deliberate, see docs/choices.md: a portal view keeps the main view's light lists.
TEST_F(Pane, LeavesTheMainViewItsLights) {
    const testEye_t eye = {{0, 0, 100}, {30, 0, 0}};
    const vector3_t floor = {120, 0, 0};

    for (const char* mode : {"0", "1"}) {
        Cvar_Set("r_dlightMode", mode);
        const auto floorColor = [&](bool hasMirror) {
            return Test_PixelAt(
                Test_Look(r, eye,
                          [&] {
                              if (hasMirror) r->RE_AddRefEntityToScene(Mirror(), false);
                              for (int i = 0; i < 40; ++i)
                                  r->RE_AddDlightToScene(floor + vector3_t{0, 0, 20}, 120, {0.02f, 0.02f, 0.02f});
                          }),
                eye, floor);
        };
        // Shows first that the lights reach the floor, since otherwise the next check would pass
        // with no light at all.
        EXPECT_GT(floorColor(false).g, Test_PaintOf({"5"}).g + 10) << mode;
        EXPECT_EQ(floorColor(true), floorColor(false)) << mode;
    }
}

TEST(View, TheSkyShowsEachSideOfItsBoxUprightAndCloudsOnlyAbove) {
    TestRenderer r;
    struct side_t {
        const char* suffix;
        vector3_t angles;
        uint8_t blue;
    };
    const side_t sides[] = {{"rt", {0, 0, 0}, 10},    {"bk", {0, 90, 0}, 50},   {"lf", {0, 180, 0}, 90},
                            {"ft", {0, 270, 0}, 130}, {"up", {-90, 0, 0}, 170}, {"dn", {90, 0, 0}, 210}};
    for (const side_t& side : sides) {
        // Red tells left from right, green top from bottom and blue one side from another, so a
        // side that is swapped, flipped or turned gives a wrong colour.
        r.AddImage(Str_Format("env/box_%s", side.suffix), 16, 16, [&side](int x, int y) {
            return rgba_t{static_cast<uint8_t>(x < 8 ? 0 : 200), static_cast<uint8_t>(y < 8 ? 0 : 200), side.blue, 255};
        });
    }
    r.AddShaders("sky { skyparms env/box 512 -\n { map $whiteimage\n blendFunc add\n rgbGen const ( 0.2 0 0 )\n } }\n"
                 "sun { cull none\n { map $whiteimage } }");

    mapScene_t scene = {.entities = {{"eye", vector3_t{0, 0, 100}}}};
    for (const bounds_t& wall : Scene_WallsAround({TEST_ROOM}, 16))
        scene.world.brushes.push_back(Scene_Box(wall, {"sky", CONTENTS_SOLID, SURF_SKY}));
    r.AddShaders("mirror { portal\n { map $whiteimage\n blendFunc filter\n depthWrite } }");
    Test_Enter(r, scene, {.decor = {{Scene_Box({{150, 120, 0}, {160, 180, 60}}, {"mirror", 0})}}});

    for (const side_t& side : sides) {
        const testFrame_t frame = Test_Look(r, {{30, -150, 170}, side.angles});
        // The cloud stage adds 0.2 x 255 = 51 red, except in the view straight down.
        const int clouds = side.angles.x > 0 ? 0 : 51;
        EXPECT_LE(Test_Distance(frame.At(30, 30), {clouds, 0, side.blue}), 1) << side.suffix;
        EXPECT_LE(Test_Distance(frame.At(130, 30), {200 + clouds, 0, side.blue}), 1) << side.suffix;
        EXPECT_LE(Test_Distance(frame.At(30, 130), {clouds, 200, side.blue}), 1) << side.suffix;
    }

    // The distance from the plane is what counts, so the entity may stand at y = 0 though the
    // mirror spans 120 to 180. The centre ray turns back along -x and meets the "lf" side, whose
    // blue is 90.
    const refEntity_t mirror = {.kind = REFENT_PORTAL_SURFACE, .position = {140, 0, 30}, .oldPosition = {140, 0, 30}};
    EXPECT_EQ(Test_Look(r, {{100, 150, 30}}, [&] { r->RE_AddRefEntityToScene(mirror, false); }).Center().b, 90);

    const testEye_t towardsSun = {{0, 0, 100}, Vec3_ToAngles({0.45f, 0.3f, 0.9f})};
    // A background pixel would mean a gap in the sky. Further down, r_fastsky turns the sky black
    // and drops the sun even though r_drawSun is still on.
    EXPECT_EQ(std::ranges::count(Test_Look(r, towardsSun).pixels, TEST_BACKGROUND), 0);
    Cvar_Set("r_drawSun", "1");
    EXPECT_EQ(Test_Look(r, towardsSun).Center(), (rgb_t{255, 255, 255}));
    Cvar_Set("r_fastsky", "1");
    EXPECT_EQ(Test_Look(r, towardsSun).Center(), (rgb_t{0, 0, 0}));
}

}  // namespace
