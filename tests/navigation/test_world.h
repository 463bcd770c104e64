// A scene as the bot library meets it, without a server.
#pragma once

#include <vector>

#include "area_writer/area_writer.h"
#include "support/test_core.h"

// Walls round these rooms, which are open to each other where they touch.
mapScene_t Test_RoomScene(const std::vector<bounds_t>& rooms);

// Writes "maps/test.bsp" and "maps/test.aas", loads the collision model, and gives the library services that answer
// from it. Inline models stand where they were built, and only traceEntity meets them: entity n is model n.
class TestWorld {
public:
    explicit TestWorld(const mapScene_t& scene);
    ~TestWorld();

    TestCore core;
    std::vector<uint8_t> map;
    areaLumps_t lumps;
};
