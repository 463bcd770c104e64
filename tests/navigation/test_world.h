// A scene as the bot library meets it, without a server.
#pragma once

#include <vector>

#include "area_writer/area_writer.h"
#include "support/test_core.h"

// Walls round these rooms, which are open to each other where they touch.
mapScene_t Test_RoomScene(const std::vector<bounds_t>& rooms);

// Rooms in a grid, each with a pillar, and doorways between neighbours.
mapScene_t Test_MazeScene(int columns, int rows);

// A plain Dijkstra search over reachabilities, backwards from the goal: the times that routing cannot beat.
std::vector<int> Test_BestTimesTo(int goalArea);

// Writes "maps/test.bsp" and "maps/test.aas", loads the collision model, and gives the library services that answer
// from it. Inline models stand where they were built, and only traceEntity meets them: entity n is model n.
class TestWorld {
public:
    explicit TestWorld(const mapScene_t& scene);
    ~TestWorld();

    // Sets the library up, loads the map and runs frames until it can be routed; false when it never can.
    bool StartLibrary();

    TestCore core;
    std::vector<uint8_t> map;
    areaLumps_t lumps;
};
