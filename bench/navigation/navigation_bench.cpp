/*
 * Times the computing of reachabilities, the asking for travel times and the finding of a point's
 * area, all on generated mazes. Dijkstra and LinearScan are the plain counterparts of the last
 * two. All benchmarks but the first draw on one shuffled list of areas, which the first call to
 * Areas builds and keeps with its world.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "base/geometry.h"
#include "botlib/aas/reachability.h"
#include "botlib/aas/world.h"
#include "botlib/botlib.h"
#include "botlib/variables.h"
#include "navigation/test_world.h"

namespace {

// Mazes of side × side rooms, so that the area count grows fourfold with each doubling of the side. It runs before the
// others, whose world stays loaded.
void ComputeReachabilities(benchmark::State& state) {
    TestWorld world{Test_MazeScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)))};
    if (BotLibInitialize() != BOTLIB_ERR_NONE || BotLoadMap("test") != BOTLIB_ERR_NONE) {
        return state.SkipWithError("the scene does not load");
    }
    BotLibVarAssign("forcereachability", "1");
    for (auto _ : state) {
        state.PauseTiming();
        AAS_ReachabilitySetup();
        state.ResumeTiming();
        // A step returns true while work remains, so one iteration is the whole computation,
        // without the setup.
        while (AAS_ReachabilityWorkStep()) {
        }
    }
    state.counters["areas"] = AAS_AreaCount();
    state.counters["reachabilities"] = static_cast<double>(aas.reaches.size());
    // The curve is fitted to the number of areas and not to the side of the maze. Sides of 2, 4
    // and 8 give 4, 16 and 64 rooms.
    state.SetComplexityN(AAS_AreaCount());
    Test_TakeOutput();
}
BENCHMARK(ComputeReachabilities)->RangeMultiplier(2)->Range(2, 8)->Unit(benchmark::kMillisecond)->Complexity();

constexpr int SIDE = 14;
constexpr int LEAST_AREAS = 3000;

// Areas that routes can begin and end in, in no order.
const std::vector<int>& Areas(benchmark::State& state) {
    // A benchmark function may be called several times as the library settles the iteration count.
    // Being static, the world and the list are made once, the world first because the list is read
    // from it.
    static TestWorld world{Test_MazeScene(SIDE, SIDE)};
    static const std::vector<int> areas = [] {
        std::vector<int> routed;
        world.StartLibrary();
        for (int area = 1; area < AAS_AreaCount(); ++area) {
            if (!AAS_ReachesOf(area).empty()) routed.push_back(area);
        }
        // The fixed seed gives the same order in every run.
        std::shuffle(routed.begin(), routed.end(), std::mt19937{1});
        return routed;
    }();
    state.counters["areas"] = AAS_AreaCount();
    if (AAS_AreaCount() < LEAST_AREAS) state.SkipWithError("the scene has too few areas");
    return areas;
}

void WarmTravelTime(benchmark::State& state) {
    constexpr size_t GOALS = 64;
    const std::vector<int>& areas = Areas(state);
    const auto ask = [&areas](size_t i) {
        return AAS_GoalAreaTravelTime(areas[i % areas.size()], std::nullopt, areas[i % GOALS], -1);
    };

    // The untimed pass meets all 64 goals, and the index runs on into the timed loop, so no timed
    // question has a goal that is new.
    size_t i = 0;
    while (i < areas.size()) ask(i++);
    for (auto _ : state) benchmark::DoNotOptimize(ask(i++));
}
BENCHMARK(WarmTravelTime);

void Dijkstra(benchmark::State& state) {
    const std::vector<int>& areas = Areas(state);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Test_BestTimesTo(areas[i++ % areas.size()]));
}
BENCHMARK(Dijkstra);

void FindPoints(benchmark::State& state, int (*find)(vector3_t)) {
    const std::vector<int>& areas = Areas(state);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(find(aas.areas[areas[i++ % areas.size()]].center));
}

void PointToArea(benchmark::State& state) {
    FindPoints(state, AAS_PointAreaNum);
}
BENCHMARK(PointToArea);

// Every area of this scene is its box.
void LinearScan(benchmark::State& state) {
    FindPoints(state, [](vector3_t point) {
        // The result is dereferenced without a test for the end. That holds because each point is
        // the centre of an area in this very list.
        return std::ranges::find_if(
                   aas.areas, [point](const aas_area_t& area) { return Bounds_ContainsPoint(area.bounds, point); })
            ->number;
    });
}
BENCHMARK(LinearScan);

}  // namespace
