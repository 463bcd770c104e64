/*
 * Turns the map's surfaces into the renderer's, giving each its fog, its shader and a payload that
 * depends on its kind. Faces, triangle meshes and flares are finished in one pass. Patches are
 * tessellated in that pass but wait in loader_t, because cracks between neighbours can be stitched
 * and edge errors shared only when all of them are known. After that StoreGrid writes them to the
 * hunk and R_LoadSurfaces points their owners at the result.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "abi/surface.h"
#include "base/error.h"
#include "base/geometry.h"
#include "base/text.h"
#include "renderer/images/color_tables.h"
#include "renderer/imports.h"
#include "renderer/shaders/registry.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/world/loading.h"
#include "renderer/world/patch.h"

namespace {

constexpr int MAX_FACE_POINTS = 64;
constexpr int MIN_PATCH_SIDE = 3;
// A normal whose largest component is below this counts as missing.
constexpr float MIN_NORMAL_COMPONENT = 0.01f;

using triangle_t = std::array<uint32_t, 3>;

// Every patch starts with this one shared payload, and undrawn ones keep it, so it must not be
// changed through a surface.
surface_t skippedSurface = {SK_SKIP};

struct loader_t {
    const mapFile_t& map;
    const char* mapName;
    const lightmapLayout_t& layout;

    // The patches wait for each other before they become grids.
    std::vector<patchMesh_t> patches;
    // Runs parallel to `patches`: entry i owns mesh i. The pointers stay valid because the surface
    // array has its full size from the start.
    std::vector<worldSurface_t*> patchOwners;
};

[[noreturn]] void Refuse(const char* mapName, const char* fault) {
    Com_Error(ERROR_DROP, "%s: %s has %s", "RE_LoadWorldMap", mapName, fault);
}

shaderRecord_t* ShaderForShaderNum(const loader_t& loader, int number, int lightmapIndex) {
    if (R_UsesVertexLight()) lightmapIndex = LMINDEX_VERTEX;
    // Tested second, so fullbright wins when both settings apply.
    if (r_fullbright->intValue) lightmapIndex = LMINDEX_FULLBRIGHT;

    const mapShader_t stored = loader.map.shaders[number];
    shaderRecord_t* shader = R_FindMapShader(stored.name, lightmapIndex, loader.mapName);
    // A sky is spared by r_singleShader, but not when its own shader is defaulted.
    const bool isReplaced = shader->isDefaulted || (r_singleShader->intValue && !shader->isSky);
    return isReplaced ? builtinShaders.missing : shader;
}

std::vector<worldVertex_t> ReadVertexes(const loader_t& loader, const mapSurface_t& stored, int count) {
    const lightmapPlace_t place = R_PlaceLightmap(loader.layout, stored.lightmap);

    std::vector<worldVertex_t> vertexes(count);
    for (int i = 0; i < count; ++i) {
        worldVertex_t& vertex = vertexes[i] = loader.map.vertexes[stored.vertexes.first + i];
        // Moves the coordinate into the lightmap's place in its image. With scale 0.5 and offset
        // 0.25, 1 becomes 0.75; the default place leaves it unchanged.
        vertex.lightmap[0] = vertex.lightmap[0] * place.scale.s + place.offset.s;
        vertex.lightmap[1] = vertex.lightmap[1] * place.scale.t + place.offset.t;
        Bytes_Store(vertex.color, R_ShiftLightingColor(std::bit_cast<rgba_t>(vertex.color)));
    }
    return vertexes;
}

// Those that lie within the first `vertexCount` vertexes.
std::vector<triangle_t> ReadTriangles(const mapFile_t& map, const mapSurface_t& stored, uint32_t vertexCount) {
    std::vector<triangle_t> triangles;
    // One or two indexes left over at the end are ignored, so 8 indexes give two triangles.
    for (int i = 0; i + 2 < stored.indexes.count; i += 3) {
        const auto index = [&](int corner) {
            // A negative index turns into a huge unsigned one, so the single comparison below
            // rejects it as well.
            return static_cast<uint32_t>(map.indexes[stored.indexes.first + i + corner]);
        };
        const triangle_t triangle = {index(0), index(1), index(2)};
        if (std::ranges::max(triangle) < vertexCount) triangles.push_back(triangle);
    }
    return triangles;
}

void StoreVertexes(meshSurface_t& surface, surfaceKind_t kind, std::span<const worldVertex_t> vertexes) {
    surface.kind = kind;
    surface.vertexes = R_HunkCopy(vertexes);
    // Without vertexes the bounds stay in this cleared state.
    surface.bounds = Bounds_Clear();
    for (const worldVertex_t& vertex : vertexes) Bounds_AddPoint(vertex.position, surface.bounds);
}

void StoreTriangles(triangleSurface_t& surface, std::span<const triangle_t> triangles) {
    surface.indexes = R_HunkCopy(RecordView<uint32_t>{Bytes_OfArray(triangles)});
}

// Triangles that follow each other then share vertexes.
void R_SortFaceTriangles(std::span<triangle_t> triangles) {
    // The key is the sum of the three indexes: (0, 1, 2) has 3 and goes before (4, 5, 6) with 15.
    // Equal sums keep their order.
    std::ranges::stable_sort(triangles, {}, [](const triangle_t& t) { return t[0] + t[1] + t[2]; });
}

// Some compilers leave the normal of a bent face at zero. Dynamic lights need one.
void SetFaceNormals(std::span<worldVertex_t> points, std::span<const triangle_t> triangles, vector3_t normal,
                    const shaderRecord_t& shader) {
    const bool isMissing =
        std::max({std::abs(normal.x), std::abs(normal.y), std::abs(normal.z)}) < MIN_NORMAL_COMPONENT;
    // Computing is worth it only for a shader that has a stage for lights; other faces keep the
    // stored normal, even a zero one.
    const bool computes = isMissing && !shader.stages.empty() && shader.lightStage != NO_LIGHT_STAGE;
    // Computed normals start at zero because the loop below adds to them.
    for (worldVertex_t& point : points) point.normal = computes ? vector3_t{} : normal;
    if (!computes) return;

    for (const triangle_t& triangle : triangles) {
        const vector3_t origin = points[triangle[0]].position;
        // The product's length grows with the triangle's area, so large triangles weigh more in
        // the shared corners. Corners (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0, -1), so
        // triangles face the side from which they run clockwise.
        const vector3_t area = Vec3_Cross(points[triangle[2]].position - origin, points[triangle[1]].position - origin);
        for (const uint32_t corner : triangle) points[corner].normal += area;
    }
    for (worldVertex_t& point : points) Vec3_Normalize(point.normal);
}

void LoadFace(const loader_t& loader, const mapSurface_t& stored, worldSurface_t& surface) {
    if (stored.vertexes.count > MAX_FACE_POINTS) {
        ri.Printf(PRINTLEVEL_WARNING, "WARNING: MAX_FACE_POINTS exceeded: %i\n", stored.vertexes.count);
        surface.shader = builtinShaders.missing;
    }

    // A face with 70 points keeps the first 64, and ReadTriangles then drops the triangles that
    // use points 64 to 69.
    const int count = std::min(stored.vertexes.count, MAX_FACE_POINTS);
    std::vector points = ReadVertexes(loader, stored, count);
    std::vector triangles = ReadTriangles(loader.map, stored, count);
    const vector3_t normal = stored.vectors[2];
    R_SortFaceTriangles(triangles);
    SetFaceNormals(points, triangles, normal, *surface.shader);

    auto& face = R_HunkNew<faceSurface_t>();
    StoreVertexes(face, SK_FACE, points);
    StoreTriangles(face, triangles);
    // The plane uses the stored normal even when SetFaceNormals has computed others for the
    // points. A face without points gets distance 0.
    face.plane = Map_MakePlane({normal, points.empty() ? 0 : Vec3_Dot(normal, points[0].position)});
    surface.payload = &face;
}

void LoadTriangles(const loader_t& loader, const mapSurface_t& stored, worldSurface_t& surface) {
    auto& soup = R_HunkNew<triangleSurface_t>();
    StoreVertexes(soup, SK_TRIANGLES, ReadVertexes(loader, stored, stored.vertexes.count));
    StoreTriangles(soup, ReadTriangles(loader.map, stored, stored.vertexes.count));
    surface.payload = &soup;
}

void R_LoadPatchSurface(loader_t& loader, const mapSurface_t& stored, worldSurface_t& surface) {
    // Stays in place for a patch that is not drawn; for the others it holds until R_LoadSurfaces
    // stores the grid.
    surface.payload = &skippedSurface;
    if (loader.map.shaders[stored.shader].surfaceFlags & SURF_NODRAW) return;

    const int width = stored.patchWidth;
    const int height = stored.patchHeight;
    // This check comes before the tessellation, whose spans need three rows and three columns and
    // which never refines past GRID_MAX_SIDE.
    if (std::min(width, height) < MIN_PATCH_SIDE || std::max(width, height) > GRID_MAX_SIDE)
        Refuse(loader.mapName, "a bad patch size");

    patchMesh_t mesh =
        R_TessellatePatch(width, height, ReadVertexes(loader, stored, width * height), r_subdivisions->floatValue);
    // The two stored vectors are opposite ends of the extent used for detail. Ends at (0, 0, 0)
    // and (100, 0, 0) give the origin (50, 0, 0) and a radius of 50.
    mesh.lodOrigin = (stored.vectors[0] + stored.vectors[1]) * 0.5f;
    mesh.lodRadius = Vec3_Distance(stored.vectors[0], mesh.lodOrigin);
    loader.patches.push_back(std::move(mesh));
    loader.patchOwners.push_back(&surface);
}

gridSurface_t& StoreGrid(patchMesh_t& mesh) {
    // Normals wait until now because stitching can still change the mesh.
    R_ComputeGridNormals(mesh);

    auto& grid = R_HunkNew<gridSurface_t>();
    StoreVertexes(grid, SK_GRID, mesh.vertexes);
    grid.width = mesh.Width();
    grid.height = mesh.Height();
    // Needs the bounds that StoreVertexes has just set. The radius is half their diagonal.
    grid.localOrigin = (grid.bounds.mins + grid.bounds.maxs) * 0.5f;
    grid.meshRadius = Vec3_Distance(grid.bounds.mins, grid.localOrigin);
    grid.lodOrigin = mesh.lodOrigin;
    grid.lodRadius = mesh.lodRadius;
    grid.widthLodError = R_HunkCopy(mesh.columnErrors);
    grid.heightLodError = R_HunkCopy(mesh.rowErrors);
    return grid;
}

void LoadSurface(loader_t& loader, const mapSurface_t& stored, worldSurface_t& surface) {
    // Checked before use because the shifted number is an index into the world's fogs, where 0
    // means none.
    if (stored.fog < NO_MAP_FOG || stored.fog >= std::ssize(loader.map.fogs))
        Refuse(loader.mapName, "a surface with a bad fog");
    surface.fogVolume = stored.fog + 1;

    const lightmapPlace_t place = R_PlaceLightmap(loader.layout, stored.lightmap);
    const bool isLightmapped = stored.kind == MAPSURF_PLANAR || stored.kind == MAPSURF_PATCH;
    // Only planar surfaces and patches use the lightmap's image; the other kinds are lit by their
    // vertexes.
    surface.shader = ShaderForShaderNum(loader, stored.shader, isLightmapped ? place.image : LMINDEX_VERTEX);
    if (stored.kind != MAPSURF_FLARE) surface.shader->lightmapOffset = place.offset;

    switch (stored.kind) {
    case MAPSURF_PLANAR: return LoadFace(loader, stored, surface);
    case MAPSURF_PATCH: return R_LoadPatchSurface(loader, stored, surface);
    case MAPSURF_TRIANGLES: return LoadTriangles(loader, stored, surface);
    case MAPSURF_FLARE:
        surface.payload =
            &(R_HunkNew<flareSurface_t>() = {{SK_FLARE}, stored.origin, stored.vectors[2], stored.vectors[0]});
        return;
    }
}

}  // namespace

shaderRecord_t* R_FindMapShader(std::span<const char> field, int lightmapIndex, const char* mapName) {
    // The name is passed on as a C string, so a field filled to its last byte would be read past
    // its end.
    if (Str_FromField(field).size() == field.size()) Refuse(mapName, "a shader name without an end");
    return R_FindOrLoadShaderSafe(field.data(), lightmapIndex, true);
}

std::span<worldSurface_t> R_LoadSurfaces(const mapFile_t& map, const char* mapName, const lightmapLayout_t& layout) {
    const std::span surfaces = R_HunkArray<worldSurface_t>(map.surfaces.size());
    loader_t loader = {map, mapName, layout};
    std::array<int, MAPSURF_FLARE + 1> counts = {};
    for (size_t i = 0; i < surfaces.size(); ++i) {
        const mapSurface_t stored = map.surfaces[i];
        LoadSurface(loader, stored, surfaces[i]);
        ++counts[stored.kind];
    }

    // The stitching itself happens in this argument, so the call is more than a message. It must
    // run before the errors are shared and the grids stored.
    ri.Printf(PRINTLEVEL_ALL, "stitched %d LoD cracks\n", R_StitchGridCracks(loader.patches));
    R_ShareGridEdgeLodErrors(loader.patches);
    for (size_t i = 0; i < loader.patches.size(); ++i) loader.patchOwners[i]->payload = &StoreGrid(loader.patches[i]);

    // The mesh count includes patches that are not drawn.
    ri.Printf(PRINTLEVEL_ALL, "...loaded %d faces, %i meshes, %i trisurfs, %i flares\n", counts[MAPSURF_PLANAR],
              counts[MAPSURF_PATCH], counts[MAPSURF_TRIANGLES], counts[MAPSURF_FLARE]);
    return surfaces;
}
