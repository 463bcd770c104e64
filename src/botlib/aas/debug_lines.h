// Lines that the host draws for those who make maps and bots.
#pragma once

#include "base/vector.h"

// What the colours look like is up to the host.
constexpr int DEBUG_COLOR_PATH = 1;
constexpr int DEBUG_COLOR_WAY_OFF = 2;
constexpr int DEBUG_COLOR_STEP = 3;

// No more than 1024 of these are drawn.
void AAS_DrawDebugLine(vector3_t start, vector3_t end, int color);

// This one is not counted, and never given back.
void AAS_DrawPermanentLine(vector3_t start, vector3_t end, int color);

// Gives the counted lines back to the host, so that as many can be drawn again.
void AAS_FreeDebugLines();
