#include "mill/wheel.h"

#include <array>

#include "base/scalar.h"

namespace {

constexpr int FRAMES = 32;  // for one turn
constexpr int PADDLES = 4;
constexpr float RADIUS = 40;
constexpr float PADDLE_HALF_WIDTH = 8;
constexpr float HALF_BREADTH = 12;  // along the axle, which is y
constexpr int AXLE = 1;

// A box that runs out from the axle at that bearing, weighted to the axle.
void AddPaddle(meshDesc_t& mesh, float bearing) {
    const vector3_t out = {Math_Cos(bearing), 0, Math_Sin(bearing)};
    const vector3_t across = {-out.z, 0, out.x};
    const vector3_t along = {0, 1, 0};
    const std::array<vector3_t, 3> axes = {out, across, along};
    const std::array<float, 3> halves = {RADIUS / 2, PADDLE_HALF_WIDTH, HALF_BREADTH};
    const vector3_t middle = out * (RADIUS / 2);

    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {-1.0f, 1.0f}) {
            const vector3_t normal = axes[axis] * side;
            const vector3_t u = axes[(axis + 1) % 3] * halves[(axis + 1) % 3];
            const vector3_t v = axes[(axis + 2) % 3] * halves[(axis + 2) % 3] * side;
            const vector3_t face = middle + normal * halves[axis];
            const auto first = static_cast<uint32_t>(mesh.vertexes.size());
            for (const auto [s, t] : {std::array{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
                mesh.vertexes.push_back({face + u * s + v * t, normal, {(s + 1) / 2, (t + 1) / 2}, {{AXLE, 1}}});
            // The three axes turn the other way round, so these run clockwise as seen from the front.
            mesh.indexes.insert(mesh.indexes.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        }
    }
}

}  // namespace

modelDesc_t Mill_Wheel() {
    meshDesc_t paddles = {"paddles", "models/course/brass"};
    for (int i = 0; i < PADDLES; ++i) AddPaddle(paddles, 2 * MATH_PI * static_cast<float>(i) / PADDLES);

    modelDesc_t wheel = {.meshes = {paddles}, .joints = {{"root"}, {"axle", 0}}};
    for (int frame = 0; frame < FRAMES; ++frame)
        wheel.frames.push_back({{}, {.axis = {0, 1, 0}, .degrees = 360.0f * static_cast<float>(frame) / FRAMES}});
    return wheel;
}
