// What the movement keeps of each bot, and the checks that the ways of travel share.
#pragma once

#include <array>
#include <span>

#include "abi/bot_goal.h"
#include "abi/bot_movement.h"
#include "botlib/aas/layout.h"

constexpr int MAX_AVOIDSPOTS = 32;

// Whose inline models the movement tells apart: those numbered below MAX_MOVER_MODELS.
constexpr int MAX_MOVER_MODELS = 256;
enum moverKind_t : uint8_t { MOVERKIND_NONE, MOVERKIND_PLAT, MOVERKIND_BOBBING, MOVERKIND_DOOR, MOVERKIND_STATIC };

struct bot_avoidspot_t {
    vector3_t origin;
    float radius;
    int type;  // avoidSpotType_t
};

// The one reachability that a bot stays off for a while, after it was chosen too often in a row.
struct avoidReach_t {
    int number = 0;
    float time = 0;  // seconds of the library's clock
    int tries = 0;
};

struct bot_movestate_t {
    vector3_t origin = {};
    vector3_t velocity = {};
    vector3_t viewOffset = {};
    int entityNum = 0;
    int client = 0;
    float thinkTime = 0;
    int presenceType = 0;
    vector3_t viewAngles = {};

    int areaNum = 0;  // with reachabilities
    int lastAreaNum = 0;
    int lastGoalAreaNum = 0;
    int lastReachNum = 0;
    vector3_t lastOrigin = {};
    int reachAreaNum = 0;  // where the current reachability was chosen
    int moveFlags = 0;     // moveStateFlag_t
    int jumpReachNum = 0;  // whose jump this movement started
    float grappleVisibleTime = 0;
    float lastGrappleDist = 0;
    float reachabilityTime = 0;  // by which the current reachability must be done
    avoidReach_t avoidReach;
    std::array<bot_avoidspot_t, MAX_AVOIDSPOTS> avoidSpots = {};
    int numAvoidSpots = 0;

    std::span<const bot_avoidspot_t> Spots() const { return std::span{avoidSpots}.first(numAvoidSpots); }
};

// The library variables of movement, as numbers.
struct moveSettings_t {
    float step;
    float maxBarrier;
    float gravity;
    int rocketLauncher;
    int bfg;
    int grapple;
    int missileType;
    bool offhandGrapple;
    const char* grappleOn;
    const char* grappleOff;
};
moveSettings_t BotMoveSettings();

// Null, with a message, for a bad handle.
bot_movestate_t* BotMoveStateFromHandle(int handle);

moverKind_t BotMoverKind(int model);

// The area with reachabilities nearest to the point; its own area, or 0, when none is near.
int BotNearestReachabilityArea(vector3_t origin);

// The entity that the bot stands on; -1 for the world or nothing.
int BotOnTopOfEntity(const bot_movestate_t& ms);
bool BotOnMover(vector3_t origin, int entity, const aas_reach_link_t& reach);
bool BotMoverIsDown(const aas_reach_link_t& reach);
vector3_t BotMoverCentre(const aas_reach_link_t& reach);

bool BotGrappleHookOut();
void BotResetGrapple(bot_movestate_t& ms);

// Every chosen reachability goes in; one that keeps coming back is skipped.
void BotAddToAvoidReach(bot_movestate_t& ms, int reachNum, float seconds);
int BotAvoidSpotType(vector3_t origin, const aas_reach_link_t& reach, std::span<const bot_avoidspot_t> spots);

struct reachRequest_t {
    vector3_t origin;
    int area;
    int lastGoalArea;
    int lastArea;
    const avoidReach_t& avoid;
    const bot_goal_t& goal;
    int travelFlags;
    std::span<const bot_avoidspot_t> spots;
};

// The number of the best reachability out of the area, or 0. `resultFlags` learns of refusals for avoid spots.
int BotGetReachabilityToGoal(const reachRequest_t& request, int* resultFlags);

// Seconds.
float BotReachabilityTimeout(const aas_reach_link_t& reach);

// Marks the result when something is in the way, or when the bot stands on something that is not of the map.
void BotCheckBlocked(const bot_movestate_t& ms, vector3_t direction, bool checkBelow, bot_moveresult_t& result);

// How far ahead along the horizontal direction the floor drops away; 0 for none, and 1 in the air.
float BotGapDistance(vector3_t origin, vector3_t direction, int entity);

// Jumps onto a ledge ahead when one is in reach.
bool BotCheckBarrierJump(bot_movestate_t& ms, vector3_t direction, float speed);

bool BotWalkInDirection(bot_movestate_t& ms, vector3_t direction, float speed, int moveType);

// The direction and speed in the air that bring a flight down on the target.
bool BotAirControl(vector3_t origin, vector3_t velocity, vector3_t target, vector3_t& direction, float& speed);

// The current reachability, or zeros.
aas_reach_link_t BotCurrentReach(const bot_movestate_t& ms);

// The model of an elevator or a bobbing mover.
constexpr int BotReachModel(const aas_reach_link_t& reach) {
    return static_cast<uint16_t>(AAS_LowHalf(reach.faceNumber));
}
