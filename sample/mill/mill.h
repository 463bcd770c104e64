// The sample's second map, where a runner meets movers, a ladder, water, a teleporter and a jump pad on the way to
// the finish.
#pragma once

#include <vector>

#include "map_writer/scene.h"

// The open space, as boxes that touch where one can pass. The balcony, the ledges and the shelf stand inside them.
std::vector<bounds_t> Mill_Rooms();

mapScene_t Mill_Scene();
