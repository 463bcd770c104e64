// Short sweeps of a player's box through scattered brushes, half of them turned, so that many node planes are slanted.
// None of them may allocate.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <new>

#include "base/geometry.h"
#include "collision/collision.h"
#include "map_writer/map_writer.h"
#include "map_writer/scatter.h"
#include "support/test_core.h"

namespace {

thread_local size_t allocations;

constexpr bounds_t PLAYER = {{-15, -15, -24}, {15, 15, 32}};
constexpr float LONGEST_MOVE = 16;
constexpr clipHandle_t MODEL_WITHOUT_TREE = 1;

void Sweep(benchmark::State& state, clipHandle_t model) {
    static std::map<int, std::vector<uint8_t>> files;
    const auto brushCount = static_cast<int>(state.range(0));
    if (!files.contains(brushCount)) files[brushCount] = MapWriter_Write(Scatter_Scene(brushCount, 1));

    const TestCore core;
    core.AddFile("bench.bsp", files[brushCount]);
    CM_LoadMap("bench.bsp", false);

    const bounds_t space = Scatter_Space(brushCount);
    uint32_t seed = 2;
    CM_TakeCounts();
    allocations = 0;
    for (auto _ : state) {
        const vector3_t start = Scatter_Point(seed, space);
        const vector3_t end = start + Scatter_Point(seed, Bounds_Widened({}, LONGEST_MOVE));
        benchmark::DoNotOptimize(CM_BoxTrace(start, end, PLAYER, model, CONTENTS_SOLID, false));
    }
    if (allocations > 0) state.SkipWithError("a sweep allocated memory");
    state.counters["brush tests"] = benchmark::Counter(CM_TakeCounts().brushTraces, benchmark::Counter::kAvgIterations);
    CM_ClearMap();
}

void SweepTree(benchmark::State& state) {
    Sweep(state, WORLD_MODEL_HANDLE);
}
BENCHMARK(SweepTree)->Arg(500)->Arg(5000);

void SweepEveryBrush(benchmark::State& state) {
    Sweep(state, MODEL_WITHOUT_TREE);
}
BENCHMARK(SweepEveryBrush)->Arg(5000);

}  // namespace

[[gnu::noinline]] void* operator new(size_t size) {
    ++allocations;
    void* const block = std::malloc(size);
    if (!block) throw std::bad_alloc{};
    return block;
}

[[gnu::noinline]] void operator delete(void* block) noexcept {
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
