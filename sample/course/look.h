// How the course looks: a sandstone bath house on a fine afternoon. Nothing here can be run into.
#pragma once

#include <vector>

#include "map_writer/look.h"

sceneLook_t Course_Look();

// The lamps' lights, and what the client-game module adds to each frame: mirrors and moving models.
std::vector<mapEntity_t> Course_LookEntities();
