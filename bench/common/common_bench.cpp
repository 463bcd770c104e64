/*
 * Times three parts of the engine, two of them beside a standard counterpart: the zone allocator
 * and malloc replay the same trace, and variable lookup and a hash map search the same names. The
 * third runs a dedicated server as a child process and reports the processor time it uses while
 * idle, next to a constant second for scale.
 */
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <unordered_map>

#include "base/text.h"
#include "common/cvar.h"
#include "common/zone.h"
#include "support/test_core.h"

namespace {

// Replaces random blocks of a live set: mostly names and small records, now and then a buffer.
void RunTrace(benchmark::State& state, void* (*allocate)(size_t), void (*release)(void*)) {
    const TestCore core;
    std::mt19937 random{1};
    // 16384 replacements over 1024 slots, about 16 for each. The fixed seed gives both allocators
    // the same trace.
    std::vector<std::pair<size_t, size_t>> trace(1 << 14);
    std::vector<void*> live(1024);
    // About fifteen sizes in sixteen are 1 to 128 bytes, the rest 1 to 2048.
    for (auto& [slot, size] : trace)
        std::tie(slot, size) = std::pair{random() % live.size(), 1 + random() % (random() % 16 ? 128 : 2048)};
    // Each slot holds a block before the timing starts, so the loop can release first, and each
    // pass takes over the blocks that the last one left.
    for (void*& block : live) block = allocate(16);

    for (auto _ : state) {
        for (const auto& [slot, size] : trace) {
            release(live[slot]);
            live[slot] = allocate(size);
        }
    }
    for (void* block : live) release(block);
}

void Zone(benchmark::State& state) {
    RunTrace(
        state, [](size_t size) { return Z_TagMalloc(size, TAG_GENERAL); }, Z_Free);
}
BENCHMARK(Zone);

void Malloc(benchmark::State& state) {
    RunTrace(state, std::malloc, std::free);
}
BENCHMARK(Malloc);

std::vector<std::string> VariableNames() {
    std::vector<std::string> names;
    for (const char* prefix : {"cl_", "sv_", "r_", "cg_", "g_", "ui_", "bot_", "net_"}) {
        for (const char* first : {"max", "show", "draw", "time", "mouse", "view", "log", "auto"}) {
            for (const char* second : {"Rate", "Size", "Speed", "Packets", "Out", "Scale", "Mode", "Delay"}) {
                names.push_back(Str_Format("%s%s%s", prefix, first, second));
            }
        }
    }
    return names;
}

void FindVariable(benchmark::State& state) {
    const TestCore core;
    const std::vector<std::string> names = VariableNames();
    for (const std::string& name : names) Cvar_Get(name.c_str(), "0", 0);

    for (auto _ : state) {
        for (const std::string& name : names) benchmark::DoNotOptimize(Cvar_FindVar(name.c_str()));
    }
}
BENCHMARK(FindVariable);

// The map has it easier: it minds the case.
void FindInMap(benchmark::State& state) {
    const std::vector<std::string> names = VariableNames();
    std::unordered_map<std::string_view, int> map;
    // The keys only point into `names`, which must stay unchanged while the map is used.
    for (const std::string& name : names) map[name] = 0;

    for (auto _ : state) {
        for (const std::string& name : names) benchmark::DoNotOptimize(map.find(name.c_str()));
    }
}
BENCHMARK(FindInMap);

// The processor time of a server that runs the course for that long, with nobody on it.
double ServerSeconds(int seconds) {
    // Counts only children that have ended and been waited for, as std::system does, so the
    // difference of two readings is the cost of the command between them.
    const auto childSeconds = [] {
        rusage usage = {};
        getrusage(RUSAGE_CHILDREN, &usage);
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const TempFolder home;
    const std::string command = Str_Format("(sleep %d; echo quit) | '%s' +set fs_homepath '%s' +set dedicated 1 "
                                           "+set net_ip 127.0.0.1 +set net_enabled 1 +map course >/dev/null",
                                           seconds, NEMRA_EXECUTABLE, home.Path().c_str());
    const double before = childSeconds();
    return std::system(command.c_str()) == 0 ? childSeconds() - before : NAN;
}

void IdleServer(benchmark::State& state) {
    // Both runs pay for starting and quitting, so the difference leaves five idle seconds. With
    // 0.40 and 0.30 seconds of processor time, it reports 0.02 per second.
    for (auto _ : state) state.SetIterationTime((ServerSeconds(6) - ServerSeconds(1)) / 5);
}
BENCHMARK(IdleServer)->Iterations(1)->UseManualTime();

void OneSecond(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(1);
}
BENCHMARK(OneSecond)->Iterations(1)->UseManualTime();

}  // namespace
