// What the game module asks of routes. Travel times are in hundredths of a second.
#pragma once

#include <stdint.h>

#include "base/vector.h"

// A route may use a reachability, or enter an area, only when all of its flags are allowed.
enum aas_travel_flags_t : int32_t {
    TRAVELFLAG_INVALID = 0x1,
    TRAVELFLAG_WALK = 0x2,
    TRAVELFLAG_CROUCH = 0x4,
    TRAVELFLAG_BARRIERJUMP = 0x8,
    TRAVELFLAG_JUMP = 0x10,
    TRAVELFLAG_LADDER = 0x20,
    TRAVELFLAG_WALKOFFLEDGE = 0x80,
    TRAVELFLAG_SWIM = 0x100,
    TRAVELFLAG_WATERJUMP = 0x200,
    TRAVELFLAG_TELEPORT = 0x400,
    TRAVELFLAG_ELEVATOR = 0x800,
    TRAVELFLAG_ROCKETJUMP = 0x1000,
    TRAVELFLAG_BFGJUMP = 0x2000,
    TRAVELFLAG_GRAPPLEHOOK = 0x4000,
    TRAVELFLAG_JUMPPAD = 0x40000,
    TRAVELFLAG_AIR = 0x80000,
    TRAVELFLAG_WATER = 0x100000,
    TRAVELFLAG_SLIME = 0x200000,
    TRAVELFLAG_LAVA = 0x400000,
    TRAVELFLAG_NOENTRY = 0x800000,
    TRAVELFLAG_FUNCBOB = 0x1000000,
    TRAVELFLAG_SPECIALAREA = 0x4000000,
    TRAVELFLAG_NOTTEAM1 = 0x8000000,
    TRAVELFLAG_NOTTEAM2 = 0x10000000,
};

enum routeStop_t : int32_t {
    ROUTESTOP_NOROUTE = 1,
    ROUTESTOP_TRAVELFLAGS = 2,
    ROUTESTOP_CONTENTS = 4,
    ROUTESTOP_AREA = 8
};

// Where following a route ended, and why.
struct aas_route_forecast_t {
    vector3_t endPosition;
    int32_t endArea;
    int32_t stopEvent;
    int32_t endContents;
    int32_t endTravelFlags;
    int32_t reserved;
    int32_t time;
};
static_assert(sizeof(aas_route_forecast_t) == 36);

enum midrangeKind_t : int32_t { MIDRANGE_ALLAREAS = 1, MIDRANGE_CLUSTERPORTALS = 2, MIDRANGE_FORCEDPORTALS = 4 };

// A place that a route which is not much longer than the best one passes.
struct aas_midrange_goal_t {
    vector3_t origin;
    int32_t area;
    uint16_t timeFromStart;
    uint16_t timeToGoal;
    int16_t extraTime;
    uint16_t padding;
};
static_assert(sizeof(aas_midrange_goal_t) == 24);
