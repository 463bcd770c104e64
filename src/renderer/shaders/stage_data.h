// The vertex data that a shader makes of the batch.
#pragma once

#include "base/scalar.h"
#include "renderer/shaders/shader.h"

// Moves, or replaces, the batch's vertexes as its shader's deforms say.
void RB_DeformBatch();

// Fills `tess.layerColors[index]`.
void RB_ComputeStageColors(int index, const texLayer_t& layer);

// Sets `tess.uploadTexCoords[index]`.
void RB_ComputeStageTexCoords(int index, const texLayer_t& layer);

// Whether the layer shows a lightmap by coordinates other than the map's, which must then be moved to that lightmap's
// place in the merged image.
bool Layer_NeedsLightmapPlacement(const texLayer_t& layer);

// Near enough to unit length for shading, and quicker.
constexpr vector3_t Vec3_RoughlyNormalized(vector3_t v) {
    return v * Math_FastInvSqrt(Vec3_LengthSquared(v));
}

// Truncates into 0 to 255.
constexpr uint8_t Color_SaturateByte(float value) {
    return value > 0 ? static_cast<uint8_t>(std::min<float>(value, UINT8_MAX)) : 0;
}
