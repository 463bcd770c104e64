// The vertex data that a shader makes of the batch.
#pragma once

#include "renderer/shaders/shader.h"

// Moves, or replaces, the batch's vertexes as its shader's deforms say.
void RB_DeformBatch();

// Fills `tess.layerColors[index]`.
void RB_ComputeStageColors(int index, const texLayer_t& layer);

// Sets `tess.uploadTexCoords[index]`.
void RB_ComputeStageTexCoords(int index, const texLayer_t& layer);
