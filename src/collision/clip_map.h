// The loaded map's records, for the collision model itself and for tools that show its brushes. They lie on the hunk.
#pragma once

#include <cstdint>
#include <span>

#include "collision/collision.h"

struct cvar_t;
struct patchCollision_t;

// A side carries a copy of its plane, so that a sweep reads a brush from consecutive memory.
struct clipBrushSide_t {
    plane_t plane;
    int32_t surfaceFlags;
};

struct clipBrush_t {
    bounds_t bounds;
    int32_t contents;
    uint32_t checkCount;
    std::span<const clipBrushSide_t> sides;  // six or more, or none for a damaged brush, which nothing touches
};

struct clipPatch_t {
    uint32_t checkCount;
    int32_t surfaceFlags;
    int32_t contents;
    const patchCollision_t* facets;
};

// A box on whole units, rounded outwards and held within the range of int16_t. Where two such boxes are apart, so are
// the boxes they were made from.
struct coarseBounds_t {
    int16_t mins[3];
    int16_t maxs[3];
};

coarseBounds_t CM_CoarseBounds(const bounds_t& bounds);

// Boxes that touch intersect. It counts instead of branching, as which axis parts them is hard to foresee.
inline bool CM_CoarseIntersect(const coarseBounds_t& a, const coarseBounds_t& b) {
    int apart = 0;
    for (int axis = 0; axis < 3; ++axis) apart += (a.maxs[axis] < b.mins[axis]) + (b.maxs[axis] < a.mins[axis]);
    return apart == 0;
}

// A node fills one cache line, as a sweep's walk waits on each node it reads.
struct alignas(64) clipNode_t {
    plane_t plane;
    int32_t children[2];      // as in mapNode_t
    coarseBounds_t reach[2];  // of all brushes and patches below each child, with the slack of a sweep
};
static_assert(sizeof(clipNode_t) == 64);

struct clipLeaf_t {
    int32_t cluster;
    int32_t area;
    std::span<clipBrush_t* const> brushes;
    std::span<clipPatch_t* const> patches;
};

struct clipModel_t {
    bounds_t bounds;
    clipLeaf_t leaf;  // empty for the world, which has the tree
};

struct clipArea_t {
    int floodNumber;  // shared by the areas that open portals connect
};

struct clipMap_t {
    char name[MAP_NAME_SIZE] = "";  // set by the server's load only
    int32_t checksum = 0;

    std::span<clipNode_t> nodes;
    std::span<clipLeaf_t> leafs;
    std::span<clipModel_t> subModels;
    std::span<clipBrush_t> brushes;
    const char* entityString = "";

    int numClusters = 0;
    size_t clusterBytes = 0;
    std::span<uint8_t> visibility;  // a row for each cluster, or one for them all

    std::span<clipArea_t> areas;
    std::span<int32_t> areaPortals;  // the references on the portal between each two areas

    uint32_t checkCount = 0;  // stamps the brushes and patches that the running query has tested

    const cvar_t* noAreas = nullptr;
    const cvar_t* noCurves = nullptr;
    const cvar_t* playerCurveClip = nullptr;
    const cvar_t* debugSurfaceUpdate = nullptr;
};

extern clipMap_t cm;
extern collisionCounts_t cm_counts;

const clipModel_t& CM_ClipHandleToModel(clipHandle_t handle);

// Whether the handle stands for the temporary model. On a map with enough inline models it is one of those instead.
inline bool CM_IsTempBox(clipHandle_t handle) {
    return handle == BOX_MODEL_HANDLE && cm.subModels.size() <= BOX_MODEL_HANDLE;
}
inline bool CM_IsTempCapsule(clipHandle_t handle) {
    return handle == CAPSULE_MODEL_HANDLE && cm.subModels.size() <= CAPSULE_MODEL_HANDLE;
}

// Stores the brushes that overlap the box, as far as they fit, and returns their number. Touching is not overlapping.
int CM_BoxBrushList(const bounds_t& box, std::span<const clipBrush_t*> brushes);

// Numbers the groups of connected areas from 1, in the order of their lowest areas.
void CM_FloodAllAreas();
