// The sum of all that is playing.
#pragma once

#include <span>

#include "sound/state.h"

// Fills the block with the frames from the sound time `start`.
void S_PaintBlock(std::span<paintFrame_t> block, int start);
