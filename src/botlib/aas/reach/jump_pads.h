// Triggers that throw a player towards a point.
#pragma once

#include <optional>
#include <vector>

#include "botlib/aas/prediction.h"

struct jumpPad_t {
    moveRequest_t launch;
    std::vector<int> touchedAreas;
    std::vector<int> padAreas;  // those of them that are marked as a jump pad; at least one
};

// Nothing, and a message, for a trigger_push that cannot be used.
std::optional<jumpPad_t> AAS_JumpPadLaunchInfo(int entity);
