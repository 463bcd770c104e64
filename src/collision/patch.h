// Curved patches as obstacles. Each is cut into flat facets, and a facet is a convex volume without thickness: the
// plane of its surface, borders round its edges, and bevels that keep a box from catching on its corners.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/vector.h"

struct traceSweep_t;

constexpr int MAX_PATCH_PLANES = 2176;
constexpr int MAX_FACETS = 1024;
constexpr int MAX_FACET_BORDERS = 26;
constexpr int NO_FACET_PLANE = -1;

struct facetBorder_t {
    int16_t plane;
    bool inward;  // the facet lies in front of the plane
};

struct patchFacet_t {
    int surfacePlane;
    int numEdges;  // the borders before the bevels
    int numBorders;
    std::array<facetBorder_t, MAX_FACET_BORDERS> borders;  // the last is the back of the surface

    std::span<const facetBorder_t> Borders() const { return std::span{borders}.first(numBorders); }
};

struct patchCollision_t {
    bounds_t bounds;
    std::span<const plane_t> planes;  // shared by the facets; none counts as axial
    std::span<const patchFacet_t> facets;
};

// Makes the facets, on the hunk, from control points that come row by row. Sides that are even or below 3, and a patch
// that outgrows a limit, are drop errors.
const patchCollision_t* CM_GeneratePatchFacets(int width, int height, std::span<const vector3_t> points);

// Sets the fraction and the plane of the trace when a facet stops it sooner.
void CM_SweepPatch(traceSweep_t& sweep, const patchCollision_t& patch);

// Never true of a point.
bool CM_StartsInPatch(const traceSweep_t& sweep, const patchCollision_t& patch);

// What CM_DrawPatchDebug shows: the facet that was last hit, and the first square that a border cut through.
void CM_SetDebugFacet(const patchCollision_t& patch, const patchFacet_t& facet);
void CM_ClearDebugPatch();
void CM_NoteDebugBlock(const std::array<vector3_t, 4>& corners);
