// The one reader of world maps. What it hands out has been checked, so a loader may follow the indexes as they are.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/byte_reader.h"
#include "formats/map_layout.h"

constexpr int MAX_SUBMODELS = 256;  // for collision
constexpr int MAX_MAP_AREAS = 4096;
constexpr int MAX_MAP_CLUSTERS = 1 << 20;
constexpr int MAX_MAP_TREE_DEPTH = 2048;

// Each loader has its own wording for errors, and is refused only for faults in what it reads.
enum mapUse_t { MAP_FOR_COLLISION, MAP_FOR_DRAWING };

// Views into the file's bytes.
struct mapFile_t {
    std::string_view entityText;  // not terminated
    RecordView<mapShader_t> shaders;
    RecordView<mapPlane_t> planes;
    RecordView<mapNode_t> nodes;
    RecordView<mapLeaf_t> leafs;
    RecordView<int32_t> leafSurfaces;
    RecordView<int32_t> leafBrushes;
    RecordView<mapSubmodel_t> submodels;
    RecordView<mapBrush_t> brushes;
    RecordView<mapBrushSide_t> brushSides;
    RecordView<worldVertex_t> vertexes;
    RecordView<int32_t> indexes;
    RecordView<mapFog_t> fogs;
    RecordView<mapSurface_t> surfaces;
    std::span<const uint8_t> lightmaps;
    std::span<const uint8_t> lightGrid;

    int areaCount = 0;     // one more than the highest of any leaf
    int clusterCount = 0;  // the same, or the number of visibility rows when there are any

    bool hasVisibility = false;
    int visibilityRowBytes = 0;  // enough for a bit of every cluster
    std::span<const uint8_t> visibilityRows;
};

// Checks the file; any fault is a drop error.
//
// For both uses: the nodes form a tree no deeper than MAX_MAP_TREE_DEPTH, and their planes and children exist; a leaf's
// cluster and area are -1 or below the counts; the surfaces of leafs and submodels exist; a patch's shader and its at
// most MAX_PATCH_VERTS control points exist, but whether its sides are odd and at least 3 is for the loader to say.
//
// For collision: there are shaders, planes, nodes, leafs and at most MAX_SUBMODELS submodels, and all of every brush
// exists. An entry of `leafBrushes` may name no brush.
//
// For drawing: any lump may be empty. Every surface is of a known kind, and its shader, vertexes and indexes exist,
// each index naming one of its vertexes. A fog's brush and its first six sides exist, and then the planes of all sides.
// Left to the loader are a fog's visible side, a surface's fog and lightmap, and the size of the light grid.
mapFile_t Map_Read(std::span<const uint8_t> bytes, const char* name, mapUse_t use);

// The plane with its type and sign bits.
plane_t Map_MakePlane(const mapPlane_t& stored);

// What the first six sides of a brush that has them enclose.
bounds_t Map_BrushBounds(const mapFile_t& map, const mapBrush_t& brush);
