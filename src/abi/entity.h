// Entities as they travel from the game module to the client's modules.
#pragma once

#include <stdint.h>

#include "base/vector.h"

constexpr int MAX_CLIENTS = 64;  // the first entities are the clients'

constexpr int ENTITY_NUMBER_BITS = 10;
constexpr int MAX_GAME_ENTITIES = 1 << ENTITY_NUMBER_BITS;
constexpr int ENTITY_NONE = MAX_GAME_ENTITIES - 1;
constexpr int ENTITY_WORLD = MAX_GAME_ENTITIES - 2;

// A movement over time. What the types mean is agreed between the modules.
struct trajectory_t {
    int32_t trType;
    int32_t trTime;
    int32_t trDuration;
    vector3_t trBase;
    vector3_t trDelta;
};
static_assert(sizeof(trajectory_t) == 36);

// Most integers lose their high bits on the way: network/delta_fields.h has the widths.
struct entityState_t {
    int32_t number;
    int32_t eType;
    int32_t eFlags;
    trajectory_t pos;
    trajectory_t apos;
    int32_t time;
    int32_t time2;
    vector3_t origin;
    vector3_t origin2;
    vector3_t angles;
    vector3_t angles2;
    int32_t otherEntityNum;
    int32_t otherEntityNum2;
    int32_t groundEntityNum;
    int32_t constantLight;
    int32_t loopSound;
    int32_t modelindex;
    int32_t modelindex2;
    int32_t clientNum;
    int32_t frame;
    int32_t solid;
    int32_t event;
    int32_t eventParm;
    int32_t powerups;
    int32_t weapon;
    int32_t legsAnim;
    int32_t torsoAnim;
    int32_t generic1;
};
static_assert(sizeof(entityState_t) == 208);
