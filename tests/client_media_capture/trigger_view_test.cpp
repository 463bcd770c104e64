/*
 * Checks which polygons the client's view of triggers, clips and slick surfaces adds to the scene.
 * `Scene` describes a small map in code, `Load` writes it as a file, loads it and builds the view
 * from it, and `Shown` switches on one kind and returns what was drawn. `Load` must therefore run
 * before `Shown`. The map, the frustum and the console variables are global, so the fixture sets
 * the frustum for each test and clears the map afterwards.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "abi/surface.h"
#include "base/geometry.h"
#include "base/text.h"
#include "client/trigger_view.h"
#include "client_fixture/test_client.h"
#include "collision/collision.h"
#include "common/cvar.h"
#include "map_writer/map_writer.h"

using testing::HasSubstr;

namespace {

constexpr bounds_t TRIGGER = {{0, 100, 0}, {16, 116, 16}};
constexpr vector3_t TRIGGER_ORIGIN = {0, 0, 64};
constexpr bounds_t CLIP = {{0, 0, 0}, {32, 32, 32}};
constexpr bounds_t SLICK_FLOOR = {{100, 0, 0}, {132, 32, 16}};
constexpr bounds_t SLICK_WALL = {{200, 0, 0}, {232, 32, 32}};
// A sixteenth is exact in binary, so corners can be compared with == and need no tolerance.
constexpr float LIFT = 1.0f / 16;

// The trigger's box occurs twice, once in an entity that is no trigger, so drawing that one too
// would double the number of faces. The odd capitals of the class name check that case is ignored.
mapScene_t Scene() {
    sceneBrush_t wall = Scene_Box(SLICK_WALL);
    // Only the side facing +x turns slick, which gives the map an upright slick face that must
    // stay undrawn.
    for (sceneSide_t& side : wall.sides)
        if (side.normal.x > 0) side.shader.surfaceFlags = SURF_SLICK;

    mapScene_t scene;
    scene.world.brushes = {Scene_Box(CLIP, {"clip", CONTENTS_PLAYERCLIP}),
                           Scene_Box(SLICK_FLOOR, {"ice", CONTENTS_SOLID, SURF_SLICK}), wall};
    scene.entities = {
        {.className = "Trigger_Multiple", .origin = TRIGGER_ORIGIN, .model = {{Scene_Box(TRIGGER)}}},
        {.className = "func_wall", .model = {{Scene_Box(TRIGGER)}}},
    };
    scene.hasVisibility = false;
    return scene;
}

class TriggerView : public testing::Test {
protected:
    TriggerView() {
        // Everything is in front of planes that lie far behind.
        Test_SetViewFrustum({plane_t{{1, 0, 0}, -1e6f, PLANETYPE_X},
                             {{1, 0, 0}, -1e6f, PLANETYPE_X},
                             {{1, 0, 0}, -1e6f, PLANETYPE_X},
                             {{1, 0, 0}, -1e6f, PLANETYPE_X},
                             {{1, 0, 0}, -1e6f, PLANETYPE_X}});
    }
    ~TriggerView() override { CM_ClearMap(); }

    // The old map is cleared first, so a client load cannot be answered from a map already in
    // memory. The view is built last because it is made from the loaded map.
    void Load(const mapLumps_t& lumps) const {
        client.AddFile("maps/t.bsp", MapWriter_Serialize(lumps));
        CM_ClearMap();
        CM_LoadMap("maps/t.bsp", true);
        CL_BuildTriggerVis();
    }

    // The polygons of one kind.
    static std::vector<std::vector<polyVertex_t>> Shown(const char* variable) {
        // Every switch is set each time, so none stays on from an earlier call. A name that
        // matches none, such as "", turns all three off.
        for (const char* name : {"r_renderTriggerBrushes", "r_renderClipBrushes", "r_renderSlickSurfaces"})
            Cvar_Set(name, Str_Equal(name, variable) ? "1" : "0");
        // Takes away polygons left from before, so that the result holds those of this call alone.
        Test_TakePolygons();
        CL_AddTriggerVisToScene();
        return Test_TakePolygons();
    }

    TestClient client;
};

// Corners lie off the face by a sixteenth, and follow each other round it.
void ExpectBoxFaces(const std::vector<std::vector<polyVertex_t>>& faces, bounds_t box) {
    ASSERT_EQ(faces.size(), 6u);
    for (const auto& face : faces) {
        ASSERT_EQ(face.size(), 4u);
        bounds_t bounds = Bounds_Clear();
        for (const polyVertex_t& vertex : face) Bounds_AddPoint(vertex.position, bounds);
        const vector3_t size = bounds.maxs - bounds.mins;
        // A flat face has no extent along one axis. If that is neither x nor y, z is assumed, and
        // the next check confirms it.
        const int flatAxis = size.x == 0 ? 0 : size.y == 0 ? 1 : 2;
        ASSERT_EQ(size[flatAxis], 0) << "a face is flat";
        const float at = bounds.mins[flatAxis];
        EXPECT_TRUE(at == box.mins[flatAxis] - LIFT || at == box.maxs[flatAxis] + LIFT) << at;

        for (size_t i = 0; i < 4; ++i) {
            // The last corner is paired with the first. A side of an axial rectangle changes one
            // coordinate, while a diagonal would change two.
            const vector3_t edge = face[(i + 1) % 4].position - face[i].position;
            const int changed = (edge.x != 0) + (edge.y != 0) + (edge.z != 0);
            EXPECT_EQ(changed, 1) << "no diagonal";
        }
    }
}

TEST_F(TriggerView, TriggersClipsAndSlickFloorsAreDrawnEachWhileSwitchedOn) {
    Load(MapWriter_Compile(Scene()));
    EXPECT_STREQ(Cvar_GetStringValue("r_renderClipBrushesShader"), "tcRenderShader");
    // The brush is stored relative to its entity, so it must show up 64 higher, from z = 64 to 80
    // before the lift.
    ExpectBoxFaces(Shown("r_renderTriggerBrushes"), {TRIGGER.mins + TRIGGER_ORIGIN, TRIGGER.maxs + TRIGGER_ORIGIN});
    ExpectBoxFaces(Shown("r_renderClipBrushes"), CLIP);

    const auto slick = Shown("r_renderSlickSurfaces");
    ASSERT_EQ(slick.size(), 1u) << "only the top of the slick floor";
    for (const polyVertex_t& vertex : slick[0]) {
        EXPECT_EQ(vertex.position.z, SLICK_FLOOR.maxs.z + LIFT);
        EXPECT_EQ(vertex.color, (rgba_t{0, 64, 128, 255}));
        EXPECT_EQ(vertex.texCoord.s, -vertex.position.x / 32);
    }
    EXPECT_TRUE(Shown("").empty());

    // Behind one of the planes.
    Test_SetViewFrustum({plane_t{{1, 0, 0}, 1000, PLANETYPE_X},
                         {{1, 0, 0}, -1e6f, PLANETYPE_X},
                         {{1, 0, 0}, -1e6f, PLANETYPE_X},
                         {{1, 0, 0}, -1e6f, PLANETYPE_X},
                         {{1, 0, 0}, -1e6f, PLANETYPE_X}});
    // The clip brush ends at x = 32, which is 968 behind the plane at 1000. One such plane is
    // enough, though the brush is in front of the other four.
    EXPECT_TRUE(Shown("r_renderClipBrushes").empty());
}

// Deliberate, see docs/choices.md: bad model numbers are skipped and the text ends the walk.
TEST_F(TriggerView, HostileEntityTextIsSkippedOrEndsTheWalk) {
    mapLumps_t lumps = MapWriter_Compile(Scene());
    const std::string world = "{\n\"classname\" \"worldspawn\"\n}\n";
    // The first two name models the map does not have. The other two break off after a key without
    // a value, and the third names the real model 1, so drawing nothing there shows that an
    // unfinished entity is dropped.
    for (const std::string& text : {world + "{ \"classname\" \"trigger_once\" \"model\" \"*99\" }",
                                    world + "{ \"classname\" \"trigger_once\" \"model\" \"*-3\" }",
                                    world + "{ \"classname\" \"trigger_once\" \"model\" \"*1\" \"origin\"",
                                    world + "{ \"classname\" \"trigger_once\" \"model\""}) {
        lumps.entityText = text;
        Load(lumps);
        EXPECT_TRUE(Shown("r_renderTriggerBrushes").empty()) << text;
    }
    // Here the second entity lacks its opening brace, which is an error and not a quiet end.
    lumps.entityText = world + "\"classname\" \"trigger_once\"";
    EXPECT_THAT(Test_ErrorOf([&] { Load(lumps); }), HasSubstr("mape is borked"));
}

}  // namespace
