// The sample's map. It runs straight along +x, so that holding "forward" finishes it: a hall with the start line and a
// step, a ramp, a drop into a pool with a slope out of it, a door, and a room with the finish line. A gallery lies
// round a corner from the hall, out of sight of the rest.
#pragma once

#include <vector>

#include "map_writer/scene.h"

// The open space, as boxes that touch where one can pass. The step, the slopes and the ledge stand inside them.
std::vector<bounds_t> Course_Rooms();

mapScene_t Course_Scene();
