// Looking along a route: what lies on it, and which other ways there are.
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/scalar.h"
#include "botlib/aas/routing.h"
#include "botlib/aas/sampling.h"
#include "botlib/aas/world.h"
#include "botlib/log.h"

namespace {

// AreasPassed traces at most this many areas; its storage has one slot more, so the destination
// still fits when a trace fills the room.
constexpr size_t MAX_PASSED_AREAS = 32;

// How far from the start and from the goal a mid-range area may be, against the direct route's time.
constexpr double MOST_FROM_START = 1.1;
// With a direct time of 1000, an area 600 from the start and 700 from the goal passes, and one 850
// from the goal does not.
constexpr double MOST_TO_GOAL = 0.8;

// The areas that the movement flies through, then its destination.
std::span<const int32_t> AreasPassed(const aas_reach_link_t& reach,
                                     std::array<int32_t, MAX_PASSED_AREAS + 1>& storage) {
    const std::span room = std::span{storage}.first(MAX_PASSED_AREAS);
    const auto [start, end] = std::pair{reach.start, reach.end};
    size_t count = 0;
    switch (reach.Type()) {
    // A jump up is traced as its vertical part alone, from the start to the height of the end.
    case TRAVELTYPE_BARRIERJUMP:
    case TRAVELTYPE_WATERJUMP: count = AAS_TraceAreas(start, {start.x, start.y, end.z}, room); break;
    // The fall is traced straight down onto the landing point, from the height of the ledge.
    case TRAVELTYPE_WALKOFFLEDGE: count = AAS_TraceAreas({end.x, end.y, start.z}, end, room); break;
    case TRAVELTYPE_GRAPPLEHOOK: count = AAS_TraceAreas(start, end, room); break;
    default: break;
    }
    // For the other travel types count is still 0, and the destination is the sole entry.
    storage[count] = reach.area;
    return std::span{storage}.first(count + 1);
}

void EndIn(aas_route_forecast_t& forecast, int area) {
    forecast.endArea = area;
    forecast.endContents = aas.settings[area].contents;
}

void Travel(aas_route_forecast_t& forecast, int area, const aas_reach_link_t& reach) {
    // The way to reach.start is measured from endPosition, so this sum must be made before
    // endPosition moves on.
    forecast.time =
        Math_WrapAdd(forecast.time, AAS_InAreaTravelTime(area, forecast.endPosition, reach.start) + reach.travelTime);
    forecast.endPosition = reach.end;
}

bool StopsAtTravelFlags(aas_route_forecast_t& forecast, int area, const aas_reach_link_t& reach, int stopFlags) {
    // The way of moving is tested before the next area. Its match halts at the start of the
    // movement with the time unchanged; a match on the next area counts the movement and halts at
    // its end.
    if (const int flags = AAS_TravelTypeFlags(reach.travelType); flags & stopFlags) {
        EndIn(forecast, area);
        forecast.endPosition = reach.start;
        forecast.endTravelFlags = flags;
    } else if (const int areaFlags = AAS_AreaTravelFlags(reach.area); areaFlags & stopFlags) {
        EndIn(forecast, reach.area);
        Travel(forecast, area, reach);
        forecast.endTravelFlags = areaFlags;
    } else {
        return false;
    }
    forecast.stopEvent = ROUTESTOP_TRAVELFLAGS;
    return true;
}

bool StopsOnTheWay(aas_route_forecast_t& forecast, int area, const aas_reach_link_t& reach,
                   const routeLimits_t& limits) {
    std::array<int32_t, MAX_PASSED_AREAS + 1> storage;
    for (const int32_t passed : AreasPassed(reach, storage)) {
        // Areas are tested in the order of passage, and the first match decides. A stop for
        // contents counts the whole movement, even when the area lies midway; a stop for the area
        // number leaves the time alone and halts at the start of the movement.
        if ((limits.stopEvents & ROUTESTOP_CONTENTS) && (aas.settings[passed].contents & limits.stopContents)) {
            forecast.stopEvent = ROUTESTOP_CONTENTS;
            Travel(forecast, area, reach);
        } else if ((limits.stopEvents & ROUTESTOP_AREA) && passed == limits.stopArea) {
            forecast.stopEvent = ROUTESTOP_AREA;
            forecast.endPosition = reach.start;
        } else {
            continue;
        }
        EndIn(forecast, passed);
        return true;
    }
    return false;
}

bool IsOfKind(int area, int kinds) {
    const int32_t contents = aas.settings[area].contents;
    return (kinds & MIDRANGE_ALLAREAS) || ((kinds & MIDRANGE_CLUSTERPORTALS) && (contents & AREACF_CLUSTERPORTAL)) ||
           ((kinds & MIDRANGE_FORCEDPORTALS) && (contents & AREACF_FORCEDPORTAL));
}

// A goal for each area; those that are none have area 0.
std::vector<aas_midrange_goal_t> MarkMidrangeAreas(const routeQuery_t& query, int kinds) {
    // Without a direct route this is 0, and no area passes the limits below. Within one area it is
    // 1, and since toGoal is then at least 1, above 0.8, nothing is marked either.
    const int direct = AAS_GoalAreaTravelTime(query.area, query.origin, query.goalArea, query.travelFlags);
    std::vector<aas_midrange_goal_t> marks(aas.areas.size());
    int count = 0;
    for (int area = 1; area < AAS_AreaCount(); ++area) {
        if (AAS_ReachesOf(area).empty() || !IsOfKind(area, kinds)) continue;

        const int fromStart = AAS_GoalAreaTravelTime(query.area, query.origin, area, query.travelFlags);
        if (fromStart == 0 || fromStart > MOST_FROM_START * direct) continue;
        const int toGoal = AAS_GoalAreaTravelTime(area, std::nullopt, query.goalArea, query.travelFlags);
        if (toGoal == 0 || toGoal > MOST_TO_GOAL * direct) continue;

        // The last value is the detour: 600 from the start and 700 to the goal against a direct
        // 1000 give 300.
        marks[area] = {aas.areas[area].center, area, static_cast<uint16_t>(fromStart), static_cast<uint16_t>(toGoal),
                       static_cast<int16_t>(fromStart + toGoal - direct)};
        BotLogPrintf("%d midrange area %d", count++, area);
    }
    return marks;
}

// Takes the marks of the area and of all that adjoin it, directly or not.
std::vector<aas_midrange_goal_t> AAS_CollectMidrangeGroup(std::vector<aas_midrange_goal_t>& marks, int first) {
    // Taking a mark clears it, so no area joins twice and the spreading ends. The first area must
    // be marked, which the caller checks.
    std::vector<aas_midrange_goal_t> group = {std::exchange(marks[first], {})};
    // The group is also the queue and grows inside the loop, so it is walked by index: push_back
    // may move its elements.
    for (size_t i = 0; i < group.size(); ++i) {
        const int area = group[i].area;
        for (const int32_t face : AAS_FacesOf(area)) {
            // Area 0 is never marked, so a face with 0 across it adds nothing.
            aas_midrange_goal_t& neighbour = marks[AAS_AreaAcross(AAS_Face(face), area)];
            if (neighbour.area != 0) group.push_back(std::exchange(neighbour, {}));
        }
    }
    return group;
}

aas_midrange_goal_t MiddleOf(const std::vector<aas_midrange_goal_t>& group) {
    vector3_t sum = {};
    for (const aas_midrange_goal_t& goal : group) sum += goal.origin;
    // The mean may lie outside the group, so the member nearest to it is taken: centers at 0, 100
    // and 260 along a line have their mean at 120, which picks 100. An empty group is not allowed.
    const vector3_t middle = sum / static_cast<float>(group.size());
    return std::ranges::min(group, {},
                            [middle](const aas_midrange_goal_t& goal) { return Vec3_Distance(goal.origin, middle); });
}

}  // namespace

bool AAS_PredictRouteToGoal(aas_route_forecast_t& forecast, const routeQuery_t& query, const routeLimits_t& limits) {
    // The caller's reserved field is carried over, while the fields not named here are reset.
    forecast = {.endPosition = query.origin, .endArea = query.goalArea, .reserved = forecast.reserved};
    if (query.area == query.goalArea) return true;
    if (limits.maxHops < 0) return false;

    // The bound on hops ends the walk even if the steps should lead in a circle; that counts as
    // having no route.
    for (int area = query.area, hops = 1; hops <= AAS_AreaCount(); ++hops) {
        // The route is asked for anew at each hop, from the position reached, and just its first
        // step is used.
        const auto route = AAS_AreaTravelTimeToGoalArea(area, forecast.endPosition, query.goalArea, query.travelFlags);
        if (!route) break;

        const aas_reach_link_t& reach = aas.reaches[route->reachNumber];
        const int stopFlags = limits.stopEvents & ROUTESTOP_TRAVELFLAGS ? limits.stopTravelFlags : 0;
        // Stops are tested before the step is taken, because both helpers reckon from the time and
        // position before it.
        if (StopsAtTravelFlags(forecast, area, reach, stopFlags) || StopsOnTheWay(forecast, area, reach, limits))
            return true;

        Travel(forecast, area, reach);
        area = reach.area;
        EndIn(forecast, area);
        forecast.endTravelFlags = AAS_TravelTypeFlags(reach.travelType);

        if (area == query.goalArea) return true;
        // As hops begins at 1, a maxHops of 0 never matches. The goal is tested first, so arriving
        // on the last allowed hop still succeeds.
        if (hops == limits.maxHops || (limits.maxTime != 0 && forecast.time > limits.maxTime)) return false;
    }
    forecast.stopEvent = ROUTESTOP_NOROUTE;
    return false;
}

int AAS_MidrangeRouteGoals(const routeQuery_t& query, int kinds, std::span<aas_midrange_goal_t> goals) {
    if (!AAS_IsArea(query.area) || !AAS_IsArea(query.goalArea)) return 0;

    std::vector<aas_midrange_goal_t> marks = MarkMidrangeAreas(query, kinds);
    size_t count = 0;
    for (int area = 1; area < AAS_AreaCount() && count < goals.size(); ++area) {
        // Collecting a group clears its marks, so its other areas are passed over later. Goals
        // come in the order of each group's lowest area number, until the span is full.
        if (marks[area].area != 0) goals[count++] = MiddleOf(AAS_CollectMidrangeGroup(marks, area));
    }
    return static_cast<int>(count);
}
