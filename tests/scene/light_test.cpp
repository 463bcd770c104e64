// The light that the map writer bakes into the lightmaps, read from the lumps it writes.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "scene/test_rooms.h"

namespace {

// The texels of a surface's lightmap whose centres its vertexes surround, green only.
std::vector<int> TexelsOf(const mapLumps_t& lumps, const mapSurface_t& surface) {
    float low[2] = {LIGHTMAP_SIDE, LIGHTMAP_SIDE}, high[2] = {0, 0};
    for (int i = 0; i < surface.vertexes.count; ++i) {
        for (int axis = 0; axis < 2; ++axis) {
            const float texel = lumps.vertexes[surface.vertexes.first + i].lightmap[axis] * LIGHTMAP_SIDE - 0.5f;
            low[axis] = std::min(low[axis], texel);
            high[axis] = std::max(high[axis], texel);
        }
    }

    std::vector<int> texels;
    const uint8_t* page = &lumps.lightmaps.at(static_cast<size_t>(surface.lightmap) * LIGHTMAP_BYTES);
    for (auto y = static_cast<int>(std::ceil(low[1])); y <= static_cast<int>(high[1]); ++y)
        for (auto x = static_cast<int>(std::ceil(low[0])); x <= static_cast<int>(high[0]); ++x)
            texels.push_back(page[3 * (y * LIGHTMAP_SIDE + x) + 1]);
    return texels;
}

int StoredLevel(float light) {
    return static_cast<int>(std::lround(64 * std::pow(light, 1 / 2.2)));
}

// A vault from wall to wall of the first room, steep enough that triangles four to a span would hang below it by more
// than its samples stand off it; a lamp inside it lights all of it.
TEST(Light, ACurvedPatchIsNotInTheShadeOfItsOwnTriangles) {
    constexpr float SPRING = 120, RISE = 120;
    mapScene_t scene = Test_Rooms();
    scene.entities.push_back({"light", vector3_t{0, 0, SPRING + 10}, {{"light", "500"}}});
    sceneLook_t look = {.lighting = {.ambient = {}, .luxelSize = 8}};
    scenePatch_t vault = {{"vault", CONTENTS_SOLID, SURF_NONSOLID}, 3, 3};
    for (const float x : {-100.0f, 0.0f, 100.0f})
        for (const float y : {TEST_ROOM.mins.y, 0.0f, TEST_ROOM.maxs.y})
            vault.points.push_back({x, y, SPRING + (y == 0 ? RISE : 0)});
    look.decor.patches = {vault};

    const mapLumps_t lumps = MapWriter_CompileDrawn(scene, look);
    const std::vector texels = TexelsOf(lumps, *std::ranges::find(lumps.surfaces, MAPSURF_PATCH, &mapSurface_t::kind));
    ASSERT_GT(texels.size(), 100u);
    EXPECT_GT(std::ranges::min(texels), StoredLevel(0.1f));
}

// Before it opens, a door stands on the floor, and nothing of its underside is open to light. In the closed room
// without lamps, every ray of the bounce meets a surface that passes on its share of the ambient light.
TEST(Light, TheFaceThatAModelRestsOnIsLitAsOnceItHasMovedAway) {
    constexpr float AMBIENT = 0.25f;
    const float ALBEDO = sceneMaterial_t{}.albedo.y;
    mapScene_t scene = Test_Rooms();
    scene.entities.push_back({.className = "door", .model = {{Scene_Box({{-20, -40, 0}, {20, 40, 60}})}}});
    const sceneLook_t look = {.lighting = {.ambient = {AMBIENT, AMBIENT, AMBIENT}, .bounces = 1}};
    const mapLumps_t lumps = MapWriter_CompileDrawn(scene, look);

    const mapRange_t range = lumps.submodels.at(1).surfaces;
    const std::span door = std::span{lumps.surfaces}.subspan(range.first, range.count);
    const auto underside = std::ranges::find_if(door, [](const mapSurface_t& face) { return face.vectors[2].z < 0; });
    ASSERT_NE(underside, door.end());
    EXPECT_THAT(TexelsOf(lumps, *underside), testing::Each(StoredLevel(AMBIENT * ALBEDO)));
}

}  // namespace
