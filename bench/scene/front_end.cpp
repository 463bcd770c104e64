/*
 * Times the renderer's front end on a map of 64 rooms with 20000 small faces, and apart from it
 * the sorting of surfaces by key. View goes round 64 fixed viewpoints, once with the default
 * settings and once with r_nocull and r_novis set. Sort hands the same unsorted keys to the
 * renderer's radix sort and to the standard stable sort.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "base/geometry.h"
#include "base/random.h"
#include "base/text.h"
#include "map_writer/scatter.h"
#include "renderer/scene/scene.h"
#include "renderer/scene/sort.h"
#include "renderer_fixture/test_renderer.h"
#include "renderer_fixture/test_walls.h"

namespace {

constexpr int SURFACE_COUNT = 20000;
constexpr int SHADER_COUNT = 100;
constexpr int ROOMS_ACROSS = 8;
constexpr float ROOM_PITCH = 640;
constexpr float ROOM_SIDE = 512;
constexpr int VIEW_COUNT = 64;

// Rooms stand in rows of eight. Room 10 is in column 2 of row 1, so its corner is at (1280, 640,
// 0). The pitch exceeds the side by 128, a gap that the doorways bridge.
bounds_t Room(int number) {
    const vector3_t corner =
        vector3_t{static_cast<float>(number % ROOMS_ACROSS), static_cast<float>(number / ROOMS_ACROSS), 0} * ROOM_PITCH;
    return {corner, corner + vector3_t{ROOM_SIDE, ROOM_SIDE, 256}};
}

// The negative widening shrinks the room, which keeps points 16 units clear of its walls, floor
// and ceiling.
vector3_t PointInAnyRoom(uint32_t& seed) {
    return Scatter_Point(seed,
                         Bounds_Widened(Room(static_cast<int>(Rand_Float(seed) * ROOMS_ACROSS * ROOMS_ACROSS)), -16));
}

// Small faces that look every way.
void ScatterFaces(const sceneModel_t&, mapLumps_t& lumps) {
    uint32_t seed = 1;
    for (int i = 0; i < SURFACE_COUNT; ++i) {
        Test_AddWall(lumps, {.shader = Str_Format("%i", i % SHADER_COUNT), .distance = 4});
        const vector3_t place = PointInAnyRoom(seed);
        const axis_t turn = Angles_ToAxis({0, 360 * Rand_Float(seed), 0});
        // The wall just added owns the last four vertexes. They are turned about the origin before
        // they are moved; the other way round they would swing about the origin of the map.
        for (worldVertex_t& vertex : std::span{lumps.vertexes}.last(4))
            vertex.position = place + Vec3_RotateByAxis(vertex.position, turn);
        // A direction, so it turns with the vertexes but is not moved.
        lumps.surfaces.back().vectors[2] = Vec3_RotateByAxis(lumps.surfaces.back().vectors[2], turn);
    }
}

// A square of rooms, each with a doorway to its neighbours at a place of its own.
std::vector<uint8_t> MakeMap() {
    uint32_t seed = 2;
    std::vector<bounds_t> rooms;
    for (int i = 0; i < ROOMS_ACROSS * ROOMS_ACROSS; ++i) {
        rooms.push_back(Room(i));
        for (const int axis : {PLANETYPE_X, PLANETYPE_Y}) {
            // The box begins at the room's far side and is as deep as the gap. Its offset along
            // that side is a multiple of 64 from 0 to 384, so that its width of 128 still ends
            // within the 512 of the side. In the last row and column it leads to no further room.
            const vector3_t corner = Room(i).mins + AXIS_IDENTITY[axis] * ROOM_SIDE +
                                     AXIS_IDENTITY[1 - axis] * (64 * std::floor(7 * Rand_Float(seed)));
            rooms.push_back({corner, corner + vector3_t{128, 128, 128}});
        }
    }

    mapScene_t scene = {.entities = {{"eye", vector3_t{100, 100, 100}}}};
    for (const bounds_t& wall : Scene_WallsAround(rooms, 16)) scene.world.brushes.push_back(Scene_Box(wall));
    return MapWriter_Serialize(MapWriter_Compile(scene, ScatterFaces));
}

// Each view is from another room, so the visible nodes are marked anew every time.
void View(benchmark::State& state, const char* settings) {
    static const std::vector map = MakeMap();
    TestRenderer r{std::string{"+set r_skipBackEnd 1 "} + settings};
    // The names are those that ScatterFaces gives its shaders, 0 to 99.
    for (int i = 0; i < SHADER_COUNT; ++i) r.AddImage(Str_Format("%i", i), RGBA_WHITE);
    r.StartWithoutDevice();
    r.LoadMap(map);

    uint32_t seed = 3;
    std::vector<sceneDef_t> scenes(VIEW_COUNT, r.Scene());
    for (sceneDef_t& scene : scenes) {
        scene.eyeOrigin = PointInAnyRoom(seed);
        scene.eyeAxes = Angles_ToAxis({0, 360 * Rand_Float(seed), 0});
    }

    size_t next = 0;
    for (auto _ : state) r.Show([&] { r->R_RenderScene(scenes[next++ % VIEW_COUNT]); });
}
BENCHMARK_CAPTURE(View, culled, "");
BENCHMARK_CAPTURE(View, unculled, "+set r_nocull 1 +set r_novis 1");

// Mostly the world's, with some entities and some fog.
std::vector<sortedSurf_t> Surfaces(int64_t count) {
    uint32_t seed = 1;
    // Gives 0 to limit - 1, from the upper 24 bits of the random number.
    const auto below = [&seed](uint32_t limit) { return (Rand_Next(seed) >> 8) % limit; };

    std::vector<sortedSurf_t> surfaces(count);
    for (sortedSurf_t& surface : surfaces) {
        // About one surface in ten belongs to one of 200 entities, and about one in twenty gets
        // the fog bit.
        const uint32_t entity = below(10) == 0 ? below(200) : ENTITY_NUMBER_WORLD;
        surface.key = below(400) << KEY_SHADER_SHIFT | entity << KEY_ENTITY_SHIFT | (below(20) == 0) << KEY_FOG_SHIFT;
    }
    return surfaces;
}

void Sort(benchmark::State& state, auto sort) {
    const std::vector unsorted = Surfaces(state.range());
    std::vector surfaces = unsorted;
    for (auto _ : state) {
        // The sort works in place, so each round must restore the disorder. The copy is timed too,
        // equally for both sorts, and allocates nothing since the sizes match.
        surfaces = unsorted;
        sort(surfaces);
        benchmark::DoNotOptimize(surfaces.data());
    }
}

void RadixSort(benchmark::State& state) {
    // Allocated once, outside the timed loop, while the standard sort obtains its buffer within
    // each call.
    std::vector<sortedSurf_t> scratch(state.range());
    Sort(state, [&](std::span<sortedSurf_t> surfaces) { R_SortSurfaces(surfaces, scratch); });
}
BENCHMARK(RadixSort)->Arg(5000);

void StableSort(benchmark::State& state) {
    Sort(state, [](std::span<sortedSurf_t> surfaces) { std::ranges::stable_sort(surfaces, {}, &sortedSurf_t::key); });
}
BENCHMARK(StableSort)->Arg(5000);

}  // namespace
