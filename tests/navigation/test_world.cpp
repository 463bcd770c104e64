/*
 * Builds box scenes and runs the bot library on them, with the collision model answering its
 * questions. A TestWorld turns one scene into a map and an area file, adds both to its TestCore,
 * loads the collision model and installs the services; StartLibrary then brings the library up on
 * those files. The services and the area data in aas are global, so only one world may live at a
 * time, and Test_BestTimesTo reads whatever is loaded.
 */
#include "navigation/test_world.h"

#include <queue>

#include "abi/entity.h"
#include "base/hash.h"
#include "botlib/aas/area_file.h"
#include "botlib/aas/entities.h"
#include "botlib/aas/routing.h"
#include "botlib/aas/world.h"
#include "botlib/library.h"
#include "botlib/services.h"
#include "botlib/variables.h"
#include "collision/collision.h"
#include "map_writer/map_writer.h"

namespace {

world_trace_t Trace(vector3_t start, const bounds_t& box, vector3_t end, int model, int mask) {
    const trace_t trace = CM_BoxTrace(start, end, box, CM_InlineModel(model), mask, false);
    const int entity = trace.fraction == 1 ? ENTITY_NONE : model == 0 ? ENTITY_WORLD : model;
    return {trace.allsolid != 0, trace.startsolid != 0, trace.fraction, trace.endpos,
            trace.plane,         trace.surfaceFlags,    entity};
}

botlib_services_t Services() {
    botlib_services_t services = BotLib_CoreServices();
    services.traceWorld = [](vector3_t start, const bounds_t& box, vector3_t end, int, int mask) {
        return Trace(start, box, end, 0, mask);
    };
    services.traceEntity = Trace;
    services.contentsAt = [](vector3_t point) { return CM_PointContents(point, 0); };
    services.entityText = CM_EntityString;
    services.modelBounds = [](int model, vector3_t) { return CM_ModelBounds(CM_InlineModel(model)); };
    services.debugLineAlloc = [] { return 0; };  // as a host does whose lines are all in use
    return services;
}

}  // namespace

mapScene_t Test_RoomScene(const std::vector<bounds_t>& rooms) {
    mapScene_t scene = {.hasVisibility = false};
    for (const bounds_t& wall : Scene_WallsAround(rooms, 16)) scene.world.brushes.push_back(Scene_Box(wall));
    return scene;
}

mapScene_t Test_MazeScene(int columns, int rows) {
    // 256 of room and 32 of wall: three columns start at x = 0, 288 and 576, and their doorways
    // fill 256 to 288 and 544 to 576.
    constexpr float PITCH = 288;
    std::vector<bounds_t> rooms;
    std::vector<bounds_t> pillars;
    for (int i = 0; i < columns * rows; ++i) {
        const int column = i % columns;
        const int row = i / columns;
        const vector3_t at = {PITCH * static_cast<float>(column), PITCH * static_cast<float>(row), 0};
        rooms.push_back({at, at + vector3_t{256, 256, 128}});
        pillars.push_back({at + vector3_t{112, 112, 0}, at + vector3_t{144, 144, 128}});
        // Each room opens only towards the next column and row, so a doorway is made once and none
        // leads out of the grid.
        if (column + 1 < columns) rooms.push_back({at + vector3_t{256, 96, 0}, at + vector3_t{PITCH, 160, 96}});
        if (row + 1 < rows) rooms.push_back({at + vector3_t{96, 256, 0}, at + vector3_t{160, PITCH, 96}});
    }

    mapScene_t scene = Test_RoomScene(rooms);
    for (const bounds_t& pillar : pillars) scene.world.brushes.push_back(Scene_Box(pillar));
    return scene;
}

// The queue holds reachabilities, not areas, because the time across an area depends on where it
// is entered and left. In the result 0 means no route, and the goal itself has 1.
std::vector<int> Test_BestTimesTo(int goalArea) {
    std::vector<std::vector<std::pair<int, int>>> incoming(aas.areas.size());  // reachability and source area
    for (int area = 1; area < AAS_AreaCount(); ++area) {
        for (const auto& reach : AAS_ReachesOf(area))
            incoming[reach.area].emplace_back(&reach - aas.reaches.data(), area);
    }

    // Negated times, so that the soonest is on top.
    std::priority_queue<std::tuple<int, int, int>> waiting;
    for (const auto& [reach, source] : incoming[goalArea])
        waiting.emplace(-1 - aas.reaches[reach].travelTime, reach, source);

    std::vector<int> times(aas.areas.size());
    std::vector<bool> settled(aas.reaches.size());
    times[goalArea] = 1;
    while (!waiting.empty()) {
        const auto [time, exit, area] = waiting.top();
        waiting.pop();
        // A reachability can wait several times; the first one popped is the soonest and settles
        // it.
        if (settled[exit] || (aas.settings[aas.reaches[exit].area].flags & AREAF_DISABLED)) continue;

        settled[exit] = true;
        // Later exits from the same area leave its time alone but still go on, as they may lie
        // nearer to some entry.
        if (times[area] == 0) times[area] = -time;
        for (const auto& [entry, source] : incoming[area]) {
            // From an exit popped at -51, with 20 across and an entry that takes 10, the entry
            // waits at -81.
            const int across = AAS_InAreaTravelTime(area, aas.reaches[entry].end, aas.reaches[exit].start);
            if (!settled[entry]) waiting.emplace(time - across - aas.reaches[entry].travelTime, entry, source);
        }
    }
    return times;
}

TestWorld::TestWorld(const mapScene_t& scene) : map{MapWriter_Write(scene)}, lumps{AreaWriter_Compile(scene)} {
    core.AddFile("maps/test.bsp", map);
    core.AddFile("maps/test.aas", AreaWriter_Serialize(lumps, map));
    core.AddFile("botfiles/weapons.c", "");  // the library sets up only with a weapon configuration
    core.AddFile("botfiles/items.c", "");    // and an item configuration
    CM_LoadMap("maps/test.bsp", false);

    bot_services = Services();
    BotLibVarAssign("sv_mapChecksum", std::to_string(static_cast<int32_t>(Com_BlockChecksum(map))));
}

bool TestWorld::StartLibrary() {
    if (BotLibInitialize() != BOTLIB_ERR_NONE || BotLoadMap("test") != BOTLIB_ERR_NONE) return false;
    while (aas.loaded && !aas.initialized) BotStartFrame(aas.time + 0.1f);
    // The loop also ends when the area file is no longer loaded, and then this is false.
    return aas.initialized;
}

// The library goes first, while the area data, its variables and the collision model behind the
// services are still there.
TestWorld::~TestWorld() {
    BotLibTeardown();
    AAS_SetupEntities(0);
    AAS_FreeAreaData();
    BotLibVarFreeAll();
    CM_ClearMap();
}
