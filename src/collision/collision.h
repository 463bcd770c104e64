// The collision model: one map at a time, and what it holds at a point, in a box or along a sweep. Queries stamp what
// they have seen, so they are not re-entrant. Bad handles and numbers are drop errors.
#pragma once

#include <cstdint>
#include <span>

#include "abi/surface.h"
#include "abi/trace.h"
#include "formats/map_layout.h"

// Loads the map on to the hunk and returns the checksum of its file. A client's load takes the map that the server has
// loaded when the names match. A missing or damaged file is a drop error.
int32_t CM_LoadMap(const char* name, bool clientLoad);

// Forgets the map. Whoever clears the hunk calls it.
void CM_ClearMap();

int CM_NumClusters();
int CM_NumInlineModels();
const char* CM_EntityString();

clipHandle_t CM_InlineModel(int index);

// Redefines the one temporary model: the handle is good until the next call, or the next trace against a capsule.
clipHandle_t CM_TempBoxModel(const bounds_t& bounds, bool capsule);

// An inline model's are one unit wider than the model on every side.
bounds_t CM_ModelBounds(clipHandle_t handle);

// Moves `box`, or the capsule that fits into it, from `start` to `end`, and stops it an eighth of a unit before the
// first thing with contents in `brushMask`. An empty box is a point; equal ends test one position.
trace_t CM_BoxTrace(vector3_t start, vector3_t end, const bounds_t& box, clipHandle_t handle, int32_t brushMask,
                    bool capsule);

// The same against a model that stands at `origin`, turned by `angles`. The temporary box does not turn.
trace_t CM_TransformedBoxTrace(vector3_t start, vector3_t end, const bounds_t& box, clipHandle_t handle,
                               int32_t brushMask, vector3_t origin, vector3_t angles, bool capsule);

// The contents of all brushes that hold the point.
int32_t CM_PointContents(vector3_t point, clipHandle_t handle);
int32_t CM_TransformedPointContents(vector3_t point, clipHandle_t handle, vector3_t origin, vector3_t angles);

// 0 without a map.
int CM_PointLeafnum(vector3_t point);

struct boxLeafs_t {
    int count;     // how many were stored
    int lastLeaf;  // the last one reached that has a cluster, stored or not; else 0
};

// Stores the leafs that the box touches, as far as they fit.
boxLeafs_t CM_BoxLeafnums(const bounds_t& box, std::span<int> leafs);

// NO_CLUSTER and NO_AREA for a leaf in solid.
int CM_LeafCluster(int leafnum);
int CM_LeafArea(int leafnum);

// The cluster's row of visibility bits; the first row for a cluster that does not exist. It is empty without a map.
std::span<const uint8_t> CM_ClusterPVS(int cluster);

// Whether the row has the bit of a cluster; never that of NO_CLUSTER.
inline bool CM_RowSeesCluster(std::span<const uint8_t> row, int cluster) {
    const auto bit = static_cast<unsigned>(cluster);
    return bit / 8 < row.size() && (row[bit / 8] >> bit % 8 & 1) != 0;
}

// Adds or removes one reference on the portal between two areas, which is open while it has any.
void CM_AdjustAreaPortalState(int area1, int area2, bool open);

bool CM_AreasConnected(int area1, int area2);

// Sets the bit of every area that is connected to `area` and leaves the others; all bits for NO_AREA. Returns the
// number of bytes that the mask takes, which is never more than the buffer has.
int CM_WriteAreaBits(std::span<uint8_t> buffer, int area);

// Colour bits are 1 red, 2 green and 4 blue.
using drawPolygon_t = void (*)(int color, std::span<const vector3_t> points);

// With r_debugSurface 1 draws the facets of the patch that was last hit; otherwise asks the hook to draw.
void CM_DrawPatchDebug(drawPolygon_t drawPoly);

struct collisionHooks_t {
    void (*drawBotPolygons)(drawPolygon_t drawPoly) = [](drawPolygon_t) {};
};

void CM_SetHooks(const collisionHooks_t& hooks);

struct collisionCounts_t {
    unsigned traces;
    unsigned brushTraces;
    unsigned patchTraces;
    unsigned pointContents;
};

// The work done since the last call, for com_showtrace.
collisionCounts_t CM_TakeCounts();
