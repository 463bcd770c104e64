// How thick the batch's fog is at a point. Its two fog coordinates are the distance from the eye and the share of that
// way which lies in the fog; the fog image holds the density for each pair.
#pragma once

#include <span>

#include "abi/scene.h"
#include "renderer/vulkan/draw.h"

void R_BuildFogTable();

// From 0 to 1.
float R_FogDensityAt(float s, float t);

// One for each vertex of the batch, which must have a fog.
void RB_FogCoordinates(std::span<texCoord_t> coordinates);

// What the GPU programs need to compute the same.
void RB_FillFogUniforms(vk_uniforms_t& uniforms);
