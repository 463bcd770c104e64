/*
 * Draws boxes at random points in a cube that grows with their number, and gives the finished
 * brushes to both the world and one entity. All draws for a scene advance one running seed, so a
 * draw that is added or moved changes what follows it.
 */
#include "map_writer/scatter.h"

#include <cmath>

#include "base/geometry.h"
#include "base/random.h"

namespace {

constexpr double BRUSH_SPACING = 160;
constexpr bounds_t HALF_SIZES = {{8, 8, 8}, {48, 48, 48}};
constexpr bounds_t ANGLES = {{0, 0, 0}, {360, 360, 360}};

}  // namespace

vector3_t Scatter_Point(uint32_t& seed, const bounds_t& space) {
    vector3_t point = {};
    for (int axis = 0; axis < 3; ++axis) {
        // The generator's low bits repeat too soon for points.
        const float part = static_cast<float>(Rand_Next(seed) >> 16) / 0x10000;
        point[axis] = space.mins[axis] + part * (space.maxs[axis] - space.mins[axis]);
    }
    return point;
}

bounds_t Scatter_Space(int brushCount) {
    // For 8 brushes the cube root is 2, so the cube reaches 160 to each side of the origin and has
    // 160 x 160 x 160 units for each brush.
    return Bounds_Widened({}, static_cast<float>(std::round(std::cbrt(brushCount) * BRUSH_SPACING / 2)));
}

mapScene_t Scatter_Scene(int brushCount, uint32_t seed) {
    mapScene_t scene = {.hasVisibility = false};
    for (int i = 0; i < brushCount; ++i) {
        const vector3_t center = Scatter_Point(seed, Scatter_Space(brushCount));
        const vector3_t halfSize = Scatter_Point(seed, HALF_SIZES);
        const axis_t axis = i % 2 == 0 ? AXIS_IDENTITY : Angles_ToAxis(Scatter_Point(seed, ANGLES));

        sceneBrush_t brush = Scene_Box({-halfSize, halfSize});
        for (sceneSide_t& side : brush.sides) {
            side.normal = Vec3_RotateByAxis(side.normal, axis);
            // The box was built around the origin. Moving it shifts each plane by the part of
            // `center` along its normal, which has to be the turned one.
            side.dist += Vec3_Dot(side.normal, center);
        }
        scene.world.brushes.push_back(brush);
    }
    scene.entities.push_back({.className = "func_static", .model = scene.world});
    return scene;
}
