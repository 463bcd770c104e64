// How the mill looks: an old watermill's stone halls by lamplight. Nothing here can be run into.
#pragma once

#include <vector>

#include "map_writer/look.h"

sceneLook_t Mill_Look();

// The lamps' lights.
std::vector<mapEntity_t> Mill_LookEntities();
