/*
 * Builds the renderer's world from a map file: RE_LoadWorldMap reads and parses the file, and
 * LoadWorld turns its parts into hunk data. The order of steps matters. Lightmaps come first
 * because their layout places the surfaces' lightmap coordinates, and surfaces come before leafs
 * and submodels, which point into the surface array. The light grid waits for the entity text,
 * which gives its spacing. Visibility rows can come from outside through RE_SetExternalVis, which
 * has to be called before the load to matter.
 */
#include <algorithm>

#include "base/error.h"
#include "base/scalar.h"
#include "base/text.h"
#include "renderer/grey.h"
#include "renderer/images/color_tables.h"
#include "renderer/imports.h"
#include "renderer/models/model.h"
#include "renderer/shaders/shader.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/static_world.h"
#include "renderer/world/loading.h"

namespace {

// Its length is 1.05, so it is normalized before use.
constexpr vector3_t DEFAULT_SUN_DIRECTION = {0.45f, 0.3f, 0.9f};

// Where in the fog image the fog becomes opaque.
constexpr float OPAQUE_FOG_COORDINATE = 0.125f;

// This is only a view. LoadVisibility can put it straight into the world, so the bytes must
// outlive that world.
std::span<const uint8_t> externalVis;

vector4_t FogColor(vector3_t color) {
    if (r_mapGreyScale->floatValue > 0) color = R_MixWithGrey(color, r_mapGreyScale->floatValue);

    const auto channel = [](float value) {
        // Going through a byte and back puts the value on one of 256 steps. With an identityLight
        // of 0.5, 0.4 becomes 51 and then 0.2.
        return static_cast<uint8_t>(Math_FloatToInt(value * UINT8_MAX * colorState.identityLight)) / float{UINT8_MAX};
    };
    return {channel(color.x), channel(color.y), channel(color.z), 1};
}

worldFog_t LoadFog(const mapFile_t& map, const mapFog_t& stored, const char* mapName) {
    const mapBrush_t brush = map.brushes[stored.brush];
    const shaderRecord_t& shader = *R_FindMapShader(stored.shader, LMINDEX_NONE, mapName);
    // The last field turns distance into a fog coordinate. A depth of 500 gives 0.125 / 500 =
    // 0.00025, so the opaque coordinate is reached 500 units in. Depths below 1 count as 1, which
    // also keeps zero out of the divisor.
    worldFog_t fog = {Map_BrushBounds(map, brush), FogColor(shader.fogColor),
                      OPAQUE_FOG_COORDINATE / std::max(1.0f, shader.fogOpaqueDepth)};
    if (stored.visibleSide == NO_VISIBLE_SIDE) return fog;

    // The stored side counts from the brush's first side. The sum wraps instead of overflowing,
    // and the range check then judges the result; a bad side costs the fog its surface but not its
    // volume.
    const int side = Math_WrapAdd(brush.sides.first, stored.visibleSide);
    fog.hasSurface = side >= 0 && side < std::ssize(map.brushSides);
    if (fog.hasSurface) {
        const mapPlane_t plane = map.planes[map.brushSides[side].plane];
        // Negating both parts keeps the same plane but turns it round: normal (0, 0, 1) at 64
        // becomes (0, 0, -1) at -64.
        fog.surfacePlane = Map_MakePlane({-plane.normal, -plane.dist});
    } else {
        ri.Printf(PRINTLEVEL_WARNING, "bad fog side offset %i\n", side);
    }
    return fog;
}

std::span<const worldFog_t> R_LoadFogs(const mapFile_t& map, const char* mapName) {
    // Entry 0 holds no fog of the map. Map fog n sits at n + 1, the same shift that LoadSurface
    // gives a surface's fogVolume.
    const std::span fogs = R_HunkArray<worldFog_t>(map.fogs.size() + 1);
    for (size_t i = 1; i < fogs.size(); ++i) fogs[i] = LoadFog(map, map.fogs[i - 1], mapName);
    return fogs;
}

bounds_t BoundsOf(const auto& stored) {
    bounds_t bounds;
    for (int i = 0; i < 3; ++i) {
        bounds.mins[i] = static_cast<float>(stored.mins[i]);
        bounds.maxs[i] = static_cast<float>(stored.maxs[i]);
    }
    return bounds;
}

// The child links must already be set and form a tree, since the recursion ends only at leafs.
void R_LinkNodeParents(worldNode_t& node, worldNode_t* parent) {
    node.parent = parent;
    if (node.IsLeaf()) return;
    for (worldNode_t* child : node.children) R_LinkNodeParents(*child, &node);
}

// A map without a tree gets one empty leaf.
void R_LoadNodesAndLeafs(const mapFile_t& map, worldData_t& world) {
    // Nodes and leafs share one array, nodes first. Without nodes, nodes[0] and leafs[0] are the
    // same entry, so the root is then a leaf.
    world.nodes = R_HunkArray<worldNode_t>(map.nodes.size() + std::max<size_t>(map.leafs.size(), 1));
    world.leafs = world.nodes.subspan(map.nodes.size());

    const std::span planes = R_HunkArray<plane_t>(map.planes.size());
    std::transform(map.planes.begin(), map.planes.end(), planes.begin(), Map_MakePlane);
    const auto child = [&world](int32_t i) {
        return Map_IsLeaf(i) ? &world.leafs[Map_LeafOfChild(i)] : &world.nodes[i];
    };
    for (size_t i = 0; i < map.nodes.size(); ++i) {
        const mapNode_t node = map.nodes[i];
        world.nodes[i] = {.bounds = BoundsOf(node),
                          .plane = &planes[node.plane],
                          .children = {child(node.children[0]), child(node.children[1])}};
    }

    const std::span leafSurfaces = R_HunkArray<worldSurface_t*>(map.leafSurfaces.size());
    for (size_t i = 0; i < leafSurfaces.size(); ++i) leafSurfaces[i] = &world.surfaces[map.leafSurfaces[i]];
    // This matters only for a map without leafs; otherwise the loop overwrites the entry.
    world.leafs[0].cluster = NO_CLUSTER;
    for (size_t i = 0; i < map.leafs.size(); ++i) {
        const mapLeaf_t leaf = map.leafs[i];
        world.leafs[i] = {.bounds = BoundsOf(leaf),
                          .cluster = leaf.cluster,
                          .area = leaf.area,
                          .surfaces = leafSurfaces.subspan(leaf.leafSurfaces.first, leaf.leafSurfaces.count)};
    }
    R_LinkNodeParents(world.nodes[0], nullptr);
}

void R_LoadSubmodels(const mapFile_t& map, worldData_t& world) {
    for (int i = 0; i < std::ssize(map.submodels); ++i) {
        modelRecord_t* model = R_AllocModel();
        if (!model) Com_Error(ERROR_DROP, "R_LoadSubmodels: R_AllocModel() failed");

        const mapSubmodel_t stored = map.submodels[i];
        // The name is the submodel's position, so the third one is "*2". Its surfaces are a range
        // of the world's array, not copies.
        Com_sprintf(model->name, "*%d", i);
        model->kind = MODEL_BRUSH;
        model->brush = &R_HunkNew<brushModel_t>();
        *model->brush = {stored.bounds, world.surfaces.subspan(stored.surfaces.first, stored.surfaces.count)};
    }
}

void LoadVisibility(const mapFile_t& map, worldData_t& world) {
    world.clusterRowBytes = map.visibilityRowBytes;
    if (!map.hasVisibility) return;
    // Outside rows are taken only if they are at least as long as the map's own, so that an offset
    // valid in the map's rows stays inside them.
    world.visRows = externalVis.size() >= map.visibilityRows.size() ? externalVis : R_HunkCopy(map.visibilityRows);
}

const char* CopyText(std::string_view text) {
    // The extra element is the terminator. Nothing here writes it, so this relies on R_HunkArray
    // handing out zeroed memory.
    const std::span copy = R_HunkArray<char>(text.size() + 1);
    std::copy(text.begin(), text.end(), copy.begin());
    return copy.data();
}

void ShiftLighting(uint8_t (&color)[3]) {
    const rgba_t shifted = R_ShiftLightingColor({color[0], color[1], color[2], UINT8_MAX});
    std::ranges::copy(std::array{shifted.r, shifted.g, shifted.b}, color);
}

lightGrid_t LoadLightGrid(const mapFile_t& map, vector3_t spacing) {
    const lightGridLayout_t layout = Map_LightGridLayout(map.submodels[0].bounds, spacing);
    // A grid of the wrong size is dropped with a warning, and the world loads without one.
    if (layout.PointCount() * sizeof(mapGridPoint_t) != static_cast<double>(map.lightGrid.size())) {
        ri.Printf(PRINTLEVEL_WARNING, "WARNING: light grid mismatch\n");
        return {};
    }

    // The points are copied because the lighting shift changes them in place.
    const std::span points = R_HunkCopy(RecordView<mapGridPoint_t>{map.lightGrid});
    for (mapGridPoint_t& point : points) {
        ShiftLighting(point.ambient);
        ShiftLighting(point.directed);
    }
    return {layout, points};
}

worldData_t& LoadWorld(const mapFile_t& map, const char* name) {
    auto& world = R_HunkNew<worldData_t>();
    Y_strncpyz(world.shortName, Path_RemoveExtension(Path_FileName(name)));

    const lightmapLayout_t layout = R_LoadWorldLightmaps(map.lightmaps);
    world.fogs = R_LoadFogs(map, name);
    world.surfaces = R_LoadSurfaces(map, name, layout);
    R_LoadNodesAndLeafs(map, world);
    R_LoadSubmodels(map, world);
    LoadVisibility(map, world);

    world.entityCursor = world.entityText = CopyText(map.entityText);
    world.lightGrid = LoadLightGrid(map, R_ParseWorldspawn(world.entityText));
    R_BuildStaticWorldBuffer(world.surfaces);
    return world;
}

}  // namespace

void RE_SetExternalVis(std::span<const uint8_t> rows) {
    externalVis = rows;
}

void RE_LoadWorldMap(const char* name) {
    // The flag is set before the file is read, so a second call is refused even after a failed
    // load, unless the flag is cleared in between.
    if (renderer.worldLoaded) Com_Error(ERROR_DROP, "ERROR: attempted to redundantly load world map");
    renderer.worldLoaded = true;
    renderer.sunDirection = Vec3_Normalized(DEFAULT_SUN_DIRECTION);

    const FileBuffer file = *name != '\0' ? ri.FS_ReadFile(name) : FileBuffer{};
    if (!file) Com_Error(ERROR_DROP, "%s: couldn't load %s", "RE_LoadWorldMap", name);
    const mapFile_t map = Map_Read(file.Bytes(), name, MAP_FOR_DRAWING);

    renderer.worldLoadInProgress = true;
    // The pointer is assigned only once LoadWorld returns, so a half-built world is not reachable
    // through it.
    renderer.world = &LoadWorld(map, name);
    renderer.worldLoadInProgress = false;
}
