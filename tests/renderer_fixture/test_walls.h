// Rectangles that face an eye at the origin which looks along +x, as scene polygons or as the surfaces of a map.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "abi/scene.h"
#include "map_writer/map_writer.h"

// By default it fills TestRenderer's scene exactly, so that its texture does.
struct testWall_t {
    std::string shader;
    float distance = 100;

    // As parts of the picture, from its top left corner.
    float left = 0, top = 0, right = 1, bottom = 1;

    rgba_t color = RGBA_WHITE;
    int lightmap = NO_MAP_LIGHTMAP;
    int fog = NO_MAP_FOG;
};

// The point at that distance which is seen at that place of the picture.
constexpr vector3_t Test_PointAt(float distance, float across, float down) {
    return {distance, distance * (1 - 2 * across), distance * (1 - 2 * down)};
}

std::array<polyVertex_t, 4> Test_WallPolygon(const testWall_t& wall);

// Appends it as a planar face.
void Test_AddWall(mapLumps_t& lumps, const testWall_t& wall);

// A closed room round the origin whose own walls are not drawn. `addMore` may append other surfaces, lightmaps, or
// fogs that name one of `firstBrushes`.
std::vector<uint8_t> Test_WallMap(const std::vector<testWall_t>& walls,
                                  const std::function<void(mapLumps_t&)>& addMore = {},
                                  const std::vector<sceneBrush_t>& firstBrushes = {});
