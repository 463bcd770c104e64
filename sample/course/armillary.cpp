/*
 * Builds a model of nested rings round a ball, together with the animation that turns them. Each
 * part is one mesh tied to one joint, and a ring's joint has the number before its own as its
 * parent, so that an outer ring's turn carries what hangs inside it. Poses are appended to every
 * frame in the order of the joints, and that order has to be kept.
 */
#include "course/armillary.h"

#include "base/scalar.h"

namespace {

constexpr int FRAMES = 96;
constexpr int STEPS_ROUND = 32;
constexpr int STEPS_ACROSS = 8;
constexpr float WIRE_RADIUS = 2.25f;
constexpr float BALL_RADIUS = 13;

// A ring hangs in the one before it, and turns about `axes[1]`; `axes[2]` goes through its hole.
struct ring_t {
    float radius;
    axis_t axes;
    float turns;  // in all the frames
};

// The turning axis of each ring after the first lies in the plane of the ring before it, as a
// pivot would.
constexpr ring_t RINGS[] = {
    {46, {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}, 1},
    {40, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, -2},
    {34, {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}, 2},
    {28, {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}}, -1},
};

// With no radius of its own it is a ball, of which half the tube is enough.
meshDesc_t Torus(int joint, const axis_t& axes, float radius, float tubeRadius) {
    const float arc = radius > 0 ? 2 * MATH_PI : MATH_PI;
    meshDesc_t mesh = {"part" + std::to_string(joint), "models/course/brass"};

    for (int across = 0; across <= STEPS_ACROSS; ++across) {
        // Both loops include their last step, so the seam has two vertexes in one place, one with
        // s = 0 and one with s = 1.
        for (int round = 0; round <= STEPS_ROUND; ++round) {
            const texCoord_t place = {static_cast<float>(round) / STEPS_ROUND,
                                      static_cast<float>(across) / STEPS_ACROSS};
            const float bearing = place.s * 2 * MATH_PI, elevation = (place.t - 0.5f) * arc;
            const vector3_t outwards = axes[0] * Math_Cos(bearing) + axes[1] * Math_Sin(bearing);
            const vector3_t normal = outwards * Math_Cos(elevation) + axes[2] * Math_Sin(elevation);

            const auto i = static_cast<uint32_t>(mesh.vertexes.size());
            const uint32_t above = i + STEPS_ROUND + 1;
            mesh.vertexes.push_back({outwards * radius + normal * tubeRadius, normal, place, {{joint, 1}}});
            if (across < STEPS_ACROSS && round < STEPS_ROUND)
                mesh.indexes.insert(mesh.indexes.end(), {i, above, i + 1, i + 1, above, above + 1});
        }
    }
    return mesh;
}

}  // namespace

modelDesc_t Course_Armillary() {
    modelDesc_t model = {.meshes = {Torus(0, AXIS_IDENTITY, 0, BALL_RADIUS)}, .frames{FRAMES, {jointPose_t{}}}};

    for (const ring_t& ring : RINGS) {
        const int joint = static_cast<int>(model.joints.size());
        model.joints.push_back({"ring" + std::to_string(joint), joint - 1});
        model.meshes.push_back(Torus(joint, ring.axes, ring.radius, WIRE_RADIUS));
        // Whole turns let the last frame lead into the first. With -2 turns, frame 24 stands at
        // -180 degrees and frame 95 at -712.5; frame 96 would repeat frame 0.
        for (int frame = 0; frame < FRAMES; ++frame)
            model.frames[frame].push_back(
                {.axis = ring.axes[1], .degrees = 360 * ring.turns * static_cast<float>(frame) / FRAMES});
    }
    return model;
}
