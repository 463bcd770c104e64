// IQM models: a frame poses a tree of joints, and two frames' poses are blended before they become matrices.
#pragma once

#include <optional>

#include "renderer/models/bone_matrix.h"
#include "renderer/models/mesh.h"
#include "renderer/models/model.h"

constexpr int IQM_MAX_JOINTS = 128;

// One way of being bound to joints, which many vertexes of a surface share. Unused entries are 0.
struct iqmInfluence_t {
    int count;  // with none the vertexes stay where they are
    std::array<uint8_t, IQM_JOINTS_PER_VERTEX> joints;
    std::array<float, IQM_JOINTS_PER_VERTEX> weights;

    // NOLINTNEXTLINE(modernize-use-nullptr): the 0 is the defaulted comparison's own
    auto operator<=>(const iqmInfluence_t&) const = default;
};

struct iqmVertex_t {
    vector3_t position;
    vector3_t normal;
    rgba_t color;
    uint32_t influence;
};

struct iqmSurface_t : modelSurface_t {
    const iqmModelData_t* model;
    std::span<const iqmVertex_t> vertexes;
    std::span<const iqmInfluence_t> influences;
};

struct iqmJoint_t {
    char name[MODEL_NAME_SIZE];
    int parent;  // comes before it
    boneMatrix_t bind;
    boneMatrix_t inverseBind;
};

struct iqmModelData_t {
    std::span<const iqmSurface_t> surfaces;
    std::span<const iqmJoint_t> joints;
    int frameCount;

    // Frames are decoded when they are drawn, since a file of any size may claim any number of them.
    std::span<const iqmPoseRecord_t> poses;  // one for each joint; none without an animation
    std::span<const uint16_t> frameValues;

    std::span<const bounds_t> bounds;  // one for each frame, one for a model without frames, or none
};

bool R_RegisterIQM(const char* path, modelRecord_t& model);

// The rotation need not be of unit length.
boneMatrix_t R_IQMBindMatrix(iqmTransform_t transform);

// Where the joint of that name lies between two frames.
std::optional<tagOrientation_t> R_IQMTagOrientation(const iqmModelData_t& model, int startFrame, int endFrame,
                                                    float fraction, std::string_view name);
