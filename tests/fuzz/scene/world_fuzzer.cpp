// Loads a map into the renderer, asks it everything, and runs the front end and the tessellators over it.
#include <algorithm>

#include "base/geometry.h"
#include "fuzz/fuzzer.h"
#include "map_writer/scatter.h"
#include "scene/test_rooms.h"

namespace {

// Four rounds turn the view through 0, 90, 180 and 270 degrees and use each of the two
// r_dlightMode values twice.
constexpr int ROUNDS = 4;

// Sky, portal, autosprite and fog each take their own way through the renderer. Names 3, 4 and 5
// have no script here and rest on the white images that Fuzz_Run adds.
constexpr const char* SHADERS = R"(
    0 { skyparms - 512 -
        { map $whiteimage } }
    1 { portal
        { map $whiteimage } }
    2 { cull none
        deformVertexes autosprite2
        { map $whiteimage } }
    mist { surfaceParm fog
        fogParms ( 1 1 1 ) 100 }
)";

void AskAround(TestRenderer& r, vector3_t point, vector3_t other, int round) {
    std::array<vector3_t, 64> points;
    std::array<markFragment_t, 16> fragments;
    // The mark is a triangle thrown 200 units downwards. The fixed arrays allow 64 points and 16
    // fragments, a limit that the renderer must keep to on a crowded map.
    r->RE_ProjectMark(std::array{point, other, point + vector3_t{0, 90, 0}}, {0, 0, -200}, points, fragments);
    r->RE_SampleLightGrid(point);
    r->RE_PointInPVS(point, other);
    // Room for seven characters and the terminator, so longer entity words have to be cut. Each
    // round asks for one more token.
    std::array<char, 8> token;
    r->RE_NextEntityToken(token);

    Cvar_SetInteger("r_dlightMode", round % 2);
    r.Show([&] {
        r->RE_AddRefEntityToScene({.model = r->RE_RegisterModel("*1"), .axes = AXIS_IDENTITY}, false);
        // Equal positions make the portal a mirror, which needs no camera entity.
        r->RE_AddRefEntityToScene(
            {.kind = REFENT_PORTAL_SURFACE, .position = {-190, 0, 50}, .oldPosition = {-190, 0, 50}}, false);
        r->RE_AddLinearLightToScene(point, other, 300, {1, 1, 1});
        r->R_RenderScene(Test_SceneFrom(r, {point, {0, 90.0f * static_cast<float>(round), 0}}));
    });
}

// Nine control points, row by row, with the middle column raised. The first row does not depend on
// y or rise, so all strips share it: heights 10, 22, 10. With a rise of 2 the middle of the last
// row is 12 + 2 * 2 above the edges, at 26.
scenePatch_t Strip(float y, float rise) {
    scenePatch_t patch = {{"5"}, 3, 3};
    for (const float row : {0.0f, 1.0f, 2.0f})
        for (const float x : {-50.0f, 0.0f, 50.0f})
            patch.points.push_back({x, y * row, 10 + (x == 0 ? 12 + rise * row : 0)});
    return patch;
}

}  // namespace

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    // One strip runs to y = 80 and the other to y = -80. They meet along y = 0 but curve
    // differently, which gives the stitching an edge to work on.
    mapScene_t scene = {.world = {.patches = {Strip(40, 0), Strip(-40, 2)}},
                        .worldKeys = {{"remapshader", "3;4"}, {"gridsize", "64 64 128"}},
                        .entities = {{"eye", vector3_t{0, 0, 100}}}};
    for (const bounds_t& wall : Scene_WallsAround({TEST_ROOM}, 16))
        scene.world.brushes.push_back(Test_Painted(Scene_Box(wall)));
    // The one entity with a brush model, which AskAround draws as "*1".
    scene.entities.push_back({.className = "crate", .model = {{Scene_Box({{0, 0, 0}, {20, 20, 20}})}}});

    mapLumps_t lumps =
        MapWriter_CompileDrawn(scene, {.meshes = {{{"5"}, {{{-90, -90, 5}}, {{-90, 0, 5}}, {{0, -90, 5}}}, {0, 1, 2}}},
                                       .flares = {{{"5"}, {0, 0, 150}, {1, 1, 1}}},
                                       .fogs = {{"mist", {TEST_ROOM.mins, {200, 200, 40}}}}});
    // Patches are stitched only when their level of detail is measured from the same bounds, which
    // these vectors hold. This counts on the two strips being the first two surfaces.
    std::ranges::copy(lumps.surfaces[0].vectors, lumps.surfaces[1].vectors);  // the patches are to be stitched
    const std::vector lit = MapWriter_Serialize(lumps);

    // The second seed is the same map without lightmaps, so that lighting is also tried without
    // them.
    lumps.lightmaps.clear();
    return {lit, MapWriter_Serialize(lumps)};
}

void Fuzz_Run(std::span<const uint8_t> input) {
    static TestRenderer r{"+set r_flares 1 +set r_marksOnTriangleMeshes 1"};
    // The script and the images must be in place before the renderer starts and the map looks for
    // its shaders.
    r.core.AddFile("scripts/fuzz.shader", SHADERS);
    for (const char* name : {"3", "4", "5"}) r.AddImage(name, RGBA_WHITE);

    // One catch around everything: a map that is refused is not asked about, and an error in one
    // round ends the remaining rounds.
    Test_Catch([&] {
        r.StartWithoutDevice();
        r.LoadMap(input);
        // Starts at 1 for every input, so the same file always gets the same points and a failure
        // can be repeated.
        uint32_t seed = 1;
        for (int round = 0; round < ROUNDS; ++round) {
            const vector3_t point = Scatter_Point(seed, TEST_ROOM);
            AskAround(r, point, Scatter_Point(seed, TEST_ROOM), round);
        }
    });
    Test_TakeOutput();
}
