// What a bot wants to do in a frame. The game module makes a user command of it.
#pragma once

#include <stdint.h>

#include "base/vector.h"

enum botAction_t : int32_t {
    BOTACT_ATTACK = 0x1,
    BOTACT_USE = 0x2,
    BOTACT_RESPAWN = 0x8,
    BOTACT_JUMP = 0x10,
    BOTACT_MOVEUP = 0x20,
    BOTACT_CROUCH = 0x80,
    BOTACT_MOVEDOWN = 0x100,
    BOTACT_MOVEFORWARD = 0x200,
    BOTACT_MOVEBACK = 0x800,
    BOTACT_MOVELEFT = 0x1000,
    BOTACT_MOVERIGHT = 0x2000,
    BOTACT_DELAYEDJUMP = 0x8000,  // a jump a little later in the frame
    BOTACT_TALK = 0x10000,
    BOTACT_GESTURE = 0x20000,
    BOTACT_WALK = 0x80000,
    BOTACT_JUMPEDLASTFRAME = 0x10000000,
};

// A key held down.
constexpr float BOT_FULL_SPEED = 400;

struct bot_input_t {
    float thinkSeconds;
    vector3_t moveDir;  // not always of unit length
    float moveSpeed;    // at most BOT_FULL_SPEED either way
    vector3_t viewAngles;
    int32_t actionBits;  // botAction_t
    int32_t weaponNum;
};
static_assert(sizeof(bot_input_t) == 40);
