/*
 * Checks travel times and routes between areas on small mazes of rooms in a row. Times from the
 * library are held against a plain search over the same reachabilities, with an area shut and
 * opened, after reloading from the area and cache files, and after a cache file has been damaged.
 * Starting the library loads the map and must succeed before any route is asked for. Throughout, a
 * time of 0 stands for no route. The last test follows the library from before its set-up until
 * routing is ready.
 */
#include <gmock/gmock.h>

#include "base/bytes.h"
#include "botlib/aas/reachability.h"
#include "botlib/aas/routing.h"
#include "botlib/aas/sampling.h"
#include "botlib/aas/world.h"
#include "botlib/botlib.h"
#include "botlib/variables.h"
#include "navigation/test_world.h"

using testing::HasSubstr;

namespace {

// With its bits all set, -1 allows any travel type.
constexpr int ANY_TRAVEL = -1;
constexpr vector3_t FIRST_ROOM = {40, 40, 30};
constexpr vector3_t FIRST_DOORWAY = {272, 128, 30};
constexpr vector3_t LAST_ROOM = {790, 40, 30};

std::vector<int> RoutedAreas() {
    std::vector<int> areas;
    // Number 0 means no area, so counting starts at 1. Areas without reachabilities lead nowhere
    // and are left out.
    for (int area = 1; area < AAS_AreaCount(); ++area) {
        if (!AAS_ReachesOf(area).empty()) areas.push_back(area);
    }
    return areas;
}

// Checks every pair against the plain search, and returns all times.
std::vector<int> CheckAllRoutes() {
    std::vector<int> times;
    // Goals form the outer loop because one plain search gives the best times from all starts to a
    // goal.
    for (const int goal : RoutedAreas()) {
        const std::vector<int> best = Test_BestTimesTo(goal);
        for (const int start : RoutedAreas()) {
            // Times are stored in a fixed order of goals and starts, so two runs can be compared
            // as whole vectors.
            const int time = times.emplace_back(AAS_GoalAreaTravelTime(start, std::nullopt, goal, ANY_TRAVEL));
            EXPECT_EQ(time != 0, best[start] != 0) << start << " to " << goal;
            // The library may give a longer time than the best one, since it routes through
            // clusters, but a shorter one would be wrong.
            EXPECT_GE(time, best[start]) << start << " to " << goal;

            aas_route_forecast_t forecast = {};
            // With no limits given, a forecast must reach the goal exactly when there is a travel
            // time.
            EXPECT_EQ(AAS_PredictRouteToGoal(forecast, {start, aas.areas[start].center, goal, ANY_TRAVEL}, {}),
                      time != 0)
                << start << " to " << goal;
        }
    }
    return times;
}

struct Routing : testing::Test {
    TestWorld world{Test_MazeScene(3, 1)};

    void SetUp() override { ASSERT_TRUE(world.StartLibrary()) << Test_TakeOutput(); }
    static int TimeAcross() {
        return AAS_GoalAreaTravelTime(AAS_PointAreaNum(FIRST_ROOM), FIRST_ROOM, AAS_PointAreaNum(LAST_ROOM),
                                      ANY_TRAVEL);
    }
};

// Deliberate, see docs/choices.md: a portal goal seeds both its clusters.
TEST_F(Routing, EveryPairIsRoutedAlsoWithADoorShut) {
    const int doorway = AAS_PointAreaNum(FIRST_DOORWAY);
    // A negative cluster number marks a portal, the kind of area that joins two clusters. Shutting
    // it below therefore cuts the row of rooms in two.
    ASSERT_LT(AAS_AreaCluster(doorway), 0);
    ASSERT_GE(aas.clusters.size(), 4u);
    const std::vector<int> open = CheckAllRoutes();
    // A distance of about 800 units at 0.33 per unit makes 264, so times between 184 and 344 pass.
    EXPECT_NEAR(TimeAcross(), 0.33 * 800, 80);

    // The call returns the state before the change: the doorway was open here, and is shut when it
    // is opened again below.
    EXPECT_TRUE(AAS_EnableRoutingArea(doorway, 0));
    EXPECT_EQ(TimeAcross(), 0);
    CheckAllRoutes();

    EXPECT_FALSE(AAS_EnableRoutingArea(doorway, 1));
    // Opening must also drop what was cached while the doorway was shut, or the old times would
    // not come back.
    EXPECT_EQ(CheckAllRoutes(), open);
}

TEST_F(Routing, TheCompletedFileAndTheCacheFileGiveTheSameTimes) {
    const std::vector<int> computed = CheckAllRoutes();
    BotLibSetVariable("saveroutingcache", "1");
    // The frame serves the request to save the cache. By then the area file has been completed and
    // written as well, so the next start finds both.
    BotStartFrame(10);
    EXPECT_THAT(Test_TakeOutput(),
                AllOf(HasSubstr("maps/test.aas written successfully"), HasSubstr("route cache written")));

    ASSERT_TRUE(world.StartLibrary());
    EXPECT_EQ(CheckAllRoutes(), computed);
    AAS_PrintCacheStats();
    // No cache updates means that the times above came from the file, and were not computed
    // afresh.
    EXPECT_THAT(Test_TakeOutput(),
                AllOf(HasSubstr("\n0 area cache updates\n0 portal cache updates"), Not(HasSubstr("written"))));

    BotLibSetVariable("aasoptimize", "1");
    BotLibSetVariable("forcewrite", "1");
    // The first start writes the optimized file and the second loads it. Only one face entry is
    // then left, yet the times must stay the same.
    ASSERT_TRUE(world.StartLibrary() && world.StartLibrary());
    EXPECT_EQ(aas.faces.size(), 1u);
    EXPECT_EQ(CheckAllRoutes(), computed);
}

// Deliberate, see docs/choices.md: one bad record, and the whole cache file is ignored.
TEST_F(Routing, ACacheFileWithABadRecordIsIgnoredWhole) {
    const std::vector<int> computed = CheckAllRoutes();
    BotLibSetVariable("saveroutingcache", "1");
    BotStartFrame(10);
    ASSERT_THAT(Test_TakeOutput(), HasSubstr("route cache written"));

    constexpr size_t FIRST_GOAL_AREA = 32 + 16;  // behind the header, in the first record
    const std::filesystem::path name = world.core.GamePath() / "maps/test.rcd";
    std::vector<uint8_t> bytes = Test_ReadFile(name);
    // Makes sure that the four bytes stored next lie within the file.
    ASSERT_GT(bytes.size(), FIRST_GOAL_AREA + 4);
    // No area has the number 1073741824, so the first record cannot be valid.
    Bytes_Store(bytes.data() + FIRST_GOAL_AREA, int32_t{1} << 30);
    Test_WriteFile(name, bytes);

    ASSERT_TRUE(world.StartLibrary());
    EXPECT_EQ(CheckAllRoutes(), computed);
    Test_TakeOutput();
    AAS_PrintCacheStats();
    // Right times alone would not show that the file was ignored. Updates other than 0 show that
    // routes were computed again.
    EXPECT_THAT(Test_TakeOutput(), testing::Not(HasSubstr("\n0 area cache updates")));
}

TEST_F(Routing, ForecastsStopWhereAskedAndMidrangeGoalsLieOnTheWay) {
    const int doorway = AAS_PointAreaNum(FIRST_DOORWAY);
    const routeQuery_t query = {AAS_PointAreaNum(FIRST_ROOM), FIRST_ROOM, AAS_PointAreaNum(LAST_ROOM), ANY_TRAVEL};
    aas_route_forecast_t forecast = {};
    ASSERT_TRUE(AAS_PredictRouteToGoal(forecast, query, {.stopEvents = ROUTESTOP_AREA, .stopArea = doorway}));
    EXPECT_EQ(std::pair(forecast.stopEvent, forecast.endArea), std::pair(int{ROUTESTOP_AREA}, doorway));
    // The forecast ends at the near side of the doorway, 15 units before x = 256, and not in its
    // middle at 272.
    EXPECT_NEAR(forecast.endPosition.x, 241, 1);
    // One hop does not reach the last room, so the forecast counts as failed.
    EXPECT_FALSE(AAS_PredictRouteToGoal(forecast, query, {.maxHops = 1}));

    // Moving through air alone does not get a bot across the floor, so this query has no route at
    // all.
    EXPECT_FALSE(AAS_PredictRouteToGoal(forecast, {query.area, query.origin, query.goalArea, TRAVELFLAG_AIR}, {}));
    EXPECT_EQ(forecast.stopEvent, ROUTESTOP_NOROUTE);

    aas_midrange_goal_t goal = {};
    ASSERT_EQ(AAS_MidrangeRouteGoals(query, MIDRANGE_CLUSTERPORTALS, {&goal, 1}), 1);
    EXPECT_LT(AAS_AreaCluster(goal.area), 0);
    // The extra time is what the detour over the goal costs. Taking it off the two parts must
    // leave the direct time.
    EXPECT_EQ(goal.timeFromStart + goal.timeToGoal - goal.extraTime, TimeAcross());
}

TEST(RoutingNoEntry, AnAreaThatBotsMustNotEnterIsRoutedOnlyWhenAskedOrAtAnEnd) {
    constexpr int ON_FOOT = TRAVELFLAG_WALK | TRAVELFLAG_AIR;
    mapScene_t scene = Test_MazeScene(3, 1);
    // The brush covers the first doorway, whose middle is (272, 128). It has to join the scene
    // before the world is built from it.
    scene.world.brushes.push_back(
        Scene_Box({{256, 96, 0}, {288, 160, 96}}, {"textures/donotenter", CONTENTS_DONOTENTER}));
    TestWorld world{scene};
    ASSERT_TRUE(world.StartLibrary()) << Test_TakeOutput();

    const int start = AAS_PointAreaNum(FIRST_ROOM);
    const int goal = AAS_PointAreaNum(LAST_ROOM);
    const int doorway = AAS_PointAreaNum(FIRST_DOORWAY);
    ASSERT_TRUE(aas.settings[doorway].contents & AREACF_NOENTRY);
    EXPECT_EQ(AAS_GoalAreaTravelTime(start, std::nullopt, goal, ON_FOOT), 0);
    EXPECT_GT(AAS_GoalAreaTravelTime(start, std::nullopt, goal, ON_FOOT | TRAVELFLAG_NOENTRY), 0);
    // Starting or ending in such an area needs no special flag; only passing through it does.
    EXPECT_GT(AAS_GoalAreaTravelTime(doorway, std::nullopt, goal, ON_FOOT), 0);
    EXPECT_GT(AAS_GoalAreaTravelTime(start, std::nullopt, doorway, ON_FOOT), 0);
}

// Deliberate, see docs/choices.md: queries before set-up or a map, or of an area out of range, give 0.
TEST(Library, AnswersNothingUntilItIsReady) {
    TestWorld world{Test_MazeScene(1, 1)};
    EXPECT_EQ(BotLoadMap("test"), BOTLIB_ERR_NOTSETUP);
    ASSERT_EQ(BotLibInitialize(), BOTLIB_ERR_NONE);
    EXPECT_EQ(BotLoadMap("missing"), BOTLIB_ERR_AASOPEN);
    // No entity limit is set here, so the default of 1024 holds and 1023 is the last valid number.
    EXPECT_EQ(BotUpdateEntity(1024, nullptr), BOTLIB_ERR_BADENTITY);
    EXPECT_EQ(BotUpdateEntity(1023, nullptr), BOTLIB_ERR_NOAAS);

    // Every answer about an area, which is 0 before a map and for a number that names no area of it.
    const auto answers = [](int area) {
        return std::vector<int>{AAS_AreaReachability(area),
                                AAS_NextAreaReachability(area, 0),
                                AAS_AreaCluster(area),
                                AAS_AreaPresenceType(area),
                                AAS_AreaTravelFlags(area),
                                AAS_AreaInfo(area).has_value(),
                                AAS_EnableRoutingArea(area, -1),
                                AAS_GoalAreaTravelTime(area, FIRST_ROOM, 1, ANY_TRAVEL),
                                AAS_GoalAreaTravelTime(1, FIRST_ROOM, area, ANY_TRAVEL)};
    };
    // Sized by a sample call, so the list of answers can grow without a change here.
    const std::vector<int> nothing(answers(0).size(), 0);
    EXPECT_EQ(AAS_PointAreaNum(FIRST_ROOM), 0);
    EXPECT_EQ(answers(1), nothing);

    ASSERT_EQ(BotLoadMap("test"), BOTLIB_ERR_NONE);
    // The map is loaded but its reachabilities are not complete yet, so there is no route even
    // between existing areas.
    EXPECT_EQ(AAS_GoalAreaTravelTime(1, std::nullopt, 2, ANY_TRAVEL), 0);
    // Shutting an area works already at this stage, and the returned earlier state shows that
    // areas start out open.
    EXPECT_TRUE(AAS_EnableRoutingArea(1, 0));
    while (!aas.initialized) BotStartFrame(aas.time + 0.1f);
    EXPECT_NE(answers(AAS_PointAreaNum(FIRST_ROOM)), nothing);
    // Covers the number just past the last area and both ends of the integer range, where a
    // careless range check would overflow.
    for (const int area : {-1, AAS_AreaCount(), INT32_MAX, INT32_MIN}) EXPECT_EQ(answers(area), nothing) << area;
}

}  // namespace
