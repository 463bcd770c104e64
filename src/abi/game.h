// The game module as the server sees it: its entry points, and the head of its entity records.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "abi/entity.h"
#include "abi/game_calls.h"

enum gameEntry_t : int32_t {
    GAME_INIT,                     // level time, random seed, restart
    GAME_SHUTDOWN,                 // restart
    GAME_CLIENT_CONNECT,           // client, first time, bot; returns the text of a refusal, or 0
    GAME_CLIENT_BEGIN,             // client
    GAME_CLIENT_USERINFO_CHANGED,  // client
    GAME_CLIENT_DISCONNECT,        // client
    GAME_CLIENT_COMMAND,           // client
    GAME_CLIENT_THINK,             // client
    GAME_RUN_FRAME,                // level time
    GAME_CONSOLE_COMMAND,          // returns whether it took the command
    GAME_BOT_START_FRAME,          // level time
};

enum serverFlag_t : int32_t {
    SVF_NOCLIENT = 0x1,              // never sent
    SVF_CLIENTMASK = 0x2,            // `singleClient` is a mask of the receivers
    SVF_BOT = 0x8,                   // a bot's own entity
    SVF_BROADCAST = 0x20,            // sent whether visible or not
    SVF_PORTAL = 0x40,               // also shows what is visible from s.origin2
    SVF_SINGLECLIENT = 0x100,        // sent to `singleClient` only
    SVF_NOSERVERINFO = 0x200,        // this client gets no changes of the server info
    SVF_CAPSULE = 0x400,             // clips as a capsule
    SVF_NOTSINGLECLIENT = 0x800,     // sent to all but `singleClient`
    SVF_SELF_PORTAL2_Y3E = 0x20000,  // this client also sees what is visible from r.s.origin2
};

// Linking writes an entity's shape into s.solid: this for an inline model, else its box with a byte each, from the
// lowest, for its reach sideways, down, and up plus SOLID_UP_BIAS.
constexpr int32_t SOLID_BMODEL = 0xffffff;
constexpr int SOLID_UP_BIAS = 32;

struct entityShared_t {
    entityState_t s;  // only its origin2 is read
    int32_t linked;
    int32_t linkcount;
    int32_t svFlags;
    int32_t singleClient;
    int32_t bmodel;  // an inline model of the map
    vector3_t mins;
    vector3_t maxs;
    int32_t contents;
    vector3_t absmin;  // filled by linking
    vector3_t absmax;
    vector3_t currentOrigin;
    vector3_t currentAngles;
    int32_t ownerNum;
};
static_assert(sizeof(entityShared_t) == 308);

// The module's own fields follow.
struct sharedEntity_t {
    entityState_t s;
    entityShared_t r;
};
static_assert(sizeof(sharedEntity_t) == 516);
