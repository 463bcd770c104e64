// Random scenes for tests and benchmarks. The same seed gives the same bits on every target.
#pragma once

#include "map_writer/scene.h"

vector3_t Scatter_Point(uint32_t& seed, const bounds_t& space);

// The cube that holds this many scattered brushes; its density is the same for any count.
bounds_t Scatter_Space(int brushCount);

// Boxes, of which every other is turned at random. Inline model 1 holds them all again, without a tree.
mapScene_t Scatter_Scene(int brushCount, uint32_t seed);
