// The shadows of models: volumes counted in the stencil buffer, or the model flattened onto the floor.
#pragma once

// Draws the volume that the batch casts into the stencil buffer, and leaves the batch without indexes.
void RB_ShadowVolume();

// Darkens what the view's volumes hold.
void RB_ShadowFinish();

// Flattens the batch onto the plane at the entity's `shadowHeight`.
void RB_ProjectionShadowDeform();
