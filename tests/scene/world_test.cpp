// Loading maps, sound and damaged, and what can be asked of one without drawing it.
#include <gmock/gmock.h>

#include <algorithm>

#include "base/geometry.h"
#include "base/random.h"
#include "collision/collision.h"
#include "renderer/images/image.h"
#include "renderer/scene/lighting.h"
#include "renderer/shaders/registry.h"
#include "renderer/state.h"
#include "renderer/world/loading.h"
#include "renderer_fixture/test_walls.h"
#include "scene/test_rooms.h"

using testing::HasSubstr;

namespace {

using damage_t = std::function<void(mapLumps_t&)>;

// A patch of 3 x 3 control points, 40 apart, around (100, -100). Only the middle one is raised, to
// 60, and as it weighs a quarter there, the surface peaks at 10 + 50 / 4 = 22.5.
scenePatch_t Dome(const sceneShader_t& shader) {
    scenePatch_t patch = {shader, 3, 3};
    for (const float y : {-40.0f, 0.0f, 40.0f})
        for (const float x : {-40.0f, 0.0f, 40.0f})
            patch.points.push_back({x + 100, y - 100, x == 0 && y == 0 ? 60.0f : 10.0f});
    return patch;
}

mapSurface_t& First(mapLumps_t& lumps, mapSurfaceKind_t kind) {
    return *std::ranges::find(lumps.surfaces, kind, &mapSurface_t::kind);
}

class World : public testing::Test {
protected:
    World() {
        r.AddImage("5", RGBA_WHITE);
        r.AddShaders("glass { surfaceParm nomarks\n { map $whiteimage } }");
    }

    static const mapLumps_t& Sound() {
        // Compiled once and shared by the tests, so Load damages a copy.
        static const mapLumps_t lumps = [] {
            const sceneMesh_t sign = {{"5"}, {{{-90, -90, 5}}, {{-90, 0, 5}}, {{0, -90, 5}}}, {0, 1, 2}};
            return MapWriter_CompileDrawn(
                Test_Rooms(), {.decor = {{Scene_Box({{60, 60, 0}, {160, 160, 4}}, {"glass"})}, {Dome({"5"})}},
                               .meshes = {sign},
                               .fogs = {{"glass", {{700, 300, 0}, {1000, 700, 20}}}}});
        }();
        return lumps;
    }

    // What it printed, or the error.
    std::string Load(const damage_t& damage = [](mapLumps_t&) {}) {
        mapLumps_t lumps = Sound();
        damage(lumps);
        r.StartWithoutDevice();
        // Drops the start-up output, so that only what loading prints is returned.
        Test_TakeOutput();
        const std::optional error = Test_Catch([&] { r.LoadMap(MapWriter_Serialize(lumps)); });
        return error ? "error: " + error->message : Test_TakeOutput();
    }

    // Of a square of that side, shot straight down at the floor.
    struct mark_t {
        int fragments;
        float area;
    };

    // The projection reaches 20 units down from the center. The two limits become the sizes of the
    // output spans.
    mark_t Mark(vector3_t center, float side, size_t maxPoints = 384, size_t maxFragments = 128) const {
        const float h = side / 2;
        const std::array square = {center + vector3_t{-h, -h, 0}, center + vector3_t{-h, h, 0},
                                   center + vector3_t{h, h, 0}, center + vector3_t{h, -h, 0}};
        std::vector<vector3_t> points(maxPoints);
        std::vector<markFragment_t> fragments(maxFragments);

        mark_t mark = {r->RE_ProjectMark(square, {0, 0, -20}, points, fragments), 0};
        for (const auto [first, count] : std::span{fragments}.first(mark.fragments)) {
            winding_t flat = {points.begin() + first, points.begin() + first + count};
            // Flattened, a sloping fragment counts for the floor area it covers, not for its
            // larger true area. Surfaces above one another are each added, so the sum can exceed
            // the square.
            for (vector3_t& point : flat) point.z = 0;
            mark.area += Winding_Area(flat);
        }
        return mark;
    }

    TestRenderer r;
};

TEST_F(World, DamageIsRefusedOrReported) {
    const auto unterminate = [](auto& name) { std::ranges::fill(name, 'x'); };
    const auto reshape = [](int width, int height) {
        return [=](mapLumps_t& map) {
            First(map, MAPSURF_PATCH).patchWidth = width, First(map, MAPSURF_PATCH).patchHeight = height;
        };
    };
    // The sound map has a single fog, at index 0, so 1 is the first index past the end. Damage
    // that yields only a warning leaves a loaded map, and so does an empty one.
    const std::pair<damage_t, const char*> cases[] = {
        {[](mapLumps_t&) {}, "1 meshes, 1 trisurfs, 0 flares"},
        {[](mapLumps_t& map) { map = {}; }, "stitched 0 LoD cracks\n...loaded 0 faces, 0 meshes, 0 trisurfs, 0 flares"},
        {[](mapLumps_t& map) { map.surfaces[1].fog = 1; },
         "error: RE_LoadWorldMap: maps/test.bsp has a surface with a bad fog"},
        {[](mapLumps_t& map) { map.surfaces[1].fog = -2; }, "bad fog"},
        {[&](mapLumps_t& map) { unterminate(map.fogs[0].shader); }, "has a shader name without an end"},
        {[&](mapLumps_t& map) { unterminate(map.shaders[map.surfaces[0].shader].name); },
         "has a shader name without an end"},
        {reshape(1, 9), "has a bad patch size"},
        {reshape(67, 3), "has a bad patch size"},
        {[](mapLumps_t& map) { map.fogs[0].visibleSide = 9999; }, "bad fog side offset"},
        {[](mapLumps_t& map) { First(map, MAPSURF_PLANAR).vertexes.count = 65; },
         "WARNING: MAX_FACE_POINTS exceeded: 65"},
        {[](mapLumps_t& map) { map.lightGrid.pop_back(); }, "WARNING: light grid mismatch"},
        {[](mapLumps_t& map) { map.entityText = "{ gridsize \"0 64\" }"; }, "WARNING: light grid mismatch"},
        {[](mapLumps_t& map) { map.entityText = "{ remapshader1 ab }"; }, "WARNING: no semi colon in shaderremap 'ab'"},
        {[](mapLumps_t& map) { map.submodels.resize(1024); }, "error: R_LoadSubmodels: R_AllocModel() failed"},
    };

    for (const auto& [damage, expected] : cases) {
        const std::string said = Load(damage);
        EXPECT_THAT(said, HasSubstr(expected));
        // The world is set exactly when loading succeeded. The next load is refused even if this
        // one failed.
        EXPECT_EQ(renderer.world == nullptr, said.starts_with("error"));
        EXPECT_EQ(Test_ErrorOf([&] { r->RE_LoadWorldMap("other"); }), "ERROR: attempted to redundantly load world map");
    }
}

// Two arches in a row, the second rising more towards its far end, so that it is cut into more strips across.
TEST_F(World, PatchesThatTouchAreStitchedWhereTheirStripsDiffer) {
    const auto arch = [](float nearX, float farX, float nearRise, float farRise) {
        scenePatch_t patch = {{"5"}, 3, 3};
        for (const float share : {0.0f, 0.5f, 1.0f})
            for (const float y : {-100.0f, 0.0f, 100.0f})
                patch.points.push_back(
                    {nearX + (farX - nearX) * share, y, 150 + (y == 0 ? nearRise + (farRise - nearRise) * share : 0)});
        return patch;
    };
    const auto stitched = [&](std::vector<scenePatch_t> patches) {
        r.StartWithoutDevice();
        Test_TakeOutput();
        r.LoadMap(MapWriter_Serialize(MapWriter_CompileDrawn(Test_Rooms(), {.decor = {.patches = patches}})));
        const std::string said = Test_TakeOutput();
        return std::stoi(said.substr(said.find("stitched ") + 9));
    };

    // The arches meet at x = 0 with the same rise of 20, so they share an edge but cut it
    // differently. In the second pair a gap of 10 units keeps them from being stitched.
    EXPECT_GT(stitched({arch(-150, 0, 20, 20), arch(0, 150, 20, 90)}), 0);
    EXPECT_EQ(stitched({arch(-150, -10, 20, 20), arch(0, 150, 20, 90)}), 0) << "apart";
}

// Deliberate, see docs/choices.md: queries without a world answer 0.
TEST_F(World, QueriesWithoutOneAnswerNothing) {
    r.StartWithoutDevice();
    EXPECT_EQ(Test_ErrorOf([&] { r->RE_LoadWorldMap("none"); }), "RE_LoadWorldMap: couldn't load none");

    char token[8];
    EXPECT_FALSE(r->RE_NextEntityToken(std::span{token}));
    EXPECT_FALSE(r->RE_PointInPVS({}, {}));
    EXPECT_FALSE(r->RE_SampleLightGrid({}));
    EXPECT_EQ(Mark({}, 10).fragments, 0);
    EXPECT_EQ(Test_ErrorOf([&] { r->R_RenderScene({}); }), "R_RenderScene: NULL worldmodel");
}

TEST_F(World, EntityTextIsReadInCirclesAndMayRemapShaders) {
    Load([](mapLumps_t& map) { map.entityText = "{ \"remapshader2\" \"5;glass\" } last"; });
    EXPECT_EQ(R_FindLoadedShader("5")->remapTarget, R_FindLoadedShader("glass"));

    std::string tokens;
    for (int i = 0; i < 7; ++i) {
        // Room for five characters and the terminator, so "remapshader2" comes out as "remap". The
        // sixth call finds the end and returns false, and the seventh starts again at the opening
        // brace.
        char token[6];
        tokens += r->RE_NextEntityToken(std::span{token}) ? std::string{token} + ' ' : "| ";
    }
    EXPECT_EQ(tokens, "{ remap 5;gla } last | { ");
}

TEST_F(World, SightBetweenPointsIsTheCollisionModels) {
    r.imports.CM_ClusterPVS = CM_ClusterPVS;
    Load();
    // The renderer asks the collision module about clusters, so both must have the same map
    // loaded. The last point, at z = -8, is inside the floor and sees nothing. The collision model
    // is not held by the fixture, hence the clearing at the end.
    CM_LoadMap("maps/test.bsp", false);
    EXPECT_TRUE(r->RE_PointInPVS({0, 0, 100}, {140, 400, 50}));
    EXPECT_FALSE(r->RE_PointInPVS({0, 0, 100}, {950, 650, 50}));
    EXPECT_FALSE(r->RE_PointInPVS({0, 0, 100}, {0, 0, -8}));
    CM_ClearMap();
}

TEST_F(World, LightmapsAreMergedIntoAsFewAtlasesAsFit) {
    struct case_t {
        int count, maxSize, width, height, perAtlas;
    };
    // The atlas grows only until the count fits or maxSize is reached: 10 lightmaps need 1024 x
    // 512, with room for 21, as 512 x 256 holds just 3. At 2048 x 2048 the room ends at 225, so
    // 999 take several atlases.
    for (const case_t& c : {case_t{1, 2048, 256, 256, 1},
                            {3, 2048, 512, 256, 3},
                            {10, 2048, 1024, 512, 21},
                            {999, 2048, 2048, 2048, 225},
                            {10, 256, 256, 256, 1}}) {
        const lightmapLayout_t layout = R_ChooseLightmapAtlas(c.count, c.maxSize);
        EXPECT_EQ(std::tuple(layout.width, layout.height, layout.columns * layout.rows),
                  std::tuple(c.width, c.height, c.perAtlas));
    }

    // Index 29 is cell 8 of the second atlas. With 7 columns and 3 rows that is column 1, row 1,
    // hence the equal offsets.
    const lightmapPlace_t place = R_PlaceLightmap(R_ChooseLightmapAtlas(10, 2048), 21 + 8);
    EXPECT_EQ(std::tuple(place.image, place.offset.s * 1024, place.offset.t * 512), std::tuple(1, 134.0f, 134.0f));

    Cvar_Set("r_mergeLightmaps", "0");
    // One byte short of two lightmaps still makes two images: a partial last one counts.
    Load([](mapLumps_t& map) { map.lightmaps.resize(2 * LIGHTMAP_BYTES - 1); });
    EXPECT_EQ(worldLightmaps.images.size(), 2u);
}

// Two points along x, 64 apart, and a black one in a wall behind them. All light comes from +y.
TEST_F(World, EntitiesAreLitByTheGridAndByDynamicLights) {
    Load([](mapLumps_t& map) {
        map.submodels[0].bounds = {{-10, 0, 0}, {130, 0, 0}};
        map.lightGrid = {{{100, 0, 0}, {0, 40, 0}, {64, 64}}, {{200, 0, 0}, {0, 80, 0}, {64, 64}}, {}};
    });
    // Bounds from -10 to 130 hold grid points at x = 0, 64 and 128. The sample at 16 takes three
    // quarters of the first and one quarter of the second: 75 + 50 = 125 ambient, then scaled by
    // 0.6, and 30 + 20 = 50 directed.
    const lightSample_t between = *r->RE_SampleLightGrid({16, 0, 0});
    EXPECT_NEAR(between.ambient.x, 125 * 0.6f, 0.01f);
    EXPECT_NEAR(between.directed.y, 50, 0.01f);
    EXPECT_GT(between.direction.y, 0.999f);
    // The black point is left out and the remaining weight scaled up, so the 80 is not dimmed. The
    // y of 30, outside the grid, is clamped to it.
    EXPECT_NEAR(r->RE_SampleLightGrid({100, 30, 0})->directed.y, 80, 0.01f);

    // Eight units count as sixteen: 16 x 8 x 8 / (16 x 16) = 4.
    sceneLight_t light = {.origin = {16, 0, 8}, .color = {0, 0, 1}, .radius = 8};
    sceneState_t scene = {};
    scene.lights = {&light, 1};
    sceneEntity_t entity = {
        {.fxFlags = RFX_LIGHTING_ORIGIN, .lightPoint = {16, 0, 0}, .axes = Angles_ToAxis({0, 90, 0})}};
    R_LightEntity(scene, entity);
    // Red is 125 x 0.6 + 32 = 107, and the other channels get just the 32. The direction weighs
    // the grid's +y by 50 and the light's +z by 4, then is turned into the entity's axes, where
    // the world's +y is x.
    EXPECT_EQ(entity.ambientBytes, (rgba_t{107, 32, 32, 255}));
    EXPECT_LT(Vec3_Distance(entity.directedColor, {0, 50, 4}), 0.01f);
    EXPECT_LT(Vec3_Distance(entity.lightDirection, Vec3_Normalized({50, 0, 4})), 0.01f);

    scene = {{.flags = RDFLAG_NO_WORLD_MODEL}};
    // While this is set the entity keeps the lighting it has, so it must be cleared before asking
    // again.
    entity.lightingDone = false;
    R_LightEntity(scene, entity);
    EXPECT_EQ(entity.ambientBytes, (rgba_t{182, 182, 182, 255}));
}

TEST_F(World, MarkFragmentsAddUpToWhatTheMarkCovers) {
    Load();
    const mark_t whole = Mark({3, 5, 2}, 40);
    EXPECT_GT(whole.fragments, 1);
    EXPECT_NEAR(whole.area, 1600, 16);
    // The square spans x 170 to 210 and the room ends at 200, so 30 of its 40 units count.
    EXPECT_NEAR(Mark({190, 0, 2}, 40).area, 30 * 40, 16) << "a quarter is in the wall";
    // From z = 35 the projection ends at 15. Under this square the dome is between 19 and 22.5
    // high, so it is reached and the floor at 0 is not.
    EXPECT_NEAR(Mark({100, -100, 35}, 30).area, 900, 16) << "the dome, with the floor out of reach";
    EXPECT_NEAR(Mark({110, 110, 6}, 20).area, 400, 8) << "the floor, but not the glass on it";

    // The sign's mesh lies over the floor here, at z = 5. It is skipped until
    // r_marksOnTriangleMeshes is on, and then floor and mesh give 400 each.
    EXPECT_NEAR(Mark({-70, -70, 6}, 20).area, 400, 8);
    Cvar_Set("r_marksOnTriangleMeshes", "1");
    EXPECT_NEAR(Mark({-70, -70, 6}, 20).area, 800, 16);

    // Small buffers cut the result short instead of failing: a limit of 1 gives one fragment, and
    // two points can't hold even a triangle.
    EXPECT_EQ(Mark({3, 5, 2}, 40, 384, 1).fragments, 1);
    EXPECT_EQ(Mark({3, 5, 2}, 40, 2).fragments, 0);
    EXPECT_EQ(Mark({3, 5, 2}, 40, 384, 0).fragments, 0);
}

}  // namespace
