/*
 * Checks the bytes of a world map and hands them out as typed views, ending in a drop error at the
 * first fault found. Map_Read runs the steps in order: the lumps are located from the header,
 * views are laid over them, lump sizes are checked, then the records one use needs, and last the
 * checks that both uses share. A reading_t carries the map's name, the use and the lumps through
 * these steps, and decides how most messages begin. Later steps index by values that earlier ones
 * have passed, so they count on Com_Error not returning. The result points into the caller's
 * bytes, which must outlive it.
 */
#include "formats/map_file.h"

#include <algorithm>
#include <vector>

#include "base/error.h"
#include "base/geometry.h"

namespace {

// Map_Read sets the name and use; the lumps are empty spans until LocateLumps fills them.
struct reading_t {
    const char* name;
    mapUse_t use;
    std::span<const uint8_t> lumps[LUMP_COUNT];

    const char* Loader() const { return use == MAP_FOR_COLLISION ? "CM_LoadMap" : "RE_LoadWorldMap"; }
};

// A lump of records, and the step of a loader that messages about it name.
struct lumpRule_t {
    mapLumpKind_t kind;
    size_t recordSize;
    const char* step;
    // Null accepts an empty lump, whose length of 0 is a multiple of any record size.
    const char* whenEmpty = nullptr;
};

// The order settles which message a file with several faults gets. Surfaces and vertexes are here
// for the sake of patches, the one kind of surface that CheckForCollision looks into.
constexpr lumpRule_t COLLISION_LUMPS[] = {
    {LUMP_SHADERS, sizeof(mapShader_t), "CMod_LoadShaders", "map with no shaders"},
    {LUMP_LEAFS, sizeof(mapLeaf_t), "CMod_LoadLeafs", "map with no leafs"},
    {LUMP_LEAF_BRUSHES, sizeof(int32_t), "CMod_LoadLeafBrushes"},
    {LUMP_LEAF_SURFACES, sizeof(int32_t), "CMod_LoadLeafSurfaces"},
    {LUMP_PLANES, sizeof(mapPlane_t), "CMod_LoadPlanes", "map with no planes"},
    {LUMP_BRUSH_SIDES, sizeof(mapBrushSide_t), "CMod_LoadBrushSides"},
    {LUMP_BRUSHES, sizeof(mapBrush_t), "CMod_LoadBrushes"},
    {LUMP_SUBMODELS, sizeof(mapSubmodel_t), "CMod_LoadSubmodels", "map with no models"},
    {LUMP_NODES, sizeof(mapNode_t), "CMod_LoadNodes", "map has no nodes"},
    {LUMP_SURFACES, sizeof(mapSurface_t), "CMod_LoadPatches"},
    {LUMP_DRAW_VERTEXES, sizeof(worldVertex_t), "CMod_LoadPatches"},
};

// No rule has a text for emptiness, so a lump of length 0 passes here. Brushes and their sides are
// held back for FOG_LUMPS, so that a map without fogs isn't refused for their sizes.
constexpr lumpRule_t DRAWING_LUMPS[] = {
    {LUMP_SHADERS, sizeof(mapShader_t), "R_LoadShaders"},
    {LUMP_PLANES, sizeof(mapPlane_t), "R_LoadPlanes"},
    {LUMP_FOGS, sizeof(mapFog_t), "R_LoadFogs"},
    {LUMP_SURFACES, sizeof(mapSurface_t), "R_LoadSurfaces"},
    {LUMP_DRAW_VERTEXES, sizeof(worldVertex_t), "R_LoadSurfaces"},
    {LUMP_DRAW_INDEXES, sizeof(int32_t), "R_LoadSurfaces"},
    {LUMP_LEAF_SURFACES, sizeof(int32_t), "R_LoadMarksurfaces"},
    {LUMP_NODES, sizeof(mapNode_t), "R_LoadNodesAndLeafs"},
    {LUMP_LEAFS, sizeof(mapLeaf_t), "R_LoadNodesAndLeafs"},
    {LUMP_SUBMODELS, sizeof(mapSubmodel_t), "R_LoadSubmodels"},
};

// The renderer reads brushes only for the sake of fogs.
constexpr lumpRule_t FOG_LUMPS[] = {
    {LUMP_BRUSHES, sizeof(mapBrush_t), "R_LoadFogs"},
    {LUMP_BRUSH_SIDES, sizeof(mapBrushSide_t), "R_LoadFogs"},
};

// With a size of 0 no index passes, so a reference into an empty lump is refused.
bool IsIndex(int32_t index, size_t size) {
    return index >= 0 && static_cast<size_t>(index) < size;
}

// The sum is taken in 64 bits: a first of 2147483647 with a count of 1 would overflow 32 bits, but
// here gives 2147483648 and fails. An empty range may start right at the end, as first 10 and
// count 0 do in a lump of 10 records.
bool IsRange(mapRange_t range, size_t size) {
    return range.first >= 0 && range.count >= 0 && int64_t{range.first} + range.count <= static_cast<int64_t>(size);
}

// The caller works out `sound` before the call, so that expression must itself be fit to evaluate
// on bad data. `what` completes the sentence "<map> has ...".
void Require(const reading_t& reading, bool sound, const char* what) {
    if (!sound) Com_Error(ERROR_DROP, "%s: %s has %s", reading.Loader(), reading.name, what);
}

void LocateLumps(reading_t& reading, std::span<const uint8_t> bytes) {
    ByteReader file{bytes};
    const auto header = file.Read<worldHeader_t>();
    if (file.Failed()) Com_Error(ERROR_DROP, "%s: %s has truncated header", reading.Loader(), reading.name);

    // The version is tested before the directory is used, since the offsets mean something only in
    // the layout that worldHeader_t describes.
    if (header.version != WORLD_MAP_VERSION) {
        Com_Error(ERROR_DROP, "%s: %s has wrong version number (%i should be %i)", reading.Loader(), reading.name,
                  header.version, WORLD_MAP_VERSION);
    }

    for (int i = 0; i < LUMP_COUNT; ++i) {
        reading.lumps[i] = file.BytesAt(header.lumps[i].offset, header.lumps[i].length);
        // Asking after each lump, not once after the loop, lets the message name the first bad
        // index.
        if (file.Failed())
            Com_Error(ERROR_DROP, "%s: %s has wrong lump[%i] size/offset", reading.Loader(), reading.name, i);
    }
}

// Has to run before the records of these lumps are read. With 16-byte planes, for example, a lump
// of 48 bytes holds three, while one of 40 leaves 8 bytes over and is refused.
void CheckLumpSizes(const reading_t& reading, std::span<const lumpRule_t> rules) {
    for (const lumpRule_t& rule : rules) {
        const size_t length = reading.lumps[rule.kind].size();
        if (length == 0 && rule.whenEmpty) Com_Error(ERROR_DROP, "%s: %s", rule.step, rule.whenEmpty);
        if (length % rule.recordSize == 0) continue;

        if (reading.use == MAP_FOR_COLLISION) Com_Error(ERROR_DROP, "%s: funny lump size", rule.step);
        Com_Error(ERROR_DROP, "%s(): funny lump size in %s", rule.step, reading.name);
    }
}

// Tests nothing and reads no record. The visibility lump is missing here because its rows start
// after a header of its own, which ReadVisibility takes apart; the area and cluster counts stay 0
// until ReadLeafs.
mapFile_t ViewLumps(const reading_t& reading) {
    const auto& lumps = reading.lumps;
    return {
        .entityText = Bytes_AsText(lumps[LUMP_ENTITY_TEXT]),
        .shaders = RecordView<mapShader_t>{lumps[LUMP_SHADERS]},
        .planes = RecordView<mapPlane_t>{lumps[LUMP_PLANES]},
        .nodes = RecordView<mapNode_t>{lumps[LUMP_NODES]},
        .leafs = RecordView<mapLeaf_t>{lumps[LUMP_LEAFS]},
        .leafSurfaces = RecordView<int32_t>{lumps[LUMP_LEAF_SURFACES]},
        .leafBrushes = RecordView<int32_t>{lumps[LUMP_LEAF_BRUSHES]},
        .submodels = RecordView<mapSubmodel_t>{lumps[LUMP_SUBMODELS]},
        .brushes = RecordView<mapBrush_t>{lumps[LUMP_BRUSHES]},
        .brushSides = RecordView<mapBrushSide_t>{lumps[LUMP_BRUSH_SIDES]},
        .vertexes = RecordView<worldVertex_t>{lumps[LUMP_DRAW_VERTEXES]},
        .indexes = RecordView<int32_t>{lumps[LUMP_DRAW_INDEXES]},
        .fogs = RecordView<mapFog_t>{lumps[LUMP_FOGS]},
        .surfaces = RecordView<mapSurface_t>{lumps[LUMP_SURFACES]},
        .lightmaps = lumps[LUMP_LIGHTMAPS],
        .lightGrid = lumps[LUMP_LIGHT_GRID],
    };
}

void ReadLeafs(const reading_t& reading, mapFile_t& map) {
    for (const mapLeaf_t leaf : map.leafs) {
        Require(reading, leaf.cluster == NO_CLUSTER || IsIndex(leaf.cluster, MAX_MAP_CLUSTERS), "a bad cluster number");
        Require(reading, leaf.area == NO_AREA || IsIndex(leaf.area, MAX_MAP_AREAS), "a bad area number");
        Require(reading, IsRange(leaf.leafSurfaces, map.leafSurfaces.size()), "a leaf with bad surfaces");
        // The checks above keep the addition from overflowing. A leaf with NO_CLUSTER offers -1 +
        // 1 = 0 and so changes nothing: clusters -1, 0 and 4 give a count of 5.
        map.clusterCount = std::max(map.clusterCount, leaf.cluster + 1);
        map.areaCount = std::max(map.areaCount, leaf.area + 1);
    }

    for (const int32_t surface : map.leafSurfaces)
        Require(reading, IsIndex(surface, map.surfaces.size()), "a bad leaf surface");
}

// Needs the cluster count that ReadLeafs has gathered, and then replaces it. Without the lump that
// count stands and hasVisibility stays false.
void ReadVisibility(const reading_t& reading, mapFile_t& map) {
    if (reading.lumps[LUMP_VISIBILITY].empty()) return;

    ByteReader lump{reading.lumps[LUMP_VISIBILITY]};
    const auto header = lump.Read<mapVisibilityHeader_t>();
    // This also refuses a negative count, since the one from the leafs is at least 0.
    const bool coversLeafs = header.clusterCount >= map.clusterCount;
    // A row needs a bit for each cluster: for 10 clusters, 2 bytes give 16 bits and pass, while 1
    // byte gives 8 and is refused.
    const bool rowsAreWhole = int64_t{header.rowBytes} * 8 >= header.clusterCount;
    // The product is taken in 64 bits, as 65536 rows of 65536 bytes would not fit in 32. The rows
    // aren't used until the Require below has passed the numbers they came from.
    map.visibilityRows = lump.ReadBytes(int64_t{header.clusterCount} * header.rowBytes);
    Require(reading, !lump.Failed() && coversLeafs && rowsAreWhole, "bad visibility data");

    map.hasVisibility = header.clusterCount > 0;
    // The lump may have more rows than the leafs name clusters, and its count wins. It can be 0
    // only when no leaf has a cluster, and the row size is then set to 0 too.
    map.clusterCount = header.clusterCount;
    map.visibilityRowBytes = map.hasVisibility ? header.rowBytes : 0;
}

// A node with two parents is refused like a cycle: a few dozen such nodes make a walk that never ends.
void CheckTree(const reading_t& reading, const mapFile_t& map) {
    // This pass covers all nodes, reachable or not, so the walk below can use any child as an
    // index without testing it again.
    for (const mapNode_t node : map.nodes) {
        Require(reading, IsIndex(node.plane, map.planes.size()), "a node with a bad plane");
        for (const int32_t child : node.children) {
            // Leafs are stored as -1 - leaf, so child -1 is leaf 0 and child -3 is leaf 2.
            const bool exists = Map_IsLeaf(child) ? IsIndex(Map_LeafOfChild(child), map.leafs.size())
                                                  : IsIndex(child, map.nodes.size());
            Require(reading, exists, "a node with a bad child");
        }
    }
    // The walk starts from node 0, which a map for drawing need not have.
    if (map.nodes.empty()) return;

    // A depth of 0 means not reached yet. The root has 1, so a link back to it is caught like any
    // other second visit.
    std::vector<int> depths(map.nodes.size());
    std::vector<int32_t> waiting = {0};
    depths[0] = 1;
    while (!waiting.empty()) {
        const int32_t parent = waiting.back();
        waiting.pop_back();
        const mapNode_t node = map.nodes[parent];
        for (const int32_t child : node.children) {
            if (Map_IsLeaf(child)) continue;
            Require(reading, depths[child] == 0, "nodes that form no tree");
            // The depth is set when a child is queued, not when it is taken out, so a node whose
            // two children are the same node is refused as well. It also means that each node is
            // queued at most once, which bounds the walk.
            depths[child] = depths[parent] + 1;
            Require(reading, depths[child] <= MAX_MAP_TREE_DEPTH, "too deep a tree");
            waiting.push_back(child);
        }
    }
}

// Goes by width times height and ignores the surface's own vertex count. For example, 31 x 33 is
// 1023 and fits, while 33 x 33 is 1089 and is refused.
void CheckPatch(const reading_t& reading, const mapFile_t& map, const mapSurface_t& patch) {
    const int64_t count = int64_t{patch.patchWidth} * patch.patchHeight;
    if (count > MAX_PATCH_VERTS && reading.use == MAP_FOR_COLLISION)
        Com_Error(ERROR_DROP, "%s: MAX_PATCH_VERTS", "CMod_LoadPatches");

    // Each side is tested for its sign because two negative ones have a positive product: -2 x -3
    // gives 6. Once this has passed, the count is at most MAX_PATCH_VERTS and the cast below loses
    // nothing.
    Require(reading, patch.patchWidth >= 0 && patch.patchHeight >= 0 && count <= MAX_PATCH_VERTS, "a bad patch size");
    Require(reading, IsRange({patch.vertexes.first, static_cast<int32_t>(count)}, map.vertexes.size()),
            "a patch with bad vertexes");
}

// Covers the sides of all brushes, so the size of the brush side lump must have been checked
// first. For drawing that happens only when there are fogs.
void CheckSidePlanes(const reading_t& reading, const mapFile_t& map) {
    for (const mapBrushSide_t side : map.brushSides)
        Require(reading, IsIndex(side.plane, map.planes.size()), "a brush side with a bad plane");
}

void CheckCollisionShader(const mapFile_t& map, int32_t shader, const char* step) {
    if (!IsIndex(shader, map.shaders.size())) Com_Error(ERROR_DROP, "%s: bad shaderNum: %i", step, shader);
}

void CheckForCollision(const reading_t& reading, const mapFile_t& map) {
    for (const mapLeaf_t leaf : map.leafs)
        Require(reading, IsRange(leaf.leafBrushes, map.leafBrushes.size()), "a leaf with bad brushes");

    for (const mapBrushSide_t side : map.brushSides) CheckCollisionShader(map, side.shader, "CMod_LoadBrushSides");
    CheckSidePlanes(reading, map);

    for (const mapBrush_t brush : map.brushes) {
        CheckCollisionShader(map, brush.shader, "CMod_LoadBrushes");
        Require(reading, IsRange(brush.sides, map.brushSides.size()), "a brush with bad sides");
    }

    if (map.submodels.size() > MAX_SUBMODELS) Com_Error(ERROR_DROP, "%s: MAX_SUBMODELS exceeded", "CMod_LoadSubmodels");
    for (const mapSubmodel_t model : map.submodels)
        Require(reading, IsRange(model.brushes, map.brushes.size()), "a submodel with bad brushes");

    for (const mapSurface_t surface : map.surfaces) {
        // Other kinds, even unknown ones, pass unread, so code that loads for collision can't rely
        // on their shader, vertexes or indexes.
        if (surface.kind != MAPSURF_PATCH) continue;
        CheckPatch(reading, map, surface);
        CheckCollisionShader(map, surface.shader, "CMod_LoadPatches");
    }
}

// The brush is checked first because its sides are read next. The brush's own side count isn't
// consulted: with a first side of 10, the map must have at least 16 sides, enough for
// Map_BrushBounds to read its six.
void CheckFog(const mapFile_t& map, const mapFog_t& fog) {
    if (!IsIndex(fog.brush, map.brushes.size())) Com_Error(ERROR_DROP, "fog brushNumber out of range");

    const mapRange_t sides = map.brushes[fog.brush].sides;
    if (!IsRange({sides.first, BRUSH_AXIAL_SIDES}, map.brushSides.size()))
        Com_Error(ERROR_DROP, "fog brush sideNumber out of range");
}

void CheckMesh(const reading_t& reading, const mapFile_t& map, const mapSurface_t& mesh) {
    // This must come before the loop: a negative vertex count would turn into a huge size in
    // IsIndex and let through any index that isn't negative.
    Require(reading, IsRange(mesh.vertexes, map.vertexes.size()), "a surface with bad vertexes");
    Require(reading, IsRange(mesh.indexes, map.indexes.size()), "a surface with bad indexes");

    for (int i = 0; i < mesh.indexes.count; ++i) {
        // Indexes count from the surface's first vertex, so the limit is its own vertex count.
        // With 4 vertexes from 100 on, index 3 passes and 4 is refused, even if the map has a
        // vertex 104.
        if (IsIndex(map.indexes[mesh.indexes.first + i], mesh.vertexes.count)) continue;
        // Stops planar faces with their own wording; triangle surfaces go on to the error below.
        Require(reading, mesh.kind == MAPSURF_TRIANGLES, "a face with a bad index");
        Com_Error(ERROR_DROP, "Bad index in triangle surface");
    }
}

void CheckForDrawing(const reading_t& reading, const mapFile_t& map) {
    for (const mapFog_t fog : map.fogs) CheckFog(map, fog);
    if (!map.fogs.empty()) CheckSidePlanes(reading, map);

    for (const mapSurface_t surface : map.surfaces) {
        switch (surface.kind) {
        case MAPSURF_PLANAR:
        case MAPSURF_TRIANGLES: CheckMesh(reading, map, surface); break;
        case MAPSURF_PATCH: CheckPatch(reading, map, surface); break;
        // A flare has no mesh to check, but its shader is still tested after the switch.
        case MAPSURF_FLARE: break;
        default: Com_Error(ERROR_DROP, "Bad surfaceType %i", surface.kind);
        }
        if (!IsIndex(surface.shader, map.shaders.size()))
            Com_Error(ERROR_DROP, "ShaderForShaderNum: bad num %i", surface.shader);
    }
}

}  // namespace

mapFile_t Map_Read(std::span<const uint8_t> bytes, const char* name, mapUse_t use) {
    reading_t reading = {name, use};
    LocateLumps(reading, bytes);
    mapFile_t map = ViewLumps(reading);

    if (use == MAP_FOR_COLLISION) {
        CheckLumpSizes(reading, COLLISION_LUMPS);
        CheckForCollision(reading, map);
    } else {
        CheckLumpSizes(reading, DRAWING_LUMPS);
        // The fog lump's size has passed by now, so it is settled whether there are fogs.
        // CheckForDrawing reads brushes under the same condition.
        if (!map.fogs.empty()) CheckLumpSizes(reading, FOG_LUMPS);
        CheckForDrawing(reading, map);
    }

    // Both rule tables cover the submodel, surface, leaf, leaf surface, plane and node lumps, so
    // the checks from here on meet whole records whichever use was asked for.
    for (const mapSubmodel_t model : map.submodels)
        Require(reading, IsRange(model.surfaces, map.surfaces.size()), "a submodel with bad surfaces");
    ReadLeafs(reading, map);
    ReadVisibility(reading, map);
    CheckTree(reading, map);
    return map;
}

plane_t Map_MakePlane(const mapPlane_t& stored) {
    plane_t plane = {stored.normal, stored.dist, Plane_TypeForNormal(stored.normal)};
    Plane_SetSignBits(plane);
    return plane;
}

// Tests nothing: the caller must know that the six sides and their planes exist. The normals of
// the lower sides point down their axes, so their distances are negated bounds. A brush from x =
// 16 to x = 48 has distances -16 and 48, which gives back 16 and 48.
bounds_t Map_BrushBounds(const mapFile_t& map, const mapBrush_t& brush) {
    const auto dist = [&](int side) { return map.planes[map.brushSides[brush.sides.first + side].plane].dist; };
    return {{-dist(0), -dist(2), -dist(4)}, {dist(1), dist(3), dist(5)}};
}
