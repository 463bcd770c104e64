// What the game module tells the library of a bot's body, and what it learns of the move that was made.
#pragma once

#include <stdint.h>

#include "base/vector.h"

enum moveStateFlag_t : int32_t {
    MSF_BARRIERJUMP = 0x1,  // such a jump has begun
    MSF_ONGROUND = 0x2,
    MSF_SWIMMING = 0x4,
    MSF_AGAINSTLADDER = 0x8,
    MSF_WATERJUMP = 0x10,
    MSF_TELEPORTED = 0x20,
    MSF_GRAPPLEPULL = 0x40,
    MSF_GRAPPLEACTIVE = 0x80,  // the hook has been fired
    MSF_GRAPPLERESET = 0x100,  // the hook must be let go, and the way chosen again
    MSF_WALK = 0x200,          // instead of running

    // The library finds the others out by itself.
    MSF_FROM_MODULE = MSF_ONGROUND | MSF_WATERJUMP | MSF_TELEPORTED | MSF_GRAPPLEPULL | MSF_WALK,
};

struct bot_initmove_t {
    vector3_t origin;
    vector3_t velocity;
    vector3_t viewOffset;  // from the origin to the eye
    int32_t entityNum;
    int32_t client;
    float thinkTime;       // seconds
    int32_t presenceType;  // aas_presence_t
    vector3_t viewAngles;
    int32_t flags;  // of MSF_FROM_MODULE
};
static_assert(sizeof(bot_initmove_t) == 68);

enum moveResultType_t : int32_t { MRT_WAITMOVER = 1, MRT_WAITBOBBER = 2, MRT_NOAREA = 8 };

enum moveResultFlag_t : int32_t {
    MRF_MOVEVIEW = 0x1,  // the move needs the ideal view angles
    MRF_SWIMVIEW = 0x2,
    MRF_WAITING = 0x4,
    MRF_VIEWSET = 0x8,     // the view is in the bot's input already
    MRF_WEAPONSET = 0x10,  // the move needs the weapon
    MRF_ONOBSTACLE = 0x20,
    MRF_ONBOBBING = 0x40,
    MRF_ONPLAT = 0x80,
    MRF_AVOIDSPOTBLOCKED = 0x100,  // a way was refused for an avoid spot
};

struct bot_moveresult_t {
    int32_t failure;
    int32_t type;  // a moveResultType_t, or 0
    int32_t blocked;
    int32_t blockEntity;
    int32_t travelType;  // with the team bits
    int32_t flags;       // moveResultFlag_t
    int32_t weapon;
    vector3_t moveDir;
    vector3_t idealViewAngles;
};
static_assert(sizeof(bot_moveresult_t) == 52);

// How to move in a direction.
enum moveType_t : int32_t { MOVEDIR_CROUCH = 0x2, MOVEDIR_JUMP = 0x4 };

// Spots of any other type are avoided as well.
enum avoidSpotType_t : int32_t { AVOIDSPOT_FORGET_ALL, AVOIDSPOT_ALWAYS };
