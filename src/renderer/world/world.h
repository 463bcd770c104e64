// The loaded map. All of it lies on the hunk, and every index and pointer in it has been checked.
#pragma once

#include <array>
#include <span>

#include "abi/scene.h"
#include "base/path.h"
#include "formats/light_grid.h"
#include "renderer/world/surfaces.h"

struct sceneEntity_t;
struct shaderRecord_t;
struct texImage_t;

struct worldSurface_t {
    // The counts of the view that last met it, of the view that last showed it, and of the light that last met it.
    int viewMark;
    int visibleMark;
    int lightMark;

    int fogVolume;  // 0 for none
    shaderRecord_t* shader;
    surface_t* payload;
};

struct worldNode_t {
    int visMark;  // the world's `visMarkCount` while it is potentially visible
    bounds_t bounds;
    worldNode_t* parent;

    // Of an inner node. The front child comes first.
    const plane_t* plane;
    std::array<worldNode_t*, 2> children;

    // Of a leaf.
    int cluster;
    int area;
    std::span<worldSurface_t* const> surfaces;

    bool IsLeaf() const { return !plane; }
};

// A door, a lift: a piece of the map that an entity carries.
struct brushModel_t {
    bounds_t bounds;
    std::span<worldSurface_t> surfaces;
};

struct worldFog_t {
    bounds_t bounds;
    vector4_t color;   // 0 to 1, scaled by the identity light
    float depthScale;  // turns a distance into the fog image's coordinate
    bool hasSurface;
    plane_t surfacePlane;  // faces into the fog
};

struct lightGrid_t : lightGridLayout_t {
    std::span<const mapGridPoint_t> points;  // x runs fastest; empty when the map has no grid
};

// All that decides which nodes are potentially visible.
struct visKey_t {
    int cluster;
    bool ignoresRows;
    std::array<uint8_t, SCENE_AREA_MASK_BYTES> areaMask;

    bool operator==(const visKey_t&) const = default;
};

struct worldData_t {
    char shortName[MAX_GAME_PATH];

    std::span<worldSurface_t> surfaces;
    std::span<worldNode_t> nodes;  // never empty: the root first, the leafs last
    std::span<worldNode_t> leafs;
    std::span<const worldFog_t> fogs;  // entry 0 stands for no fog
    lightGrid_t lightGrid;

    int clusterRowBytes;
    std::span<const uint8_t> visRows;  // empty when every cluster sees every other

    int visMarkCount;  // 0 until nodes are first marked
    visKey_t markedFor = {NO_CLUSTER};

    const char* entityText;
    const char* entityCursor;
};

// The map's lightmaps. They exist before the world does, because its shaders are built from them.
struct worldLightmaps_t {
    std::span<texImage_t*> images;
    texCoord_t coordScale = {1, 1};  // of one lightmap within its image
};

inline worldLightmaps_t worldLightmaps;

// The world must be loaded.
const worldNode_t& R_PointInLeaf(vector3_t point);

// Marks the nodes that may be visible from the current view.
void R_MarkVisibleNodes();

// Add to the current view what it shows of the world, and of a brush model that is the current entity.
void R_CollectWorld();
void R_CollectBrushModel(const brushModel_t& model, sceneEntity_t& entity);

// See refExports_t. Without a world the queries answer 0.
void RE_LoadWorldMap(const char* name);
void RE_SetExternalVis(std::span<const uint8_t> rows);
bool RE_NextEntityToken(std::span<char> buffer);
bool RE_PointInPVS(vector3_t from, vector3_t to);
int RE_ProjectMark(std::span<const vector3_t> polygon, vector3_t projection, std::span<vector3_t> points,
                   std::span<markFragment_t> fragments);
