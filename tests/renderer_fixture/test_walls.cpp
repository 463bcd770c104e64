/*
 * Places rectangles by their share of the picture and turns them into polygons or map surfaces.
 * Both forms take their corners from Test_WallPolygon(), so they cover the same pixels.
 */
#include "renderer_fixture/test_walls.h"

#include "base/bytes.h"

// Goes round from the top left as the eye sees it. The defaults give (100, 100, 100), (100, -100,
// 100), (100, -100, -100) and (100, 100, -100), since +y is left.
std::array<polyVertex_t, 4> Test_WallPolygon(const testWall_t& wall) {
    const auto corner = [&wall](float s, float t) {
        const vector3_t position = Test_PointAt(wall.distance, s ? wall.right : wall.left, t ? wall.bottom : wall.top);
        return polyVertex_t{position, {s, t}, wall.color};
    };
    return {corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)};
}

void Test_AddWall(mapLumps_t& lumps, const testWall_t& wall) {
    constexpr vector3_t NORMAL = {-1, 0, 0};
    // The surface notes where its vertexes and indexes will start, so it has to be added before
    // they are.
    lumps.surfaces.push_back({.shader = MapWriter_Shader(lumps, {wall.shader}),
                              .fog = wall.fog,
                              .kind = MAPSURF_PLANAR,
                              .vertexes = {static_cast<int32_t>(lumps.vertexes.size()), 4},
                              .indexes = {static_cast<int32_t>(lumps.indexes.size()), 6},
                              .lightmap = wall.lightmap,
                              .vectors = {{}, {}, NORMAL}});
    // Counted from the surface's own first vertex, so they are the same for each wall.
    for (const int32_t index : {0, 1, 2, 0, 2, 3}) lumps.indexes.push_back(index);

    for (const polyVertex_t& corner : Test_WallPolygon(wall)) {
        const auto [s, t] = corner.texCoord;
        lumps.vertexes.push_back({corner.position, {s, t}, {s, t}, NORMAL});
        Bytes_Store(lumps.vertexes.back().color, wall.color);
    }
}

std::vector<uint8_t> Test_WallMap(const std::vector<testWall_t>& walls, const std::function<void(mapLumps_t&)>& addMore,
                                  const std::vector<sceneBrush_t>& firstBrushes) {
    constexpr vector3_t CORNER = {1024, 1024, 1024};
    mapScene_t scene = {.world = {firstBrushes}, .entities = {{"info_player_start", vector3_t{}}}};
    for (const bounds_t& box : Scene_WallsAround({{-CORNER, CORNER}}, 16))
        scene.world.brushes.push_back(Scene_Box(box));

    return MapWriter_Serialize(MapWriter_Compile(scene, [&](const sceneModel_t&, mapLumps_t& lumps) {
        for (const testWall_t& wall : walls) Test_AddWall(lumps, wall);
        // Calling an empty std::function would throw, and the default is empty.
        if (addMore) addMore(lumps);
    }));
}
