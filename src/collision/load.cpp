// Turns a checked map file into the records of clip_map.h.
#include <algorithm>
#include <limits>
#include <vector>

#include "base/error.h"
#include "base/geometry.h"
#include "base/hash.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "collision/patch.h"
#include "collision/sweep.h"
#include "common/cvar.h"
#include "common/hunk.h"
#include "filesystem/files.h"
#include "formats/map_file.h"

clipMap_t cm;
collisionCounts_t cm_counts;

namespace {

constexpr float MODEL_MARGIN = 1;
constexpr int ALL_VISIBLE_ROW_UNIT = 32;
constexpr float FARTHEST = std::numeric_limits<float>::max();
// Inside out, so that it is a neutral start for a union: Include takes over the other bounds
// whole, and including it changes nothing.
constexpr bounds_t NOWHERE = {{FARTHEST, FARTHEST, FARTHEST}, {-FARTHEST, -FARTHEST, -FARTHEST}};

template <class T>
std::span<T> Allocate(size_t count) {
    return Hunk_AllocArray<T>(count, HUNK_HIGH);
}

template <class T>
std::span<T> Slice(std::span<T> all, mapRange_t range) {
    return all.subspan(range.first, range.count);
}

// The sides go into one array in file order, so that a brush can hold its own as a slice by the
// file's range.
std::span<clipBrush_t> LoadBrushes(const mapFile_t& file) {
    const auto sides = Allocate<clipBrushSide_t>(file.brushSides.size());
    for (size_t i = 0; i < sides.size(); ++i) {
        const mapBrushSide_t side = file.brushSides[i];
        sides[i] = {Map_MakePlane(file.planes[side.plane]), file.shaders[side.shader].surfaceFlags};
    }

    const auto brushes = Allocate<clipBrush_t>(file.brushes.size());
    for (size_t i = 0; i < brushes.size(); ++i) {
        const mapBrush_t brush = file.brushes[i];
        brushes[i] = {.bounds = NOWHERE, .contents = file.shaders[brush.shader].contents};
        // A brush with too few sides to hold the axial ones, 5 for example, keeps its place, since
        // brushes are found by number. It has no sides, and its bounds stay NOWHERE, which adds
        // nothing to the reach of a node.
        if (brush.sides.count < BRUSH_AXIAL_SIDES) continue;
        brushes[i].bounds = Map_BrushBounds(file, brush);
        brushes[i].sides = Slice(sides, brush.sides);
    }
    return brushes;
}

// A bad entry becomes the first brush, or an empty one when the map has none.
std::span<clipBrush_t*> ListLeafBrushes(const mapFile_t& file, std::span<clipBrush_t> brushes) {
    clipBrush_t* const substitute = brushes.empty() ? Allocate<clipBrush_t>(1).data() : brushes.data();
    const auto list = Allocate<clipBrush_t*>(file.leafBrushes.size());
    for (size_t i = 0; i < list.size(); ++i) {
        // As unsigned, a negative number fails the same test as one that is too large: -1 becomes
        // 4294967295.
        const auto number = static_cast<uint32_t>(file.leafBrushes[i]);
        if (number >= brushes.size()) Com_DevPrintf("^3[%i] invalid leaf brush %08x\n", static_cast<int>(i), number);
        list[i] = number < brushes.size() ? &brushes[number] : substitute;
    }
    return list;
}

clipPatch_t* LoadPatch(const mapFile_t& file, const mapSurface_t& surface) {
    std::vector<vector3_t> points(surface.patchWidth * surface.patchHeight);
    for (size_t i = 0; i < points.size(); ++i) points[i] = file.vertexes[surface.vertexes.first + i].position;

    const mapShader_t shader = file.shaders[surface.shader];
    clipPatch_t* patch = Allocate<clipPatch_t>(1).data();
    patch->surfaceFlags = shader.surfaceFlags;
    patch->contents = shader.contents;
    patch->facets = CM_GeneratePatchFacets(surface.patchWidth, surface.patchHeight, points);
    return patch;
}

// One slot for each surface: null unless it is a patch.
std::vector<clipPatch_t*> LoadPatches(const mapFile_t& file) {
    std::vector<clipPatch_t*> slots;
    for (const mapSurface_t surface : file.surfaces)
        slots.push_back(surface.kind == MAPSURF_PATCH ? LoadPatch(file, surface) : nullptr);
    return slots;
}

// A list of surfaces without those that are no patches, so that no trace steps over them.
struct patchList_t {
    std::span<clipPatch_t*> patches;
    std::vector<size_t> starts;  // where each surface of the full list would be

    // With the slots null, P, null, Q the starts are 0, 0, 1, 1, 2. Surfaces 1 to 3 then give
    // first 0 and a length of starts[4] - starts[1] = 2, which is P and Q. The extra entry at the
    // end lets a range reach the last surface.
    std::span<clipPatch_t*> Among(mapRange_t surfaces) const {
        const size_t first = starts[surfaces.first];
        return patches.subspan(first, starts[surfaces.first + surfaces.count] - first);
    }
};

patchList_t ListPatches(const std::vector<clipPatch_t*>& slots) {
    patchList_t list = {.starts = {0}};
    for (const clipPatch_t* slot : slots) list.starts.push_back(list.starts.back() + (slot != nullptr));
    list.patches = Allocate<clipPatch_t*>(list.starts.back());
    std::remove_copy(slots.begin(), slots.end(), list.patches.begin(), nullptr);
    return list;
}

// Leafs name surfaces by way of leafSurfaces, so the slots are first laid out in that order. A
// patch in several leafs is one record with several pointers. map.brushes must be filled already,
// as the list points into it.
void LoadLeafs(clipMap_t& map, const mapFile_t& file, const std::vector<clipPatch_t*>& slots) {
    std::vector<clipPatch_t*> leafSlots;
    for (const int32_t surface : file.leafSurfaces) leafSlots.push_back(slots[surface]);
    const patchList_t patches = ListPatches(leafSlots);
    const auto brushes = ListLeafBrushes(file, map.brushes);

    map.leafs = Allocate<clipLeaf_t>(file.leafs.size());
    for (size_t i = 0; i < map.leafs.size(); ++i) {
        const mapLeaf_t leaf = file.leafs[i];
        map.leafs[i] = {leaf.cluster, leaf.area, Slice(brushes, leaf.leafBrushes), patches.Among(leaf.leafSurfaces)};
    }
}

void LoadSubmodels(clipMap_t& map, const mapFile_t& file, const std::vector<clipPatch_t*>& slots) {
    const patchList_t patches = ListPatches(slots);
    const auto brushes = Allocate<clipBrush_t*>(map.brushes.size());
    for (size_t i = 0; i < brushes.size(); ++i) brushes[i] = &map.brushes[i];

    map.subModels = Allocate<clipModel_t>(file.submodels.size());
    for (size_t i = 0; i < map.subModels.size(); ++i) {
        const mapSubmodel_t model = file.submodels[i];
        map.subModels[i].bounds = Bounds_Widened(model.bounds, MODEL_MARGIN);
        // The world gets only its bounds here; its brushes and patches are in the leafs of the
        // tree.
        if (i == WORLD_MODEL_HANDLE) continue;
        map.subModels[i].leaf = {.brushes = Slice(brushes, model.brushes), .patches = patches.Among(model.surfaces)};
    }
}

void Include(bounds_t& whole, const bounds_t& part) {
    for (int axis = 0; axis < 3; ++axis) {
        whole.mins[axis] = std::min(whole.mins[axis], part.mins[axis]);
        whole.maxs[axis] = std::max(whole.maxs[axis], part.maxs[axis]);
    }
}

// Returns the bounds of all that lies below a child, and sets the reach of the nodes there.
bounds_t MeasureReach(clipMap_t& map, int child) {
    bounds_t reach = NOWHERE;
    if (Map_IsLeaf(child)) {
        const clipLeaf_t& leaf = map.leafs[Map_LeafOfChild(child)];
        for (const clipBrush_t* brush : leaf.brushes) Include(reach, brush->bounds);
        for (const clipPatch_t* patch : leaf.patches) Include(reach, patch->facets->bounds);
        return reach;
    }

    clipNode_t& node = map.nodes[child];
    for (int side = 0; side < 2; ++side) {
        const bounds_t below = MeasureReach(map, node.children[side]);
        // Only the stored copy gets the slack and the rounding. `below` goes up as measured, so
        // the slack does not add up from level to level. A side with nothing in it stays inside
        // out, 32767 to -32768 on each axis.
        node.reach[side] = CM_CoarseBounds(Bounds_Widened(below, BOUNDS_SLACK));
        Include(reach, below);
    }
    return reach;
}

void LoadNodes(clipMap_t& map, const mapFile_t& file) {
    map.nodes = Allocate<clipNode_t>(file.nodes.size());
    for (size_t i = 0; i < map.nodes.size(); ++i) {
        const mapNode_t node = file.nodes[i];
        map.nodes[i] = {Map_MakePlane(file.planes[node.plane]), {node.children[0], node.children[1]}};
    }
    // The walk starts at the root, node 0, and reads the bounds of the leafs' brushes and patches,
    // so LoadLeafs must have run.
    MeasureReach(map, 0);
}

void LoadVisibility(clipMap_t& map, const mapFile_t& file) {
    map.numClusters = file.clusterCount;
    if (file.hasVisibility) {
        map.clusterBytes = file.visibilityRowBytes;
        map.visibility = Allocate<uint8_t>(file.visibilityRows.size());
        std::ranges::copy(file.visibilityRows, map.visibility.begin());
    } else {
        // Without visibility data a single row is made, with each bit set. Its length is the
        // cluster count rounded up to a multiple of 32: 40 clusters give 64 bytes.
        map.clusterBytes = Math_RoundUp(file.clusterCount, ALL_VISIBLE_ROW_UNIT);
        map.visibility = Allocate<uint8_t>(map.clusterBytes);
        std::ranges::fill(map.visibility, UINT8_MAX);
    }
}

const char* LoadEntityText(const mapFile_t& file) {
    // One byte more than the text, for the zero that ends the string. The copy does not write it,
    // so it has to come cleared from the hunk.
    const auto text = Allocate<char>(file.entityText.size() + 1);
    std::ranges::copy(file.entityText, text.begin());
    return text.data();
}

// The order matters: leafs and submodels point to the brushes and share the patches of
// `patchSlots`, and the reach of the nodes is measured from finished leafs.
void LoadLumps(clipMap_t& map, const mapFile_t& file) {
    const std::vector<clipPatch_t*> patchSlots = LoadPatches(file);
    map.brushes = LoadBrushes(file);
    LoadLeafs(map, file, patchSlots);
    LoadSubmodels(map, file, patchSlots);
    LoadNodes(map, file);
    LoadVisibility(map, file);
    map.entityString = LoadEntityText(file);
    map.areas = Allocate<clipArea_t>(file.areaCount);
    // One entry for each ordered pair of areas, so 3 areas take 9.
    map.areaPortals = Allocate<int32_t>(map.areas.size() * map.areas.size());
}

}  // namespace

coarseBounds_t CM_CoarseBounds(const bounds_t& bounds) {
    // Truncation and a step outwards, as floor and ceil are calls on the baseline processor. NaN goes outwards too.
    const auto below = [](float x) -> int16_t {
        // Both limits are tested before the cast, since casting a float that does not fit is
        // undefined. The second test is negated so that NaN takes it.
        if (x >= INT16_MAX) return INT16_MAX;
        if (!(x > INT16_MIN)) return INT16_MIN;
        const auto whole = static_cast<int16_t>(x);
        // Truncation goes towards zero, so only some values need the step: -2.5 becomes -2, which
        // is greater, and then -3, while 2.5 becomes 2 and stays.
        return static_cast<int16_t>(whole - (static_cast<float>(whole) > x));
    };
    const auto above = [](float x) -> int16_t {
        if (x <= INT16_MIN) return INT16_MIN;
        if (!(x < INT16_MAX)) return INT16_MAX;
        const auto whole = static_cast<int16_t>(x);
        return static_cast<int16_t>(whole + (static_cast<float>(whole) < x));
    };

    coarseBounds_t coarse;
    for (int axis = 0; axis < 3; ++axis) {
        coarse.mins[axis] = below(bounds.mins[axis]);
        coarse.maxs[axis] = above(bounds.maxs[axis]);
    }
    return coarse;
}

int32_t CM_LoadMap(const char* name, bool clientLoad) {
    if (!name || !name[0]) Com_Error(ERROR_DROP, "%s: NULL name", __func__);

    // It replaces `cm` only once it is whole.
    clipMap_t map = {
        .noAreas = Cvar_Get("cm_noAreas", "0", CVAR_CHEAT),
        .noCurves = Cvar_Get("cm_noCurves", "0", CVAR_CHEAT),
        .playerCurveClip = Cvar_Get("cm_playerCurveClip", "1", CVAR_ARCHIVE | CVAR_ARCHIVE_IF_CHANGED | CVAR_CHEAT),
        .debugSurfaceUpdate = Cvar_Get("r_debugSurfaceUpdate", "1", 0),
    };

    Com_DevPrintf("%s( '%s', %i )\n", __func__, name, clientLoad);
    // A client load of the map that a server load has brought in ends here and keeps `cm` with its
    // state. The name is stored only by a server load, so a client load that follows another
    // client load reads the file again.
    if (clientLoad && Str_Equal(cm.name, name)) return cm.checksum;
    // From here `cm` is empty until the new map is whole, so a failure below leaves no map rather
    // than a part of one.
    CM_ClearMap();

    const FileBuffer file = FS_ReadFile(name);
    if (!file) Com_Error(ERROR_DROP, "%s: couldn't load %s", __func__, name);
    LoadLumps(map, Map_Read(file.Bytes(), name, MAP_FOR_COLLISION));
    map.checksum = static_cast<int32_t>(Com_BlockChecksum(file.Bytes()));
    if (!clientLoad) Y_strncpyz(map.name, name);

    cm = map;
    CM_FloodAllAreas();
    return cm.checksum;
}

// The debug patch points into the map's records, so it has to go along with them.
void CM_ClearMap() {
    cm = {};
    CM_ClearDebugPatch();
}

int CM_NumClusters() {
    return cm.numClusters;
}

const char* CM_EntityString() {
    return cm.entityString;
}
