/*
 * Answers how long the way between two areas takes and which reachability to set out on, by
 * reading cached tables. A query is checked, the caches are trimmed, and the route is sought
 * within one cluster first. Failing that, it is put together from the way to a portal, the
 * crossing and the time onward from there. The tables depend on the state of the areas, so opening
 * or closing one has to drop those it affects. Beside this, the code turns travel types and area
 * contents into travel flags and steps through reachabilities.
 */
#include "botlib/aas/routing.h"

#include <algorithm>

#include "base/scalar.h"
#include "botlib/aas/route_cache.h"
#include "botlib/variables.h"

namespace {

// Hundredths of a second for each unit of distance.
constexpr float CROUCH_PACE = 1.3f;
constexpr float SWIM_PACE = 1;
constexpr float WALK_PACE = 0.33f;

constexpr int32_t BOBBING_MODEL_MASK = 0xffff;

struct query_t {
    int area;
    // Without a point the time counts from the start of the first step.
    std::optional<vector3_t> point;
    int goalArea;
    int travelFlags;
};

// The route that an entry of a cache stands for, which then takes `timeOnward` more.
std::optional<aas_route_t> RouteFrom(const query_t& query, const routeCache_t& cache, size_t entry,
                                     uint16_t timeOnward = 0) {
    // A time of 0 marks an entry that cannot reach the goal. A negative number turned into size_t
    // becomes huge and fails the size test.
    if (entry >= cache.times.size() || cache.times[entry] == 0) return std::nullopt;

    const aas_area_settings_t& settings = aas.settings[query.area];
    if (cache.firstSteps[entry] >= settings.reachCount) return std::nullopt;

    // A first step is stored relative to the area's own reachabilities: with firstReach 40, a step
    // of 2 is reachability 42.
    const int reachNumber = settings.firstReach + cache.firstSteps[entry];
    const int toFirstStep =
        query.point ? AAS_InAreaTravelTime(query.area, *query.point, aas.reaches[reachNumber].start) : 0;
    // For example, a cached 300, 120 onward and 33 to the first step make 453.
    return aas_route_t{static_cast<uint16_t>(cache.times[entry] + timeOnward + toFirstStep), reachNumber};
}

// Gives a route only when the goal belongs to the cluster. For a trip that leaves the cluster, the
// goal passed in is a portal's area, and timeOnward covers the rest.
std::optional<aas_route_t> RouteInCluster(const query_t& query, int cluster, int goalArea, uint16_t timeOnward = 0) {
    if (AAS_NumberInCluster(goalArea, cluster) == NOT_A_MEMBER) return std::nullopt;
    const routeCache_t& cache = AAS_AreaCacheFor(cluster, goalArea, query.travelFlags);
    return RouteFrom(query, cache, AAS_NumberInCluster(query.area, cluster), timeOnward);
}

std::optional<aas_route_t> RouteBetweenClusters(const query_t& query) {
    const routeCache_t& toGoal = AAS_PortalCacheFor(query.goalArea, query.travelFlags);
    const int cluster = aas.settings[query.area].cluster;
    // A negative cluster means that the area is itself a portal, and its negated value is the
    // portal's number, so the portal table has the answer directly.
    if (cluster < 0) return RouteFrom(query, toGoal, -cluster);

    std::optional<aas_route_t> best;
    for (const int32_t portal : AAS_PortalsOf(cluster)) {
        // The goal cannot be reached from this portal, and adding the crossing time would hide the
        // 0 that says so.
        if (toGoal.times[portal] == 0) continue;
        const auto timeOnward = static_cast<uint16_t>(AAS_PortalCrossingTime(portal) + toGoal.times[portal]);
        const auto route = RouteInCluster(query, cluster, aas.portals[portal].area, timeOnward);
        // The strict comparison keeps the earlier portal when times are equal.
        if (route && (!best || route->time < best->time)) best = route;
    }
    return best;
}

bool IsAreaOrTellDeveloper(const char* complaint, int area) {
    if (!AAS_IsArea(area) && aas.developer) BotPrint(BOTPRINT_ERROR, "%s %d out of range\n", complaint, area);
    return AAS_IsArea(area);
}

}  // namespace

void AAS_RoutingSetup() {
    AAS_SetupRouteCaches();
    BotLibVarDeclare("max_routingcache", "4096");
    AAS_LoadRouteCache();
}

int AAS_TravelTypeFlags(int travelType) {
    // The flags follow the types in order, but for one unused bit.
    const int type = travelType & TRAVELTYPE_MASK;
    int flags = TRAVELFLAG_INVALID;
    // The shift relies on both lists having the same order: two types after TRAVELTYPE_WALK gives
    // TRAVELFLAG_WALK << 2. A type outside these ranges stays TRAVELFLAG_INVALID.
    if (type >= TRAVELTYPE_WALK && type <= TRAVELTYPE_LADDER) flags = TRAVELFLAG_WALK << (type - TRAVELTYPE_WALK);
    if (type >= TRAVELTYPE_WALKOFFLEDGE && type <= TRAVELTYPE_JUMPPAD)
        flags = TRAVELFLAG_WALKOFFLEDGE << (type - TRAVELTYPE_WALKOFFLEDGE);
    if (type == TRAVELTYPE_FUNCBOB) flags = TRAVELFLAG_FUNCBOB;

    // The team bits are read from the whole field, as the mask has removed them from type.
    if (travelType & TRAVELTYPE_NOTTEAM1) flags |= TRAVELFLAG_NOTTEAM1;
    if (travelType & TRAVELTYPE_NOTTEAM2) flags |= TRAVELFLAG_NOTTEAM2;
    return flags;
}

int AAS_AreaTravelFlags(int area) {
    if (!AAS_IsArea(area)) return 0;

    const int32_t contents = aas.settings[area].contents;
    int flags = TRAVELFLAG_AIR;
    // Later lines replace earlier ones, so water wins over slime, slime over lava, and air is left
    // for areas with none. The flags further down are added instead.
    if (contents & AREACF_LAVA) flags = TRAVELFLAG_LAVA;
    if (contents & AREACF_SLIME) flags = TRAVELFLAG_SLIME;
    if (contents & AREACF_WATER) flags = TRAVELFLAG_WATER;

    if (contents & AREACF_NOENTRY) flags |= TRAVELFLAG_NOENTRY;
    if (contents & AREACF_NOTTEAM1) flags |= TRAVELFLAG_NOTTEAM1;
    if (contents & AREACF_NOTTEAM2) flags |= TRAVELFLAG_NOTTEAM2;
    if (aas.settings[area].flags & AREAF_SPECIAL) flags |= TRAVELFLAG_SPECIALAREA;
    return flags;
}

uint16_t AAS_InAreaTravelTime(int area, vector3_t from, vector3_t to) {
    const aas_area_settings_t& settings = aas.settings[area];
    const float uprightPace = settings.flags & AREAF_LIQUID ? SWIM_PACE : WALK_PACE;
    // An area without room to stand takes the crouching pace, even in liquid. A distance of 100
    // costs about 33 walking, 100 swimming and 130 crouching.
    const float pace = settings.presenceType & PRESENCETYPE_STAND ? uprightPace : CROUCH_PACE;
    return static_cast<uint16_t>(std::max(Math_FloatToInt(Vec3_Distance(from, to) * pace), 1));
}

std::optional<aas_route_t> AAS_AreaTravelTimeToGoalArea(int area, std::optional<vector3_t> point, int goalArea,
                                                        int travelFlags) {
    if (!aas.initialized || !IsAreaOrTellDeveloper("AAS_AreaTravelTimeToGoalArea: areanum", area) ||
        !IsAreaOrTellDeveloper("AAS_AreaTravelTimeToGoalArea: goalareanum", goalArea)) {
        return std::nullopt;
    }
    const aas_area_settings_t& start = aas.settings[area];
    const aas_area_settings_t& goal = aas.settings[goalArea];
    // Areas without reachabilities or without a cluster take part in no route, not even as the
    // goal.
    if (start.reachCount == 0 || goal.reachCount == 0 || start.cluster == 0 || goal.cluster == 0) return std::nullopt;

    // Trimming comes before any cache is fetched, since the functions below hold references to
    // caches while they work.
    AAS_TrimRouteCaches();
    // A start or goal in a no-entry area would otherwise rule out its own route, so such a query
    // allows these areas.
    if ((start.contents | goal.contents) & AREACF_NOENTRY) travelFlags |= TRAVELFLAG_NOENTRY;
    const query_t query = {area, point, goalArea, travelFlags};

    // A start that is a portal has a negative cluster, so the goal's cluster is tried for it.
    const int sharedCluster = start.cluster > 0 ? start.cluster : goal.cluster;
    if (AAS_NumberInCluster(area, sharedCluster) != NOT_A_MEMBER) {
        // A route inside the cluster is taken at once, without comparing it with ways through
        // other clusters.
        if (const auto route = RouteInCluster(query, sharedCluster, goalArea)) return route;
    }
    return RouteBetweenClusters(query);
}

int AAS_GoalAreaTravelTime(int area, std::optional<vector3_t> point, int goalArea, int travelFlags) {
    if (aas.initialized && area == goalArea) return 1;
    return AAS_AreaTravelTimeToGoalArea(area, point, goalArea, travelFlags).value_or(aas_route_t{}).time;
}

bool AAS_EnableRoutingArea(int area, int enable) {
    if (!IsAreaOrTellDeveloper("AAS_EnableRoutingArea: areanum", area)) return false;

    int32_t& flags = aas.settings[area].flags;
    const bool wasEnabled = !(flags & AREAF_DISABLED);
    // The caches are dropped only on a real change, because their times were worked out with the
    // old state. The test also makes the toggle below correct: closing an area that is already
    // closed does nothing.
    if (enable >= 0 && wasEnabled != (enable > 0)) {
        flags ^= AREAF_DISABLED;
        AAS_DropRouteCachesOf(area);
    }
    return wasEnabled;
}

aas_reach_link_t AAS_GetReachability(int number) {
    // A negative number becomes huge as size_t, so one comparison covers both ends.
    return aas.initialized && static_cast<size_t>(number) < aas.reaches.size() ? aas.reaches[number]
                                                                               : aas_reach_link_t{};
}

int AAS_NextAreaReachability(int area, int reachNumber) {
    if (!aas.initialized) return 0;
    if (!AAS_IsArea(area)) {
        BotPrint(BOTPRINT_ERROR, "AAS_NextAreaReachability: areanum %d out of range\n", area);
        return 0;
    }

    const aas_area_settings_t& settings = aas.settings[area];
    if (reachNumber != 0 && reachNumber < settings.firstReach) {
        BotPrint(BOTPRINT_FATAL, "AAS_NextAreaReachability: reachnum < settings->firstreachableara");
        return 0;
    }
    // An area's reachabilities are numbered in a row: with firstReach 40 and reachCount 3 the
    // calls give 40, 41, 42 and then 0. The sum is made in 64 bits so that the largest int does
    // not overflow.
    const int64_t next = reachNumber == 0 ? settings.firstReach : int64_t{reachNumber} + 1;
    return next < settings.firstReach + settings.reachCount ? static_cast<int>(next) : 0;
}

int AAS_NextMoverReachability(int reachNumber, int modelNumber) {
    // The search begins behind the given number, and a negative one counts as 0, so reachability 0
    // is never returned.
    for (size_t next = static_cast<size_t>(std::max(reachNumber, 0)) + 1; next < aas.reaches.size(); ++next) {
        const aas_reach_link_t& reach = aas.reaches[next];
        // Elevators keep just the model number in faceNumber, while bobbing movers are compared by
        // the low 16 bits: 0x30005 matches model 5.
        if ((reach.Type() == TRAVELTYPE_ELEVATOR && reach.faceNumber == modelNumber) ||
            (reach.Type() == TRAVELTYPE_FUNCBOB && (reach.faceNumber & BOBBING_MODEL_MASK) == modelNumber)) {
            return static_cast<int>(next);
        }
    }
    return 0;
}
