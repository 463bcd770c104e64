/*
 * Turns a scene into the numbered records of a map, packs them into bytes and writes bytes to
 * disk. One compiler_t goes through the whole compile, so that brushes and tree nodes draw on the
 * same table of planes. Models come first, the world before those of the entities, each claiming
 * an unbroken run of brushes and surfaces. Then the patches' bounds are joined, and the tree is
 * built, flooded and stored, which needs the world's surfaces complete. Records name one another
 * by index, so a range's start is read before its contents are appended.
 */
#include "map_writer/map_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include "base/bytes.h"
#include "base/geometry.h"
#include "base/scalar.h"
#include "base/text.h"
#include "map_writer/tree.h"

namespace {

// Directions less than about 0.8 degrees apart count as the same, since the cosine of that angle
// is 0.9999.
constexpr float PARALLEL_COSINE = 0.9999f;
// The cross product of two unit vectors is as long as the sine of their angle, so edges within
// about 0.6 degrees of an axis give no bevel.
constexpr float MIN_BEVEL_SINE = 0.01f;
// How far a point may stick out of a bevel through rounding before the bevel counts as cutting
// into the brush.
constexpr float BEVEL_EPSILON = 0.05f;
// A surface that lies right on the border of two leafs has to be listed in both, or it would be
// missing when only one is drawn.
constexpr float SURFACE_MARGIN = 1;

struct compiler_t {
    mapLumps_t lumps;
    // Keyed by normal and distance without any tolerance: planes that differ in the last bit get
    // numbers of their own, and so do the two faces of one plane.
    std::map<std::array<float, 4>, int32_t> planeNumbers;
};

int32_t Count(const auto& records) {
    return static_cast<int32_t>(records.size());
}

int32_t PlaneNumber(compiler_t& compiler, vector3_t normal, float dist) {
    auto& planes = compiler.lumps.planes;
    // The number offered is the one that a new plane would get: with 5 planes stored it is 5, the
    // index at which push_back then puts it. For a known plane the insertion changes nothing, and
    // the entry keeps its old number.
    const auto [entry, isNew] = compiler.planeNumbers.insert({{normal.x, normal.y, normal.z, dist}, Count(planes)});
    if (isNew) planes.push_back({normal, dist});
    return entry->second;
}

// Without these a box would be stopped in mid-air beside a slanted edge.
void AddEdgeBevels(sceneBrush_t& brush, const std::vector<winding_t>& windings) {
    // Adds the plane through the corner if it touches the brush from outside. The sides searched
    // include the bevels added so far, so an edge that two windings share doesn't add its bevel
    // twice.
    const auto tryBevel = [&](vector3_t normal, vector3_t corner) {
        const float dist = Vec3_Dot(normal, corner);
        for (const sceneSide_t& side : brush.sides)
            if (Vec3_Dot(side.normal, normal) > PARALLEL_COSINE) return;
        // A point in front of the plane means that it would slice a piece off the brush.
        for (const winding_t& winding : windings)
            for (const vector3_t point : winding)
                if (Vec3_Dot(normal, point) - dist > BEVEL_EPSILON) return;
        brush.sides.push_back({normal, dist, brush.shader});
    };

    for (const winding_t& winding : windings) {
        for (size_t i = 0; i < winding.size(); ++i) {
            // The remainder joins the last point to the first, which closes the outline.
            const vector3_t edge = Vec3_Normalized(winding[(i + 1) % winding.size()] - winding[i]);
            for (const vector3_t axis : AXIS_IDENTITY.rows) {
                // Perpendicular to both the edge and the axis, so the plane holds the edge and
                // runs along the axis. The edge (0.6, 0.8, 0) and the z axis give (0.8, -0.6, 0).
                vector3_t normal = Vec3_Cross(edge, axis);
                if (Vec3_Normalize(normal) < MIN_BEVEL_SINE) continue;
                // Which of the two directions points out of the brush isn't known here, so both
                // are tried and the test against the points turns down the one that faces inwards.
                tryBevel(normal, winding[i]);
                tryBevel(-normal, winding[i]);
            }
        }
    }
}

// The sides of its bounds, then its slanted sides, then bevels.
sceneBrush_t InStoredForm(const sceneBrush_t& brush) {
    sceneBrush_t stored = Scene_Box(Scene_BrushBounds(brush), brush.shader);
    for (const sceneSide_t& side : brush.sides) {
        // A side that faces along an axis only hands its shader to the box's side, whose distance
        // already comes from the bounds. If several share the normal, the last one's shader stays.
        const auto axial = std::ranges::find(stored.sides, side.normal, &sceneSide_t::normal);
        if (axial != stored.sides.end())
            axial->shader = side.shader;
        else
            stored.sides.push_back(side);
    }
    // The outlines come from the brush as given: the box's sides touch that shape without changing
    // it. The bevels are checked against the stored sides, so none repeats a side of the box.
    AddEdgeBevels(stored, Scene_SideWindings(brush));
    return stored;
}

void AddBrush(compiler_t& compiler, const sceneBrush_t& brush) {
    mapLumps_t& lumps = compiler.lumps;
    const sceneBrush_t stored = InStoredForm(brush);
    // The brush goes in before its sides, while the count of sides still is the index of its first
    // one.
    lumps.brushes.push_back({{Count(lumps.brushSides), Count(stored.sides)}, MapWriter_Shader(lumps, brush.shader)});
    for (const sceneSide_t& side : stored.sides)
        lumps.brushSides.push_back(
            {PlaneNumber(compiler, side.normal, side.dist), MapWriter_Shader(lumps, side.shader)});
}

void AddModel(compiler_t& compiler, const sceneModel_t& model, const surfaceMaker_t& addSurfaces) {
    mapLumps_t& lumps = compiler.lumps;
    // Both starts are noted before anything is added. The patches and then the maker's surfaces
    // follow without a gap, so one range covers them.
    const int32_t firstSurface = Count(lumps.surfaces);
    const mapRange_t brushes = {Count(lumps.brushes), Count(model.brushes)};

    for (const sceneBrush_t& brush : model.brushes) AddBrush(compiler, brush);
    for (const scenePatch_t& patch : model.patches) MapWriter_AddPatch(lumps, patch);
    if (addSurfaces) addSurfaces(model, lumps);
    // Stored last, so the number of submodels before the call is the number that this model gets.
    lumps.submodels.push_back(
        {Scene_ModelBounds(model), {firstSurface, Count(lumps.surfaces) - firstSurface}, brushes});
}

std::string EntityText(const mapEntity_t& entity, int modelNumber) {
    sceneKeys_t keys = {{"classname", entity.className}};
    if (const auto origin = entity.origin)
        keys.emplace_back("origin", Str_Format("%g %g %g", origin->x, origin->y, origin->z));
    // Without a model of its own the entity gets no such key and the number goes unused, as with
    // the worldspawn.
    if (!entity.model.Empty()) keys.emplace_back("model", Str_Format("*%i", modelNumber));
    keys.insert(keys.end(), entity.keys.begin(), entity.keys.end());

    std::string text = "{\n";
    for (const auto& [key, value] : keys) text += Str_Format("\"%s\" \"%s\"\n", key.c_str(), value.c_str());
    return text + "}\n";
}

void StoreBounds(auto& record, const bounds_t& bounds) {
    for (int axis = 0; axis < 3; ++axis) {
        // Rounded outwards so that the whole numbers still enclose the box: -3.2 to 4.1 becomes -4
        // to 5.
        record.mins[axis] = Math_FloatToInt(std::floor(bounds.mins[axis]));
        record.maxs[axis] = Math_FloatToInt(std::ceil(bounds.maxs[axis]));
    }
}

bounds_t SurfaceBounds(const mapLumps_t& lumps, const mapSurface_t& surface) {
    // A flare is placed by its origin rather than by vertexes, so its box is that one point.
    if (surface.kind == MAPSURF_FLARE) return {surface.origin, surface.origin};

    bounds_t bounds = Bounds_Clear();
    for (int i = 0; i < surface.vertexes.count; ++i)
        Bounds_AddPoint(lumps.vertexes[surface.vertexes.first + i].position, bounds);
    return bounds;
}

mapRange_t Append(std::vector<int32_t>& lump, const std::vector<int32_t>& numbers) {
    // Taken before the insertion, when the lump's size is where the numbers will start. An empty
    // list gives a range with a count of 0.
    const mapRange_t range = {Count(lump), Count(numbers)};
    lump.insert(lump.end(), numbers.begin(), numbers.end());
    return range;
}

bool SharesAPoint(std::span<const worldVertex_t> a, std::span<const worldVertex_t> b) {
    constexpr float SAME_POINT_DISTANCE = 0.1f;
    return std::ranges::any_of(a, [&](const worldVertex_t& p) {
        return std::ranges::any_of(
            b, [&](const worldVertex_t& q) { return Vec3_Distance(p.position, q.position) <= SAME_POINT_DISTANCE; });
    });
}

// Patches that touch, directly or through others, are given the bounds of them all as their level-of-detail
// bounds: the renderer takes patches with the same ones for neighbours, and closes the cracks between their strips.
void ShareDetailBounds(mapLumps_t& lumps) {
    std::vector<int32_t> patches;
    for (int32_t i = 0; i < Count(lumps.surfaces); ++i)
        if (lumps.surfaces[i].kind == MAPSURF_PATCH) patches.push_back(i);
    const auto pointsOf = [&lumps](int32_t surface) {
        const mapRange_t range = lumps.surfaces[surface].vertexes;
        return std::span{lumps.vertexes}.subspan(range.first, range.count);
    };

    // Groups are trees of links, in which a patch that links to itself is the root. At first each
    // patch is a group of one.
    std::vector<size_t> group(patches.size());
    for (size_t i = 0; i < group.size(); ++i) group[i] = i;
    // Follows the links to the root and on the way points each visited patch at its grandparent,
    // which keeps later walks short.
    const auto root = [&group](size_t i) {
        while (group[i] != i) i = group[i] = group[group[i]];
        return i;
    };
    // Pairs already joined skip the costly comparison of points. If A touches B and B touches C,
    // all three end under one root even though A and C never meet.
    for (size_t i = 0; i < patches.size(); ++i)
        for (size_t j = i + 1; j < patches.size(); ++j)
            if (root(i) != root(j) && SharesAPoint(pointsOf(patches[i]), pointsOf(patches[j])))
                group[root(j)] = root(i);

    // Only the entries at roots are filled, and each member then reads its root's.
    std::vector<bounds_t> bounds(patches.size(), Bounds_Clear());
    for (size_t i = 0; i < patches.size(); ++i)
        for (const worldVertex_t& point : pointsOf(patches[i])) Bounds_AddPoint(point.position, bounds[root(i)]);
    // Replaces the patch's own bounds, which MapWriter_AddPatch had stored there.
    for (size_t i = 0; i < patches.size(); ++i)
        std::ranges::copy(std::array{bounds[root(i)].mins, bounds[root(i)].maxs}, lumps.surfaces[patches[i]].vectors);
}

void AddTree(compiler_t& compiler, const tree_t& tree) {
    mapLumps_t& lumps = compiler.lumps;
    // Nodes and leafs keep their order from the tree, so the child numbers can be copied as they
    // are.
    for (const treeNode_t& node : tree.nodes) {
        lumps.nodes.push_back(
            {PlaneNumber(compiler, node.plane.normal, node.plane.dist), {node.children[0], node.children[1]}});
        StoreBounds(lumps.nodes.back(), node.bounds);
    }

    std::vector<std::vector<int32_t>> surfaces(tree.leafs.size());
    // The world is submodel 0 and was added first, so its surfaces start at 0 and the counter is
    // also the index in the lump. Surfaces of other models are left out of the leafs.
    for (int32_t surface = 0; surface < lumps.submodels[0].surfaces.count; ++surface) {
        // The box decides and not the shape, so a slanted surface can also be listed in leafs that
        // only its box touches.
        const bounds_t bounds = Bounds_Widened(SurfaceBounds(lumps, lumps.surfaces[surface]), SURFACE_MARGIN);
        for (const int32_t leaf : Tree_LeafsInBox(tree, bounds))
            if (!tree.leafs[leaf].isSolid) surfaces[leaf].push_back(surface);
    }

    for (size_t i = 0; i < tree.leafs.size(); ++i) {
        const treeLeaf_t& leaf = tree.leafs[i];
        lumps.leafs.push_back({
            .cluster = leaf.cluster,
            .area = leaf.area,
            .leafSurfaces = Append(lumps.leafSurfaces, surfaces[i]),
            .leafBrushes = Append(lumps.leafBrushes, leaf.brushes),
        });
        StoreBounds(lumps.leafs.back(), leaf.bounds);
    }
}

}  // namespace

mapLumps_t MapWriter_Compile(const mapScene_t& scene, const surfaceMaker_t& addSurfaces) {
    compiler_t compiler;
    mapLumps_t& lumps = compiler.lumps;
    lumps.entityText = EntityText({.className = "worldspawn", .keys = scene.worldKeys}, 0);
    AddModel(compiler, scene.world, addSurfaces);

    std::vector<vector3_t> origins;
    for (const mapEntity_t& entity : scene.entities) {
        // The text is made before the model is added, when the count of submodels is the number to
        // come: the world took 0, so the first entity with a model names "*1".
        lumps.entityText += EntityText(entity, Count(lumps.submodels));
        if (!entity.model.Empty()) AddModel(compiler, entity.model, addSurfaces);
        if (entity.origin) origins.push_back(*entity.origin);
    }
    // A scene without brushes and surfaces has registered no shader yet, and this keeps the lump
    // from being empty.
    if (lumps.shaders.empty()) MapWriter_Shader(lumps, {});
    // Has to wait for the last model, because patches are compared across all of them.
    ShareDetailBounds(lumps);

    tree_t tree = Tree_Build(scene.world);
    // Sets the clusters and areas that AddTree copies into the leafs, and finds the portals that
    // visibility looks through.
    Tree_Flood(tree, origins);
    AddTree(compiler, tree);
    if (scene.hasVisibility) lumps.visibility = Tree_Visibility(tree);
    // The name is a reference to a member, so without the move the return would copy all the
    // lumps.
    return std::move(lumps);
}

void MapWriter_AddPatch(mapLumps_t& lumps, const scenePatch_t& patch) {
    const bounds_t bounds = Winding_Bounds(patch.points);
    // The surface is stored ahead of its vertexes, so that the present count of vertexes is where
    // its own begin.
    lumps.surfaces.push_back({
        .shader = MapWriter_Shader(lumps, patch.shader),
        .fog = NO_MAP_FOG,
        .kind = MAPSURF_PATCH,
        .vertexes = {Count(lumps.vertexes), Count(patch.points)},
        .lightmap = NO_MAP_LIGHTMAP,
        .vectors = {bounds.mins, bounds.maxs},
        .patchWidth = patch.width,
        .patchHeight = patch.height,
    });

    for (int i = 0; i < Count(patch.points); ++i) {
        // Points run row by row, so the remainder is the column and the quotient the row. Columns
        // 0, 1 and 2 get 0, 0.5 and 1.
        lumps.vertexes.push_back({
            .position = patch.points[i],
            .st = {static_cast<float>(i % patch.width) / 2, static_cast<float>(i / patch.width) / 2},
            .color = {UINT8_MAX, UINT8_MAX, UINT8_MAX, UINT8_MAX},
        });
    }
}

int32_t MapWriter_Shader(mapLumps_t& lumps, const sceneShader_t& shader) {
    // Name, contents and flags must all agree, so one name with two sets of flags makes two
    // entries.
    for (int32_t i = 0; i < Count(lumps.shaders); ++i) {
        const mapShader_t& known = lumps.shaders[i];
        if (shader == sceneShader_t{known.name, known.contents, known.surfaceFlags}) return i;
    }

    // The stored record has the flags before the contents, the reverse of sceneShader_t.
    lumps.shaders.push_back({"", shader.surfaceFlags, shader.contents});
    Y_strncpyz(lumps.shaders.back().name, shader.name);
    return Count(lumps.shaders) - 1;
}

std::vector<uint8_t> MapWriter_Serialize(const mapLumps_t& lumps) {
    // The position in this table is the lump's slot in the header, so the order must match the
    // file format's.
    const std::span<const uint8_t> contents[LUMP_COUNT] = {
        Bytes_OfArray(lumps.entityText),  Bytes_OfArray(lumps.shaders),    Bytes_OfArray(lumps.planes),
        Bytes_OfArray(lumps.nodes),       Bytes_OfArray(lumps.leafs),      Bytes_OfArray(lumps.leafSurfaces),
        Bytes_OfArray(lumps.leafBrushes), Bytes_OfArray(lumps.submodels),  Bytes_OfArray(lumps.brushes),
        Bytes_OfArray(lumps.brushSides),  Bytes_OfArray(lumps.vertexes),   Bytes_OfArray(lumps.indexes),
        Bytes_OfArray(lumps.fogs),        Bytes_OfArray(lumps.surfaces),   Bytes_OfArray(lumps.lightmaps),
        Bytes_OfArray(lumps.lightGrid),   Bytes_OfArray(lumps.visibility),
    };

    worldHeader_t header = {{'N', 'M', 'A', 'P'}, WORLD_MAP_VERSION};
    // Leaves room for the header, which can be filled in only when the place of each lump is
    // known.
    std::vector<uint8_t> file(sizeof header);
    for (int kind = 0; kind < LUMP_COUNT; ++kind) {
        // Starts each lump at a multiple of 4 bytes: a file of 150 bytes grows to 152 first. The
        // padding belongs to no lump's length.
        file.resize(Math_RoundUp(file.size(), sizeof(int32_t)));
        header.lumps[kind] = {Count(file), Count(contents[kind])};
        Bytes_Append(file, contents[kind]);
    }
    Bytes_Store(file.data(), header);
    return file;
}

bool MapWriter_WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file{path, std::ios::binary};
    // The flush brings out write errors before the stream is checked. A file that failed to open
    // is caught by the same check.
    file << Bytes_AsText(bytes) << std::flush;
    if (!file) std::perror(path.string().c_str());
    return file.good();
}
