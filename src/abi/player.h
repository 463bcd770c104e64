// What a player asks for, and the state that the game module makes of it.
#pragma once

#include <stdint.h>

#include "base/vector.h"

// Bit n of a command's buttons is the console's "+button<n>"; the client also sets these by itself.
enum button_t : int32_t { BUTTON_TYPING = 2, BUTTON_WALK = 16, BUTTON_ANYKEY = 2048 };

struct usercmd_t {
    int32_t serverTime;
    int32_t angles[3];  // 65536 to the full turn
    int32_t buttons;
    uint8_t weapon;
    int8_t forwardmove;
    int8_t rightmove;
    int8_t upmove;
};
static_assert(sizeof(usercmd_t) == 24);

constexpr int PLAYER_ARRAY_LENGTH = 16;

// Most integers lose their high bits on the way: network/delta_fields.h has the widths.
struct playerState_t {
    int32_t commandTime;
    int32_t pm_type;
    int32_t bobCycle;
    int32_t pm_flags;
    int32_t pm_time;
    vector3_t origin;
    vector3_t velocity;
    int32_t weaponTime;
    int32_t gravity;
    int32_t speed;
    int32_t delta_angles[3];
    int32_t groundEntityNum;
    int32_t legsTimer;
    int32_t legsAnim;
    int32_t torsoTimer;
    int32_t torsoAnim;
    int32_t movementDir;
    vector3_t grapplePoint;
    int32_t eFlags;
    int32_t eventSequence;
    int32_t events[2];
    int32_t eventParms[2];
    int32_t externalEvent;
    int32_t externalEventParm;
    int32_t unsentWord;  // the game module's own
    int32_t clientNum;
    int32_t weapon;
    int32_t weaponstate;
    vector3_t viewangles;
    int32_t viewheight;
    int32_t damageEvent;
    int32_t damageYaw;
    int32_t damagePitch;
    int32_t damageCount;
    int32_t stats[PLAYER_ARRAY_LENGTH];
    int32_t persistant[PLAYER_ARRAY_LENGTH];
    int32_t powerups[PLAYER_ARRAY_LENGTH];
    int32_t ammo[PLAYER_ARRAY_LENGTH];
    int32_t generic1;
    int32_t loopSound;
    int32_t jumppad_ent;
    int32_t ping;            // written by the server, and not sent
    int32_t unsentWords[3];  // the game module's own
};
static_assert(sizeof(playerState_t) == 468);
