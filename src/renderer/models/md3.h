// MD3 models: a frame is a position and a normal for every vertex, and two frames are blended.
#pragma once

#include <optional>

#include "renderer/models/mesh.h"
#include "renderer/models/model.h"

struct md3Surface_t : modelSurface_t {
    std::span<const md3Vertex_t> vertexes;  // frame by frame
    size_t frameCount;
};

// One level of detail. It has a frame at least.
struct md3Model_t {
    std::span<const modelFrame_t> frames;
    std::span<const modelTag_t> tags;  // frame by frame
    std::span<const md3Surface_t> surfaces;
};

// Loads "<base>.md3", and "<base>_1.md3" and "<base>_2.md3" as its coarser levels. False when none of them loads.
bool R_RegisterMD3(const char* path, modelRecord_t& model);

std::optional<tagOrientation_t> R_MD3TagForFrame(const md3Model_t& model, int frame, std::string_view name);
