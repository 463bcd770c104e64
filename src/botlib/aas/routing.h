// How long it takes from one area to another, and which way to set out. Times are hundredths of a second in 16 bits.
// Until the world is initialized there are no routes.
#pragma once

#include <optional>
#include <span>

#include "abi/bot_routing.h"
#include "botlib/aas/layout.h"

// Builds the tables for a world that has its reachabilities and clusters, and reads the route cache file.
void AAS_RoutingSetup();
void AAS_RoutingShutdown();

// The flags that a route must allow for a reachability's type field, and for an area.
int AAS_TravelTypeFlags(int travelType);
int AAS_AreaTravelFlags(int area);

// At least 1.
uint16_t AAS_InAreaTravelTime(int area, vector3_t from, vector3_t to);

struct aas_route_t {
    int time;
    int reachNumber;  // the first step
};

// With a point, the way from there to the first step counts too.
std::optional<aas_route_t> AAS_AreaTravelTimeToGoalArea(int area, std::optional<vector3_t> point, int goalArea,
                                                        int travelFlags);

// 0 without a route, and 1 within the goal.
int AAS_GoalAreaTravelTime(int area, std::optional<vector3_t> point, int goalArea, int travelFlags);

// Opens (1) or closes (0) the area to routes; a negative value only asks. Tells whether it was open.
bool AAS_EnableRoutingArea(int area, int enable);

// Zeroed for a bad number.
aas_reach_link_t AAS_GetReachability(int number);

// These start from 0, and give 0 behind the last.
int AAS_NextAreaReachability(int area, int reachNumber);
int AAS_NextMoverReachability(int reachNumber, int modelNumber);

struct routeQuery_t {
    int area;
    vector3_t origin;
    int goalArea;
    int travelFlags;
};

// What ends a forecast before the goal. A limit of 0 is none.
struct routeLimits_t {
    int maxHops = 0;
    int maxTime = 0;
    int stopEvents = 0;  // routeStop_t: which of the next three count
    int stopContents = 0;
    int stopTravelFlags = 0;
    int stopArea = 0;
};

// Follows the route; true when it came to the goal or to a stop that was asked for.
bool AAS_PredictRouteToGoal(aas_route_forecast_t& forecast, const routeQuery_t& query, const routeLimits_t& limits);

// One goal for each group of adjoining areas of these midrangeKind_t that lie on the way. Returns their number.
int AAS_MidrangeRouteGoals(const routeQuery_t& query, int kinds, std::span<aas_midrange_goal_t> goals);

void AAS_SaveRouteCache();
void AAS_PrintCacheStats();
