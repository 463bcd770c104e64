// A rough simulation of a player's movement through the areas.
#pragma once

#include <optional>

#include "abi/bot_prediction.h"
#include "botlib/aas/sampling.h"

constexpr float PREDICTION_FRAME_TIME = 0.1f;
constexpr int PREDICTION_FRAMES = 30;

struct moveRequest_t {
    int passEntity = AAS_IGNORE_ENTITIES;
    vector3_t origin = {};
    int presenceType = PRESENCETYPE_STAND;
    bool onGround = false;
    vector3_t velocity = {};
    vector3_t command = {};  // the wished velocity; on the ground a z above 1 jumps, and one below -300 crouches
    int commandFrames = 0;   // for how long it is held
    int maxFrames = PREDICTION_FRAMES;
    float frameTime = PREDICTION_FRAME_TIME;  // which also stands for any that is not above 0
    int32_t stopEvents = 0;                   // moveStop_t
    int stopArea = 0;
    bounds_t stopBox = {{-4, -4, -4}, {4, 4, 4}};
    bool visualize = false;
    bool takesOff = false;  // the player is just leaving the ground, whose friction no longer slows the first frame
};

// Nothing without a world, or when the player gets wedged.
std::optional<aas_move_prediction_t> AAS_PredictClientMotion(const moveRequest_t& request);

// The same, with touching the box as the only stop.
std::optional<aas_move_prediction_t> AAS_PredictMovementToBox(moveRequest_t request, const bounds_t& box);

// Where the run-up for a jump should begin.
vector3_t AAS_JumpRunUpStart(const aas_reach_link_t& reach);
