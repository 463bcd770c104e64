// The layout of a world map, "maps/<name>.bsp": a header with a directory of lumps, each an array of records.
#pragma once

#include <cstdint>

#include "base/vector.h"

constexpr int32_t WORLD_MAP_VERSION = 48;

enum mapLumpKind_t {
    LUMP_ENTITY_TEXT,
    LUMP_SHADERS,
    LUMP_PLANES,
    LUMP_NODES,
    LUMP_LEAFS,
    LUMP_LEAF_SURFACES,
    LUMP_LEAF_BRUSHES,
    LUMP_SUBMODELS,
    LUMP_BRUSHES,
    LUMP_BRUSH_SIDES,
    LUMP_DRAW_VERTEXES,
    LUMP_DRAW_INDEXES,
    LUMP_FOGS,
    LUMP_SURFACES,
    LUMP_LIGHTMAPS,
    LUMP_LIGHT_GRID,
    LUMP_VISIBILITY,
    LUMP_COUNT,
};

// In bytes, from the start of the file.
struct worldLump_t {
    int32_t offset;
    int32_t length;
};

struct worldHeader_t {
    char ident[4];  // no reader tests it
    int32_t version;
    worldLump_t lumps[LUMP_COUNT];
};
static_assert(sizeof(worldHeader_t) == 144);

constexpr int MAP_NAME_SIZE = 64;  // a name that fills its field has no terminator: read it with Str_FromField

struct mapShader_t {
    char name[MAP_NAME_SIZE];
    int32_t surfaceFlags;
    int32_t contents;
};
static_assert(sizeof(mapShader_t) == 72);

struct mapPlane_t {
    vector3_t normal;
    float dist;
};
static_assert(sizeof(mapPlane_t) == 16);

// A negative child of a node stands for a leaf.
constexpr bool Map_IsLeaf(int32_t child) {
    return child < 0;
}
constexpr int32_t Map_LeafOfChild(int32_t child) {
    return -1 - child;
}
constexpr int32_t Map_ChildOfLeaf(int32_t leaf) {
    return -1 - leaf;
}

struct mapNode_t {
    int32_t plane;
    int32_t children[2];  // in front of the plane, and behind it
    int32_t mins[3];
    int32_t maxs[3];
};
static_assert(sizeof(mapNode_t) == 36);

// A run of another lump's records.
struct mapRange_t {
    int32_t first;
    int32_t count;
};

constexpr int32_t NO_CLUSTER = -1;
constexpr int32_t NO_AREA = -1;

struct mapLeaf_t {
    int32_t cluster;
    int32_t area;
    int32_t mins[3];
    int32_t maxs[3];
    mapRange_t leafSurfaces;
    mapRange_t leafBrushes;
};
static_assert(sizeof(mapLeaf_t) == 48);

// The first is the world itself.
struct mapSubmodel_t {
    bounds_t bounds;
    mapRange_t surfaces;
    mapRange_t brushes;
};
static_assert(sizeof(mapSubmodel_t) == 40);

// A brush begins with the sides of its bounds: -x, +x, -y, +y, -z, +z.
constexpr int BRUSH_AXIAL_SIDES = 6;

struct mapBrush_t {
    mapRange_t sides;
    int32_t shader;
};
static_assert(sizeof(mapBrush_t) == 12);

struct mapBrushSide_t {
    int32_t plane;
    int32_t shader;
};
static_assert(sizeof(mapBrushSide_t) == 8);

struct worldVertex_t {
    vector3_t position;
    float st[2];
    float lightmap[2];
    vector3_t normal;
    uint8_t color[4];
};
static_assert(sizeof(worldVertex_t) == 44);

constexpr int32_t NO_VISIBLE_SIDE = -1;

struct mapFog_t {
    char shader[MAP_NAME_SIZE];
    int32_t brush;
    int32_t visibleSide;  // counted from the brush's first side
};
static_assert(sizeof(mapFog_t) == 72);

enum mapSurfaceKind_t : int32_t { MAPSURF_PLANAR = 1, MAPSURF_PATCH, MAPSURF_TRIANGLES, MAPSURF_FLARE };

constexpr int32_t NO_MAP_FOG = -1;
constexpr int32_t NO_MAP_LIGHTMAP = -1;  // as is any other negative number
constexpr int MAX_PATCH_VERTS = 1024;

struct mapSurface_t {
    int32_t shader;
    int32_t fog;
    mapSurfaceKind_t kind;
    mapRange_t vertexes;  // a patch has patchWidth x patchHeight of them, row by row, whatever the count says
    mapRange_t indexes;   // each is counted from the surface's first vertex
    int32_t lightmap;
    int32_t unused[4];
    vector3_t origin;      // of a flare
    vector3_t vectors[3];  // flare: colour, -, normal; face: -, -, normal; patch: mins, maxs, -
    int32_t patchWidth;
    int32_t patchHeight;
};
static_assert(sizeof(mapSurface_t) == 104);

// A lightmap is a square of RGB pixels, top row first.
constexpr int LIGHTMAP_SIDE = 128;
constexpr int LIGHTMAP_BYTES = LIGHTMAP_SIDE * LIGHTMAP_SIDE * 3;

// The light grid runs through x first, then y, then z.
struct mapGridPoint_t {
    uint8_t ambient[3];
    uint8_t directed[3];
    uint8_t direction[2];
};
static_assert(sizeof(mapGridPoint_t) == 8);

// A row follows for each cluster, with a bit for each cluster that it may see.
struct mapVisibilityHeader_t {
    int32_t clusterCount;
    int32_t rowBytes;
};
static_assert(sizeof(mapVisibilityHeader_t) == 8);
