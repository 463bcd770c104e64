// What the two halves of MapWriter_CompileDrawn share: one makes the surfaces, the other lights them.
#pragma once

#include <array>
#include <functional>

#include "map_writer/look.h"
#include "map_writer/tree.h"

// No face is more luxels across than this, so that it fits a lightmap with its border.
constexpr int MAX_FACE_LUXELS = LIGHTMAP_SIDE - 8;

// Whether a point lies within the map and in nothing opaque.
using openTest_t = std::function<bool(vector3_t point)>;

struct surfacePoint_t {
    vector3_t position;
    vector3_t normal;
};

// A patch by its two parameters, each from 0 to 1.
surfacePoint_t Patch_Evaluate(const scenePatch_t& patch, float across, float down);

// The two parameters that a control point stands for.
std::array<float, 2> Patch_ControlParameters(const scenePatch_t& patch, int point);

// The longest way along the control points of a row, and of a column.
std::array<float, 2> Patch_Size(const scenePatch_t& patch);

// The axis that a plane faces most.
int Face_MainAxis(vector3_t normal);

// Fills in the lightmaps and their coordinates, the colours of the vertexes, and the light grid.
void MapWriter_Light(mapLumps_t& lumps, const mapScene_t& scene, const sceneLook_t& look, const openTest_t& isOpen);
