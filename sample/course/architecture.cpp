/*
 * Builds the decorative parts of a course's walls as brushes, curved patches and meshes. Positions
 * are given relative to a wall, as a distance along it, a distance out from it and a height, and
 * wall_t::Point turns them into map coordinates. Blocks, panels and frames are boxes between two
 * such points, while columns and arches are curves handed to Strip, which picks the order of rows
 * that faces a given viewer. Some functions return their piece and others append to the caller's
 * model; nothing is kept between calls.
 */
#include "course/architecture.h"

#include <algorithm>

#include "base/geometry.h"
#include "map_writer/drawing.h"

namespace {

constexpr int HANGING_CELLS = 4;  // it is lit at its vertexes

// Three rows, from one line of control points to another, showing the side that is turned towards `viewer`.
scenePatch_t Strip(const std::vector<vector3_t>& first, const std::vector<vector3_t>& last, vector3_t viewer,
                   const sceneShader_t& shader) {
    // The middle row lies halfway, so the surface is straight from one line to the other and bends
    // only along them. Both lines need the same number of points.
    const auto make = [&shader](const auto& from, const auto& to) {
        scenePatch_t patch = {shader, static_cast<int>(from.size()), 3};
        for (const float share : {0.0f, 0.5f, 1.0f})
            for (size_t i = 0; i < from.size(); ++i) patch.points.push_back(from[i] + (to[i] - from[i]) * share);
        return patch;
    };
    // Swapping the two lines turns the surface over. One sampled normal decides for the whole
    // patch, so `viewer` must be on the visible side of that spot.
    const surfacePoint_t sample = Patch_Evaluate(make(first, last), 0.25f, 0.5f);
    return Vec3_Dot(sample.normal, viewer - sample.position) > 0 ? make(first, last) : make(last, first);
}

float Middle(range_t range) {
    return (range.low + range.high) / 2;
}

}  // namespace

vector3_t wall_t::Point(float along, float out, float z) const {
    // The wall's axis is 0 or 1, and `along` runs on the other one. With axis 0, position 100 and
    // facing -1, the point 20 along, 8 out and 50 high is 92, 20, 50.
    return AXIS_IDENTITY[axis] * (position + out * facing) + AXIS_IDENTITY[1 - axis] * along + vector3_t{0, 0, z};
}

sceneBrush_t Wall_Block(const wall_t& wall, range_t along, range_t z, float depth, const sceneShader_t& shader) {
    // Two opposite corners are enough. Taking their bounds puts low and high in order even where
    // the wall faces down its axis and `depth` lowers the coordinate.
    return Scene_Box(Winding_Bounds({wall.Point(along.low, 0, z.low), wall.Point(along.high, depth, z.high)}), shader);
}

sceneBrush_t Wall_Panel(const wall_t& wall, range_t along, range_t z, float depth, const sceneShader_t& shader) {
    sceneBrush_t brush = Wall_Block(wall, along, z, depth, shader);
    // Leaves just the front to be drawn; the back and the edges are marked as not drawn.
    for (sceneSide_t& side : brush.sides)
        if (side.normal != wall.Normal()) side.shader.surfaceFlags |= SURF_NODRAW;
    return brush;
}

void Wall_AddFrame(sceneModel_t& decor, const wall_t& wall, range_t along, range_t z, float width, float depth,
                   const sceneShader_t& shader) {
    // The uprights stand outside the opening, which keeps its full size. The top piece reaches
    // over both of them, and there is none at the bottom.
    decor.brushes.push_back(Wall_Block(wall, {along.low - width, along.low}, z, depth, shader));
    decor.brushes.push_back(Wall_Block(wall, {along.high, along.high + width}, z, depth, shader));
    decor.brushes.push_back(
        Wall_Block(wall, {along.low - width, along.high + width}, {z.high, z.high + width}, depth, shader));
}

scenePatch_t Wall_Column(const wall_t& wall, float along, range_t z, float radius, const sceneShader_t& shader) {
    // Five control points make two curved pieces that together come close to a half circle. The
    // second and fourth are corners that the surface bends towards without touching.
    const auto ring = [&](float height) {
        return std::vector{wall.Point(along - radius, 0, height), wall.Point(along - radius, radius, height),
                           wall.Point(along, radius, height), wall.Point(along + radius, radius, height),
                           wall.Point(along + radius, 0, height)};
    };
    return Strip(ring(z.high), ring(z.low), wall.Point(along, 8 * radius, Middle(z)), shader);
}

void Wall_AddArch(sceneModel_t& decor, const wall_t& wall, range_t along, range_t z, range_t out, float top,
                  const sceneShader_t& underside, const sceneShader_t& face) {
    // The curve rises from z.low at both sides and touches z.high just in the middle, since the
    // points above the sides are corners that it does not reach.
    const auto curve = [&](float distance) {
        return std::vector{wall.Point(along.low, distance, z.low), wall.Point(along.low, distance, z.high),
                           wall.Point(Middle(along), distance, z.high), wall.Point(along.high, distance, z.high),
                           wall.Point(along.high, distance, z.low)};
    };
    decor.patches.push_back(
        Strip(curve(out.low), curve(out.high), wall.Point(Middle(along), Middle(out), z.low), underside));

    // The face fills the gap between a straight line at `top` and the arch's front edge. Copying
    // the edge and changing only its height keeps the sheet flat and parallel to the wall.
    std::vector edge = curve(out.high);
    for (vector3_t& point : edge) point.z = top;
    decor.patches.push_back(Strip(edge, curve(out.high), wall.Point(Middle(along), out.high + 1, z.low), face));
}

sceneMesh_t Hanging(vector3_t start, vector3_t end, float length, const sceneShader_t& shader) {
    constexpr int SIDE = HANGING_CELLS + 1;
    const vector3_t down = {0, 0, -length};
    // The order of the product decides which side the cloth faces, so swapping `start` and `end`
    // turns it round. The two must differ in more than height, or the product has no direction.
    const vector3_t normal = Vec3_Normalized(Vec3_Cross(down, end - start));

    sceneMesh_t mesh = {shader};
    for (int i = 0; i < SIDE * SIDE; ++i) {
        const float s = static_cast<float>(i % SIDE) / HANGING_CELLS, t = static_cast<float>(i / SIDE) / HANGING_CELLS;
        mesh.vertexes.push_back({.position = start + (end - start) * s + down * t, .st = {s, t}, .normal = normal});
        // Vertexes in the last column or row start no cell. The others add two triangles: the
        // first gives 0, 1, 5 and 5, 1, 6, and the 16 cells make 96 indexes.
        if (s < 1 && t < 1)
            mesh.indexes.insert(mesh.indexes.end(), {i, i + 1, i + SIDE, i + SIDE, i + 1, i + SIDE + 1});
    }
    return mesh;
}
