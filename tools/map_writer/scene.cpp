/*
 * Describes solids by the planes around them and works out their corners only on demand. A box or
 * ramp is a list of outward planes; the polygon of a side is what remains of a huge square in its
 * plane once the other sides have cut it, and bounds are gathered from those polygons. Walls are
 * made separately, by cutting axis-aligned boxes out of each other before any brush exists.
 */
#include "map_writer/scene.h"

#include <cmath>

#include "base/geometry.h"

namespace {

constexpr float CUT_EPSILON = 0.02f;

// Corners come from cutting a huge square, which leaves them a little off where they were meant to be.
vector3_t SnapToWhole(vector3_t point) {
    for (int axis = 0; axis < 3; ++axis)
        if (std::abs(point[axis] - std::round(point[axis])) < CUT_EPSILON) point[axis] = std::round(point[axis]);
    return point;
}

// Shrinking one box first makes boxes that merely share a face count as apart, so they are not cut
// into needless pieces.
bool Overlaps(const bounds_t& a, const bounds_t& b) {
    return Bounds_Intersect(a, Bounds_Widened(b, -CUT_EPSILON));
}

// Replaces each box by its parts outside the hole.
void Subtract(std::vector<bounds_t>& boxes, const bounds_t& hole) {
    std::vector<bounds_t> parts;
    for (bounds_t rest : boxes) {
        if (!Overlaps(rest, hole)) {
            parts.push_back(rest);
            continue;
        }
        // Slabs are peeled off the box on either side of the hole, one axis at a time. A box from
        // 0 to 10 with a hole from 4 to 6 gives 0 to 4 and 6 to 10, and goes on to the next axis
        // as 4 to 6. What is left after the last axis lies within the hole and is dropped.
        for (const int axis : {PLANETYPE_Z, PLANETYPE_Y, PLANETYPE_X}) {
            if (rest.mins[axis] < hole.mins[axis]) {
                parts.push_back(rest);
                parts.back().maxs[axis] = rest.mins[axis] = hole.mins[axis];
            }
            if (rest.maxs[axis] > hole.maxs[axis]) {
                parts.push_back(rest);
                parts.back().mins[axis] = rest.maxs[axis] = hole.maxs[axis];
            }
        }
    }
    boxes = parts;
}

}  // namespace

sceneBrush_t Scene_Box(const bounds_t& box, const sceneShader_t& shader) {
    sceneBrush_t brush = {shader};
    for (int axis = 0; axis < 3; ++axis) {
        // A point is inside when its product with the normal is at most `dist`, so the low side
        // has its sign turned: mins of -8 give a distance of 8.
        brush.sides.push_back({vector3_t{} - AXIS_IDENTITY[axis], -box.mins[axis], shader});
        brush.sides.push_back({AXIS_IDENTITY[axis], box.maxs[axis], shader});
    }
    return brush;
}

sceneBrush_t Scene_Ramp(const bounds_t& box, int axis, const sceneShader_t& shader) {
    const vector3_t size = box.maxs - box.mins;
    // For a box 64 long on x and 32 high this is (-32, 0, 64) before scaling. The plane through
    // `mins` then climbs from the bottom edge to the top edge at `maxs`. The z axis would give a
    // zero vector, so `axis` must be 0 or 1.
    const vector3_t normal = Vec3_Normalized(vector3_t{0, 0, size[axis]} - AXIS_IDENTITY[axis] * size.z);

    sceneBrush_t brush = Scene_Box(box, shader);
    brush.sides.push_back({normal, Vec3_Dot(normal, box.mins), shader});
    return brush;
}

std::vector<bounds_t> Scene_WallsAround(const std::vector<bounds_t>& rooms, float thickness) {
    std::vector<bounds_t> walls;
    for (const bounds_t& room : rooms) {
        std::vector<bounds_t> shell = {Bounds_Widened(room, thickness)};
        Subtract(shell, room);
        // With rooms from 0 to 64 and 64 to 128 and walls of 8, the first shell reaches to 72, and
        // the second room takes its opening out of it. Earlier walls are cut away next, so that no
        // space is filled twice.
        for (const bounds_t& other : rooms) Subtract(shell, other);
        for (const bounds_t& wall : walls) Subtract(shell, wall);
        walls.insert(walls.end(), shell.begin(), shell.end());
    }
    return walls;
}

std::vector<winding_t> Scene_SideWindings(const sceneBrush_t& brush) {
    std::vector<winding_t> windings;
    for (const sceneSide_t& side : brush.sides) {
        winding_t winding = BaseWindingForPlane(side.normal, side.dist);
        for (const sceneSide_t& other : brush.sides)
            if (&other != &side) Winding_ChopInPlace(winding, -other.normal, -other.dist, CUT_EPSILON);
        for (vector3_t& point : winding) point = SnapToWhole(point);
        // Empty polygons are kept too, because callers match windings to sides by index.
        windings.push_back(winding);
    }
    return windings;
}

bounds_t Scene_BrushBounds(const sceneBrush_t& brush) {
    bounds_t bounds = Bounds_Clear();
    for (const winding_t& winding : Scene_SideWindings(brush))
        for (const vector3_t point : winding) Bounds_AddPoint(point, bounds);
    return bounds;
}

bounds_t Scene_ModelBounds(const sceneModel_t& model) {
    // Without this an empty model would return the cleared bounds, to which no point was ever
    // added. Tree_Build widens the result even for an empty world.
    if (model.Empty()) return {};

    bounds_t bounds = Bounds_Clear();
    for (const sceneBrush_t& brush : model.brushes) {
        const auto [mins, maxs] = Scene_BrushBounds(brush);
        Bounds_AddPoint(mins, bounds);
        Bounds_AddPoint(maxs, bounds);
    }
    for (const scenePatch_t& patch : model.patches)
        for (const vector3_t point : patch.points) Bounds_AddPoint(point, bounds);
    return bounds;
}

std::string Scene_KeyValue(const sceneKeys_t& keys, std::string_view key) {
    // The first match wins if a key occurs twice.
    for (const auto& [name, value] : keys)
        if (name == key) return value;
    return {};
}
