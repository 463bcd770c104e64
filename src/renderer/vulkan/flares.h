// Lens flares: glows over the finished view, faded by an occlusion test whose answer is read one frame later.
#pragma once

#include "base/vector.h"

void R_ResetFlares();

// Called while a view's surfaces are drawn. `surface` only tells one flare from another; a zero normal faces every way.
void RB_SubmitFlare(const void* surface, int fogNum, vector3_t point, vector3_t color, vector3_t normal);

// Tests and draws the current view's flares, after its surfaces.
void RB_DrawVisibleFlares();
