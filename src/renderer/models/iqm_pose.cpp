#include <bit>
#include <cmath>

#include "base/scalar.h"
#include "renderer/models/iqm.h"
#include "renderer/models/surfaces.h"

namespace {

using jointMatrices_t = std::array<boneMatrix_t, IQM_MAX_JOINTS>;

float Dot(vector4_t a, vector4_t b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

vector4_t R_NormalizeQuat(vector4_t quaternion) {
    const float length = std::sqrt(Dot(quaternion, quaternion));
    return length > 0 ? quaternion * (1 / length) : vector4_t{0, 0, 0, -1};
}

// Along the shorter arc, at an even pace.
vector4_t Slerp(vector4_t from, vector4_t to, float fraction) {
    constexpr float NEARLY_PARALLEL = 0.999999f;
    if (Dot(from, to) < 0) from = from * -1;

    float fromShare = 1 - fraction;
    float toShare = fraction;
    if (const float cosine = Dot(from, to); cosine < NEARLY_PARALLEL) {
        const float angle = std::acos(cosine);
        fromShare = std::sin(fromShare * angle) / std::sin(angle);
        toShare = std::sin(toShare * angle) / std::sin(angle);
    }

    vector4_t between;
    for (int i = 0; i < 4; ++i) between[i] = from[i] * fromShare + to[i] * toShare;
    return between;
}

iqmTransform_t Blend(const iqmTransform_t& from, const iqmTransform_t& to, float fraction) {
    return {from.translation * (1 - fraction) + to.translation * fraction, Slerp(from.rotation, to.rotation, fraction),
            from.scale * (1 - fraction) + to.scale * fraction};
}

boneMatrix_t R_IQMJointMatrix(const iqmTransform_t& transform) {
    const auto [x, y, z, w] = transform.rotation;
    const axis_t rows = {{
        vector3_t{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)} * transform.scale.x,
        vector3_t{2 * (x * y + z * w), 1 - 2 * (z * z + x * x), 2 * (y * z - x * w)} * transform.scale.y,
        vector3_t{2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)} * transform.scale.z,
    }};
    return Bone_FromRows(rows, transform.translation);
}

// Moves `values` behind those of this pose.
iqmTransform_t DecodePose(const iqmPoseRecord_t& pose, const uint16_t*& values) {
    std::array<float, IQM_CHANNELS> channels;
    for (int i = 0; i < IQM_CHANNELS; ++i)
        channels[i] = pose.mask >> i & 1 ? pose.offsets[i] + *values++ * pose.scales[i] : pose.offsets[i];

    auto transform = std::bit_cast<iqmTransform_t>(channels);
    transform.rotation = R_NormalizeQuat(transform.rotation);
    return transform;
}

// Where each joint lies in the model's space.
void PlaceJoints(const iqmModelData_t& model, frameBlend_t blend, jointMatrices_t& places) {
    if (model.poses.empty()) {
        std::ranges::transform(model.joints, places.begin(), &iqmJoint_t::bind);
        return;
    }

    const size_t valuesPerFrame = model.frameValues.size() / model.frameCount;
    const uint16_t* values = model.frameValues.data() + blend.frame * valuesPerFrame;
    const uint16_t* oldValues = model.frameValues.data() + blend.oldFrame * valuesPerFrame;
    for (size_t i = 0; i < model.joints.size(); ++i) {
        iqmTransform_t pose = DecodePose(model.poses[i], values);
        if (blend.oldShare != 0) pose = Blend(pose, DecodePose(model.poses[i], oldValues), blend.oldShare);

        const int parent = model.joints[i].parent;
        places[i] = parent == IQM_NO_PARENT ? R_IQMJointMatrix(pose) : places[parent] * R_IQMJointMatrix(pose);
    }
}

// What each joint does to a vertex of the bind pose.
void R_IQMPoseMatrices(const iqmModelData_t& model, frameBlend_t blend, jointMatrices_t& matrices) {
    PlaceJoints(model, blend, matrices);
    for (size_t i = 0; i < model.joints.size(); ++i)
        matrices[i] = model.poses.empty() ? BONE_IDENTITY : matrices[i] * model.joints[i].inverseBind;
}

struct skinning_t {
    boneMatrix_t points, normals;
};

skinning_t Combine(const iqmInfluence_t& influence, const jointMatrices_t& joints) {
    boneMatrix_t sum = influence.count > 0 ? joints[influence.joints[0]] * influence.weights[0] : BONE_IDENTITY;
    for (int i = 1; i < influence.count; ++i) sum = sum + joints[influence.joints[i]] * influence.weights[i];
    return {sum, Bone_ForNormals(sum)};
}

}  // namespace

boneMatrix_t R_IQMBindMatrix(iqmTransform_t transform) {
    transform.rotation = R_NormalizeQuat(transform.rotation);
    return R_IQMJointMatrix(transform);
}

std::optional<tagOrientation_t> R_IQMTagOrientation(const iqmModelData_t& model, int startFrame, int endFrame,
                                                    float fraction, std::string_view name) {
    const auto joint = std::ranges::find(model.joints, name, &iqmJoint_t::name);
    if (joint == model.joints.end()) return std::nullopt;

    jointMatrices_t places;
    PlaceJoints(model, Mesh_BlendFrames(startFrame, endFrame, fraction, model.frameCount), places);
    return Bone_ToTag(places[joint - model.joints.begin()]);
}

void RB_TessellateIQM(const surface_t& drawn) {
    const auto& surface = static_cast<const iqmSurface_t&>(drawn);
    int place = Mesh_AddToBatch(surface);

    jointMatrices_t joints;
    R_IQMPoseMatrices(*surface.model, Mesh_EntityFrames(surface.model->frameCount), joints);
    static std::array<skinning_t, SHADER_MAX_VERTEXES> skinnings;
    for (size_t i = 0; i < surface.influences.size(); ++i) skinnings[i] = Combine(surface.influences[i], joints);

    for (const iqmVertex_t& vertex : surface.vertexes) {
        const skinning_t& skinning = skinnings[vertex.influence];
        Lanes_Store(tess.positions[place], skinning.points.Transform(vertex.position));
        Lanes_Store(tess.normals[place], skinning.normals.Rotate(vertex.normal));
        tess.colors[place++] = vertex.color;
    }
}
