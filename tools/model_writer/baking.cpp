/*
 * Works out where joints and vertexes are in each frame of a model. Poses are given relative to
 * the parent joint, so they are first chained into the model's space. Comparing each joint's place
 * with its place in the bind pose gives a motion, and vertexes follow the weighted motions of
 * their joints. The extent of a frame is measured on the moved vertexes, so its motions must be
 * complete by then.
 */
#include "model_writer/baking.h"

#include "base/geometry.h"

namespace {

// The axes are where x, y and z end up, so this leads from the space's own coordinates to those it
// is placed in.
vector3_t Rotate(const tagOrientation_t& space, vector3_t v) {
    return space.axis[0] * v.x + space.axis[1] * v.y + space.axis[2] * v.z;
}

tagOrientation_t Within(const tagOrientation_t& outer, const tagOrientation_t& inner) {
    return {outer.origin + Rotate(outer, inner.origin),
            {{Rotate(outer, inner.axis[0]), Rotate(outer, inner.axis[1]), Rotate(outer, inner.axis[2])}}};
}

tagOrientation_t Inverse(const tagOrientation_t& space) {
    // This undoes the turn by projecting onto the axes, which holds only while they are of unit
    // length and at right angles.
    tagOrientation_t inverse = {.origin = -Vec3_RotateByAxis(space.origin, space.axis)};
    for (int i = 0; i < 3; ++i) inverse.axis[i] = Vec3_RotateByAxis(AXIS_IDENTITY[i], space.axis);
    return inverse;
}

std::vector<tagOrientation_t> PlaceJoints(const modelDesc_t& model, std::span<const jointPose_t> poses) {
    std::vector<tagOrientation_t> places;
    for (const jointDesc_t& joint : model.joints) {
        // `places` grows by one per joint, so its size is the current joint's index. A parent must
        // come before its children, or its place would not be there yet.
        const jointPose_t& pose = poses[places.size()];
        tagOrientation_t place = {.origin = pose.translation};
        for (int i = 0; i < 3; ++i) place.axis[i] = Vec3_RotateAroundDir(pose.axis, AXIS_IDENTITY[i], pose.degrees);
        places.push_back(joint.parent == IQM_NO_PARENT ? place : Within(places[joint.parent], place));
    }
    return places;
}

modelFrame_t Measure(const modelDesc_t& model, const bakedFrame_t& frame) {
    bounds_t box = Bounds_Clear();
    for (const meshDesc_t& mesh : model.meshes) {
        for (const vertexDesc_t& vertex : mesh.vertexes) Bounds_AddPoint(Bake_Vertex(vertex, frame).position, box);
    }
    return {box, (box.mins + box.maxs) / 2, Vec3_Distance(box.mins, box.maxs) / 2};
}

}  // namespace

std::vector<bakedFrame_t> Bake_Frames(const modelDesc_t& model) {
    std::vector<jointPose_t> bindPose;
    for (const jointDesc_t& joint : model.joints) bindPose.push_back(joint.bind);
    const std::vector<tagOrientation_t> bind = PlaceJoints(model, bindPose);

    std::vector<bakedFrame_t> frames;
    for (const auto& poses : model.frames.empty() ? decltype(model.frames){bindPose} : model.frames) {
        bakedFrame_t frame = {.joints = PlaceJoints(model, poses)};
        // Read from the inside out: a vertex goes into the joint's bind space, then out again with
        // the joint's new place. If a joint moves from x = 10 to 15 without turning, a vertex at
        // 12 is 2 away from it and ends at 17.
        for (size_t i = 0; i < bind.size(); ++i) frame.motions.push_back(Within(frame.joints[i], Inverse(bind[i])));
        frame.extent = Measure(model, frame);
        frames.push_back(frame);
    }
    return frames;
}

vertexDesc_t Bake_Vertex(const vertexDesc_t& vertex, const bakedFrame_t& frame) {
    vertexDesc_t moved = {.texCoord = vertex.texCoord};
    // The weights are used as they are and should add up to 1; a vertex without any lands on the
    // origin.
    for (const auto [joint, weight] : vertex.weights) {
        const tagOrientation_t& motion = frame.motions[joint];
        moved.position += (motion.origin + Rotate(motion, vertex.position)) * weight;
        moved.normal += Rotate(motion, vertex.normal) * weight;
    }
    // A blend of normals that were turned differently is shorter than 1.
    Vec3_Normalize(moved.normal);
    return moved;
}
