// Makes the area file of a scene. Reachabilities and clusters are left for the bot library to compute.
//
// Solid and player-clip brushes of the world are obstacles, and so is the box round a patch. Liquids, "do not enter"
// and cluster-portal brushes mark areas, as do the models of trigger_teleport, trigger_push and func_door, and of a
// trigger_multiple that fires a target_teleporter. A wall with SURF_LADDER is a ladder, and so is the floor at its top.
// Slopes must run along an axis, and the world must be closed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "botlib/aas/layout.h"
#include "map_writer/scene.h"

template <class Record>
using plainList_t = std::vector<Record>;
using areaLumps_t = aasLumps_t<plainList_t>;

areaLumps_t AreaWriter_Compile(const mapScene_t& scene);

// The file that belongs to these bytes of a map.
std::vector<uint8_t> AreaWriter_Serialize(const areaLumps_t& lumps, std::span<const uint8_t> map);
