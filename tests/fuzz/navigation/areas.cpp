// The input is an area file; or, when it begins as one does, the route cache file of a sound world.
#include <algorithm>

#include "botlib/aas/area_file.h"
#include "botlib/aas/world.h"
#include "botlib/botlib.h"
#include "fuzz/fuzzer.h"
#include "navigation/test_world.h"

namespace {

// Routes are asked for every pair, so 12 areas mean at most 144 forecasts for one input.
constexpr int MOST_AREAS_ASKED = 12;

TestWorld& World() {
    // Three boxes that touch at x = 96 and x = 128: two rooms joined by a passage. The far room's
    // floor lies 16 units lower, so routes have a change of height to cross.
    static TestWorld world{
        Test_RoomScene({{{0, 0, 0}, {96, 96, 96}}, {{96, 24, 0}, {128, 72, 64}}, {{128, 0, -16}, {224, 96, 96}}})};
    return world;
}

const std::vector<uint8_t>& CompletedFile() {
    // Made once, from the library's own start, before Fuzz_Run puts an input in place of
    // maps/test.aas. It stays empty if that start fails.
    static const std::vector<uint8_t> file =
        World().StartLibrary() ? AAS_Serialize(aas, AAS_VERSION_PLAIN, aas.mapChecksum) : std::vector<uint8_t>{};
    return file;
}

// Needs a started library. The pairs include area 0 and a goal equal to the start, so those edge
// cases are asked as well.
void AskEverything() {
    const int count = std::min(AAS_AreaCount(), MOST_AREAS_ASKED);
    for (int start = 0; start < count; ++start) {
        const vector3_t origin = aas.areas[start].center;
        AAS_ReachAreaIndexAt(origin);
        AAS_PredictClientMotion({.origin = origin, .velocity = {300, 10, 100}, .maxFrames = 4});
        for (int goal = 0; goal < count; ++goal) {
            aas_route_forecast_t forecast = {};
            AAS_PredictRouteToGoal(forecast, {start, origin, goal, -1}, {});
        }
    }
    aas_midrange_goal_t goals[2];
    // The goal is the last area asked about: with 3 areas, a route from 1 to 2.
    AAS_MidrangeRouteGoals({1, {}, count - 1, -1}, MIDRANGE_ALLAREAS, goals);
}

}  // namespace

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    const std::vector<uint8_t>& completed = CompletedFile();
    // The questions come before the save so that routes have been worked out for the cache file,
    // which is then read back as the third seed.
    AskEverything();
    AAS_SaveRouteCache();
    return {AreaWriter_Serialize(World().lumps, World().map), completed,
            Test_ReadFile(World().core.GamePath() / "maps/test.rcd")};
}

void Fuzz_Run(std::span<const uint8_t> input) {
    const std::vector<uint8_t>& completed = CompletedFile();
    const bool isCache = Bytes_AsText(input).starts_with("MERC");
    World().core.AddFile("maps/test.aas", isCache ? completed : input);
    // An area file gets an empty route cache, so that the cache of an earlier input is not read
    // with it.
    World().core.AddFile("maps/test.rcd", isCache ? input : input.first(0));

    // The length picks the setting: 101 bytes turn optimizing on, 100 turn it off.
    BotLibSetVariable("aasoptimize", input.size() % 2 ? "1" : "0");
    if (World().StartLibrary()) AskEverything();
    // Runs even when the library has refused the input and did not start.
    AAS_EnableRoutingArea(1, 0);
}
