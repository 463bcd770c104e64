// A batch from its beginning to the draws that its shader makes of it.
#pragma once

#include "renderer/shaders/shader.h"

// Starts an empty batch, with the shader's remap target when it has one.
void RB_BeginSurface(const shaderRecord_t* shader, int fog);

// Takes the batch's shader time from the back end's scene time, as beginning it does.
void RB_UpdateShaderTime();

// Draws the batch and empties it. One beyond the limits is a drop error.
void RB_EndSurface();

// Draws the batch's stages, lights and fog. The sky calls it for its clouds.
void RB_IterateStages();

// Binds the layer's image of the moment to the current texture unit.
void RB_BindLayerImage(const texLayer_t& layer);

// Two of the iterator's steps. Each adds dynamic light to a batch that is drawn: the first that of the back end's
// current light, computed for each pixel; the second a spot of texture for each light that the batch's bits name.
void RB_DrawLitPass();
void RB_ProjectDynamicLights();

// The batch's culling for the standard pipelines, which have no mirrored variants.
vk_face_culling_t RB_BatchCulling();
