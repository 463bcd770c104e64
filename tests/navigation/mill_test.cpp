// The bot library on the sample's second map: its quickest way from the start to the finish takes every way of
// moving that the map was built for.
#include <gmock/gmock.h>

#include <queue>
#include <set>

#include "botlib/aas/reachable_area.h"
#include "botlib/aas/routing.h"
#include "botlib/aas/sampling.h"
#include "botlib/aas/world.h"
#include "botlib/variables.h"
#include "mill/mill.h"
#include "mill/plan.h"
#include "navigation/test_world.h"

namespace {

constexpr bounds_t ITEM_BOX = {{-15, -15, -15}, {15, 15, 15}};

// The reachabilities of the quickest way from one area to another, by a plain search forwards.
std::vector<const aas_reach_link_t*> QuickestWay(int from, int to, int32_t travelFlags) {
    struct step_t {
        int time = -1;
        const aas_reach_link_t* by = nullptr;
        int previous = 0;
    };
    std::vector<step_t> steps(aas.areas.size());
    std::priority_queue<std::pair<int, int>> waiting;  // negated time, area
    steps[from].time = 0;
    waiting.emplace(0, from);
    while (!waiting.empty()) {
        const auto [time, area] = waiting.top();
        waiting.pop();
        if (-time != steps[area].time) continue;
        for (const aas_reach_link_t& reach : AAS_ReachesOf(area)) {
            if (!(AAS_TravelTypeFlags(reach.travelType) & travelFlags)) continue;
            const vector3_t entry = steps[area].by ? steps[area].by->end : aas.areas[area].center;
            const int arrival = -time + AAS_InAreaTravelTime(area, entry, reach.start) + reach.travelTime;
            step_t& next = steps[reach.area];
            if (next.time >= 0 && next.time <= arrival) continue;
            next = {arrival, &reach, area};
            waiting.emplace(-arrival, reach.area);
        }
    }

    std::vector<const aas_reach_link_t*> way;
    for (int area = to; area != from && steps[area].by; area = steps[area].previous)
        way.insert(way.begin(), steps[area].by);
    return way;
}

TEST(Mill, TheQuickestWayToTheFinishTakesEveryWayOfMovingThatTheMapOffers) {
    TestWorld world{Mill_Scene()};
    BotLibVarAssign("phys_maxstep", "18");
    BotLibVarAssign("phys_maxswimvelocity", "180");
    ASSERT_TRUE(world.StartLibrary()) << Test_TakeOutput();

    const int start = AAS_PointAreaNum(RUNNER_START);
    const int finish = AAS_BestReachableArea(FINISH_ITEM, ITEM_BOX).area;
    ASSERT_NE(start, 0);
    ASSERT_NE(finish, 0);
    // As the sample's bots move: they have no weapons to jump with and no hook.
    constexpr int32_t TRAVEL_FLAGS = TRAVELFLAG_WALK | TRAVELFLAG_CROUCH | TRAVELFLAG_BARRIERJUMP | TRAVELFLAG_JUMP |
                                     TRAVELFLAG_LADDER | TRAVELFLAG_WALKOFFLEDGE | TRAVELFLAG_SWIM |
                                     TRAVELFLAG_WATERJUMP | TRAVELFLAG_TELEPORT | TRAVELFLAG_ELEVATOR |
                                     TRAVELFLAG_JUMPPAD | TRAVELFLAG_AIR | TRAVELFLAG_WATER | TRAVELFLAG_FUNCBOB;
    const std::vector<const aas_reach_link_t*> way = QuickestWay(start, finish, TRAVEL_FLAGS);
    ASSERT_FALSE(way.empty()) << "no way from the start to the finish";

    std::set<int> types;
    for (const aas_reach_link_t* reach : way) types.insert(reach->Type());
    EXPECT_THAT(
        types, testing::IsSupersetOf({TRAVELTYPE_WALK, TRAVELTYPE_LADDER, TRAVELTYPE_FUNCBOB, TRAVELTYPE_TELEPORT,
                                      TRAVELTYPE_SWIM, TRAVELTYPE_WATERJUMP, TRAVELTYPE_ELEVATOR, TRAVELTYPE_JUMPPAD}));
}

}  // namespace
