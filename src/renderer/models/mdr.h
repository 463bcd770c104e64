// MDR models: a frame is a matrix for every bone, and two frames' matrices are blended.
#pragma once

#include <optional>

#include "renderer/models/bone_matrix.h"
#include "renderer/models/mesh.h"
#include "renderer/models/model.h"

struct mdrVertex_t {
    vector3_t normal;
    uint32_t weightCount;
};

struct mdrSurface_t : modelSurface_t {
    const mdrModel_t* model;
    std::span<const mdrVertex_t> vertexes;
    std::span<const mdrWeight_t> weights;  // vertex by vertex
};

// It has a frame at least, and every bone that it names.
struct mdrModel_t {
    std::span<const modelFrame_t> frames;
    std::span<const boneMatrix_t> bones;   // frame by frame
    std::span<boneMatrix_t> blendedBones;  // room for one frame's
    std::span<const mdrTag_t> tags;
    std::span<const std::span<const mdrSurface_t>> lods;  // the finest first

    std::span<const boneMatrix_t> BonesOf(size_t frame) const {
        return bones.subspan(frame * blendedBones.size(), blendedBones.size());
    }
};

bool R_RegisterMDR(const char* path, modelRecord_t& model);

std::optional<tagOrientation_t> R_MDRTagForFrame(const mdrModel_t& model, int frame, std::string_view name);
