// A place that a bot wants to get to.
#pragma once

#include <stdint.h>

#include "base/vector.h"

enum goalFlag_t : int32_t {
    GOALF_ITEM = 0x1,
    GOALF_ROAM = 0x2,     // an item that is only a place to visit
    GOALF_DROPPED = 0x4,  // an item that is not of the map
};

// The entity type of items.
constexpr int32_t BOT_ENTITY_ITEM = 2;

struct bot_goal_t {
    vector3_t goalOrigin;
    int32_t goalArea;
    bounds_t box;          // relative to the origin
    int32_t entityNumber;  // 0 for none
    int32_t goalNumber;    // of the level item; 0 for a spot
    int32_t goalFlags;     // goalFlag_t
    int32_t itemInfoIndex;
};
static_assert(sizeof(bot_goal_t) == 56);
