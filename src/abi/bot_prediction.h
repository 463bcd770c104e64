// Foreseeing a player's movement, as the game module sees it.
#pragma once

#include <stdint.h>

#include "abi/bot_navigation.h"

// What may end a prediction early.
enum moveStop_t : int32_t {
    MOVESTOP_ONGROUND = 0x1,
    MOVESTOP_LEFTGROUND = 0x2,
    MOVESTOP_WATER = 0x4,
    MOVESTOP_SLIME = 0x8,
    MOVESTOP_LAVA = 0x10,
    MOVESTOP_FALLDAMAGE = 0x20,
    MOVESTOP_GAP = 0x40,
    MOVESTOP_JUMPPAD = 0x80,
    MOVESTOP_TELEPORTER = 0x100,
    MOVESTOP_AREA = 0x200,          // entering the stop area
    MOVESTOP_GROUNDINAREA = 0x400,  // landing in it
    MOVESTOP_BOX = 0x800,           // touching the stop box; nothing is slid along on the way
    MOVESTOP_CLUSTERPORTAL = 0x1000,

    MOVESTOP_ANY_LIQUID = MOVESTOP_WATER | MOVESTOP_SLIME | MOVESTOP_LAVA,
    MOVESTOP_ANY_HARM = MOVESTOP_SLIME | MOVESTOP_LAVA | MOVESTOP_FALLDAMAGE,
};

struct aas_move_prediction_t {
    vector3_t endPosition;
    int32_t endArea;
    vector3_t velocity;
    aas_box_trace_t trace;
    int32_t presenceType;
    int32_t stopEvent;    // moveStop_t; 0 when all frames ran
    int32_t endContents;  // only after a stop in liquid
    float time;           // seconds
    int32_t frames;
};
static_assert(sizeof(aas_move_prediction_t) == 84);
