/*
 * Turns the brush sides, patches, meshes, flares and fogs of a scene into drawn surfaces, then has
 * the result lit. MapWriter_CompileDrawn floods a tree of the world and hands MapWriter_Compile a
 * callback that appends a model's surfaces to the growing lumps. The world's faces are cut by
 * opaque brushes, dropped where they face no playable space, and cut again at fog boxes; other
 * models keep their sides uncut. Faces of both kinds are then split to lightmap size, given each
 * other's corners and written as fans. Records refer to each other by position, so lumps are
 * counted just before they grow.
 */
#include <algorithm>
#include <cmath>

#include "base/geometry.h"
#include "base/text.h"
#include "map_writer/drawing.h"

namespace {

constexpr float CUT_EPSILON = 0.02f;
// About 0.8 of a degree: closer than this, a face counts as lying along a brush side, and Cut
// shifts the plane.
constexpr float PARALLEL_COSINE = 0.9999f;
// In square units. Cut neither keeps a smaller piece nor lets a brush take one, and AddSides
// passes over smaller sides.
constexpr float MIN_AREA = 0.1f;

// A face belongs to the space that lies this far in front of it.
constexpr float FACE_LIFT = 0.25f;

constexpr size_t MAX_FACE_CORNERS = 63;  // its centre is a vertex too
// The fog record names this side of its brush, counted from 0 in the order in which Scene_Box
// lists them.
constexpr int TOP_SIDE = 5;

// A side on its way to becoming a surface. Cutting and splitting change only the winding and the
// fog, so each piece keeps the shader and the normal of its side.
struct face_t {
    sceneShader_t shader;
    vector3_t normal;
    winding_t winding;
    int32_t fog = NO_MAP_FOG;
};

// The pieces of a face in front of a brush's sides, and the one piece behind them all, which is
// empty where the brush leaves the face whole.
struct cut_t {
    std::vector<winding_t> outside;
    winding_t inside;
};

int32_t Count(const auto& records) {
    return static_cast<int32_t>(records.size());
}

// A translucent solid does not count, so faces against or within it are still drawn.
bool IsOpaque(const sceneBrush_t& brush) {
    return brush.shader.contents & CONTENTS_SOLID && !(brush.shader.contents & CONTENTS_TRANSLUCENT);
}

// Sides face outwards, so a point within is behind each of them. A point exactly on a side is not
// contained.
bool Contains(const sceneBrush_t& brush, vector3_t point) {
    return std::ranges::all_of(brush.sides,
                               [&](const sceneSide_t& side) { return Vec3_Dot(side.normal, point) < side.dist; });
}

// Walks down from node 0, to child 0 in front of a plane and to child 1 behind or on it, until the
// number stands for a leaf. A leaf without a cluster is not playable.
bool IsInPlayableSpace(const tree_t& tree, vector3_t point) {
    int32_t child = 0;
    while (!Map_IsLeaf(child)) {
        const treeNode_t& node = tree.nodes[child];
        child = node.children[Vec3_Dot(node.plane.normal, point) > node.plane.dist ? 0 : 1];
    }
    return tree.leafs[Map_LeafOfChild(child)].cluster != NO_CLUSTER;
}

// A face that the brush does not reach into stays whole.
cut_t Cut(const face_t& face, const sceneBrush_t& brush) {
    // The whole face starts as the inside, and each side slices off what lies in front of it, so
    // the outside pieces do not overlap.
    cut_t cut = {{}, face.winding};
    for (const sceneSide_t& side : brush.sides) {
        const float cosine = Vec3_Dot(side.normal, face.normal);
        // For a face in the plane of a side, the space in front of it decides. With a side at 64,
        // a face there turned the same way meets a plane at 63.75, lies in front and stays whole,
        // which also keeps a brush from cutting its own sides. One turned the opposite way meets
        // 64.25, lies behind and is covered.
        const float lift = std::abs(cosine) > PARALLEL_COSINE ? cosine * FACE_LIFT : 0;
        auto [front, back] = ClipWinding(cut.inside, side.normal, side.dist - lift, CUT_EPSILON);
        // Nothing worth taking is left behind this side, so the brush misses the face. Pieces
        // already sliced off are given up for the uncut winding, which spares the face needless
        // seams.
        if (Winding_Area(back) < MIN_AREA) return {{face.winding}};

        if (Winding_Area(front) >= MIN_AREA) cut.outside.push_back(front);
        cut.inside = back;
    }
    return cut;
}

// What lies inside is dropped, unless there is a fog to give it.
void CutAll(std::vector<face_t>& faces, const sceneBrush_t& brush, std::optional<int32_t> fog = {}) {
    std::vector<face_t> pieces;
    for (const face_t& face : faces) {
        const cut_t cut = Cut(face, brush);
        for (const winding_t& winding : cut.outside) pieces.push_back({face.shader, face.normal, winding, face.fog});
        // Pieces outside keep the fog they had, so where two boxes overlap, the one cut later
        // decides.
        if (fog && !cut.inside.empty()) pieces.push_back({face.shader, face.normal, cut.inside, *fog});
    }
    faces = std::move(pieces);
}

// Cuts off the first `limit` units along an axis and appends the remainder, which the loop reaches
// later and cuts again. With a limit of 100, a face 250 wide ends as 100, 100 and 50. The extra
// unit of leeway leaves one of 100.8 whole instead of shaving a strip off it.
void SplitLargeFaces(std::vector<face_t>& faces, float limit) {
    for (size_t i = 0; i < faces.size(); ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            // Measured afresh for each axis, as the cut before may have shrunk the face.
            const bounds_t bounds = Winding_Bounds(faces[i].winding);
            if (bounds.maxs[axis] - bounds.mins[axis] <= limit + 1) continue;

            // A copy, since push_back may move the faces and leave a reference dangling.
            face_t rest = faces[i];
            const auto halves = ClipWinding(rest.winding, AXIS_IDENTITY[axis], bounds.mins[axis] + limit, CUT_EPSILON);
            faces[i].winding = halves.back;
            rest.winding = halves.front;
            faces.push_back(rest);
        }
    }
}

// Where a corner lies within another face's edge, rounding would let the background shine through between them.
void ShareCorners(std::vector<face_t>& faces) {
    // Gathered before any face changes. The corners added below all come from this list, so one
    // pass is enough.
    std::vector<vector3_t> corners;
    for (const face_t& face : faces) corners.insert(corners.end(), face.winding.begin(), face.winding.end());

    for (face_t& face : faces) {
        winding_t shared;
        for (size_t i = 0; i < face.winding.size(); ++i) {
            const vector3_t start = face.winding[i];
            vector3_t direction = face.winding[(i + 1) % face.winding.size()] - start;
            const float length = Vec3_Normalize(direction);

            // Keyed by distance in steps of FACE_LIFT, which sorts the corners along the edge and
            // admits one for each step: the same corner from three faces, or two corners at 10 and
            // 10.1, share key 40. The start holds key 0, and the edge's end is left for the next
            // edge to add.
            std::map<float, vector3_t> onEdge = {{0.0f, start}};
            for (const vector3_t corner : corners) {
                const float along = Vec3_Dot(corner - start, direction);
                if (along > FACE_LIFT && along < length - FACE_LIFT &&
                    Vec3_Distance(start + direction * along, corner) < CUT_EPSILON)
                    onEdge.insert({std::round(along / FACE_LIFT), corner});
            }
            for (const auto& entry : onEdge) shared.push_back(entry.second);
        }
        // A face that would get too many corners keeps the ones it had.
        if (shared.size() <= MAX_FACE_CORNERS) face.winding = shared;
    }
}

// Windings run parallel to the brush's sides, so the index of one finds the other.
void AddSides(std::vector<face_t>& faces, const sceneModel_t& model) {
    for (const sceneBrush_t& brush : model.brushes) {
        const std::vector<winding_t> windings = Scene_SideWindings(brush);
        for (size_t i = 0; i < windings.size(); ++i) {
            const sceneSide_t& side = brush.sides[i];
            if (!(side.shader.surfaceFlags & SURF_NODRAW) && Winding_Area(windings[i]) >= MIN_AREA)
                faces.push_back({side.shader, side.normal, windings[i]});
        }
    }
}

// Decor brushes give faces but cut none: only the world's opaque brushes do, and they cut the
// decor's faces too.
std::vector<face_t> WorldFaces(const sceneModel_t& world, const sceneLook_t& look, const tree_t& tree) {
    std::vector<face_t> faces;
    AddSides(faces, world);
    AddSides(faces, look.decor);
    for (const sceneBrush_t& brush : world.brushes)
        if (IsOpaque(brush)) CutAll(faces, brush);
    // One point stands for the whole face here, so buried parts must be gone first. With them, the
    // centre of a half covered face could lie in a wall, and the visible half would vanish.
    std::erase_if(faces, [&tree](const face_t& face) {
        return !IsInPlayableSpace(tree, Winding_Center(face.winding) + face.normal * FACE_LIFT);
    });

    // Faces get the fog's index in look.fogs, so the fogs must be stored in that same order.
    for (int32_t fog = 0; fog < Count(look.fogs); ++fog) CutAll(faces, Scene_Box(look.fogs[fog].bounds), fog);
    return faces;
}

// Textures are projected along the nearest axis, upright on walls.
worldVertex_t FaceVertex(vector3_t position, vector3_t normal, float textureSize) {
    // Coordinates come from the position in the world, so the texture runs on unbroken across a
    // face that was split. On a wall facing y, with a texture size of 128, the point (64, 0, 128)
    // gets s 0.5 and t -1.
    const int axis = Face_MainAxis(normal);
    const float s = axis == PLANETYPE_X ? position.y : position.x;
    const float t = axis == PLANETYPE_Z ? position.y : position.z;
    return {.position = position, .st = {s / textureSize, -t / textureSize}, .normal = normal};
}

// A fan round its centre has no triangle without an area, however many corners lie on one edge.
void AddFace(mapLumps_t& lumps, const face_t& face, const sceneLook_t& look) {
    // Indexes count from the surface's first vertex, and the centre comes last: four corners give
    // five vertexes and the triangles 4 0 1, 4 1 2, 4 2 3 and 4 3 0.
    const int32_t corners = Count(face.winding);
    // Pushed before its vertexes and indexes, as the counts now are where those will start. The
    // light pass reads the normal back from the third vector.
    lumps.surfaces.push_back({.shader = MapWriter_Shader(lumps, face.shader),
                              .fog = face.fog,
                              .kind = MAPSURF_PLANAR,
                              .vertexes = {Count(lumps.vertexes), corners + 1},
                              .indexes = {Count(lumps.indexes), 3 * corners},
                              .lightmap = NO_MAP_LIGHTMAP,
                              .vectors = {{}, {}, face.normal}});

    const float textureSize = look.Material(face.shader.name).textureSize;
    for (const vector3_t corner : face.winding) lumps.vertexes.push_back(FaceVertex(corner, face.normal, textureSize));
    lumps.vertexes.push_back(FaceVertex(Winding_Center(face.winding), face.normal, textureSize));
    for (int32_t i = 0; i < corners; ++i) lumps.indexes.insert(lumps.indexes.end(), {corners, i, (i + 1) % corners});
}

// Gives the first fog that the bounds reach into. They are shrunk so that merely touching a fog's
// box does not count.
int32_t FogAt(const sceneLook_t& look, const bounds_t& bounds) {
    for (int32_t fog = 0; fog < Count(look.fogs); ++fog)
        if (Bounds_Intersect(look.fogs[fog].bounds, Bounds_Widened(bounds, -FACE_LIFT))) return fog;
    return NO_MAP_FOG;
}

// The model's patches are the last surfaces.
void DressPatches(mapLumps_t& lumps, const std::vector<scenePatch_t>& patches, const sceneLook_t& look) {
    // Counting back from the end works only if nothing has appended a surface since the patches
    // were added.
    auto surface = lumps.surfaces.end() - Count(patches);
    for (const scenePatch_t& patch : patches) {
        const std::array size = Patch_Size(patch);
        const float textureSize = look.Material(patch.shader.name).textureSize;
        for (int i = 0; i < Count(patch.points); ++i) {
            const std::array place = Patch_ControlParameters(patch, i);
            // Texture coordinates count repeats: a place of 0.5 on a size of 256, with a texture
            // size of 128, gives 1.
            for (int axis = 0; axis < 2; ++axis)
                lumps.vertexes[surface->vertexes.first + i].st[axis] = place[axis] * size[axis] / textureSize;
        }
        surface++->fog = FogAt(look, Winding_Bounds(patch.points));
    }
}

void AddMesh(mapLumps_t& lumps, const sceneMesh_t& mesh, const sceneLook_t& look) {
    bounds_t bounds = Bounds_Clear();
    for (const worldVertex_t& vertex : mesh.vertexes) Bounds_AddPoint(vertex.position, bounds);

    lumps.surfaces.push_back({.shader = MapWriter_Shader(lumps, mesh.shader),
                              .fog = FogAt(look, bounds),
                              .kind = MAPSURF_TRIANGLES,
                              .vertexes = {Count(lumps.vertexes), Count(mesh.vertexes)},
                              .indexes = {Count(lumps.indexes), Count(mesh.indexes)},
                              .lightmap = NO_MAP_LIGHTMAP});
    lumps.vertexes.insert(lumps.vertexes.end(), mesh.vertexes.begin(), mesh.vertexes.end());
    lumps.indexes.insert(lumps.indexes.end(), mesh.indexes.begin(), mesh.indexes.end());
}

void AddDecor(mapLumps_t& lumps, const sceneLook_t& look) {
    for (scenePatch_t patch : look.decor.patches) {
        // Changes a copy, not the look itself. Clearing the solid bit keeps the patch from being
        // an obstacle; the translucent bit stays, as the light pass reads it to let rays through.
        patch.shader.contents &= CONTENTS_TRANSLUCENT;
        MapWriter_AddPatch(lumps, patch);
    }
    DressPatches(lumps, look.decor.patches, look);

    for (const sceneMesh_t& mesh : look.meshes) AddMesh(lumps, mesh, look);
    for (const sceneFlare_t& flare : look.flares) {
        // A flare has no vertexes or indexes, only its origin and, in the first vector, its
        // colour.
        lumps.surfaces.push_back({.shader = MapWriter_Shader(lumps, flare.shader),
                                  .fog = FogAt(look, {flare.origin, flare.origin}),
                                  .kind = MAPSURF_FLARE,
                                  .lightmap = NO_MAP_LIGHTMAP,
                                  .origin = flare.origin,
                                  .vectors = {flare.color}});
    }
}

// Its brush belongs to no leaf and no model.
void AddFog(mapLumps_t& lumps, const sceneFog_t& fog) {
    // The fog names the brush, the brush its sides and each side its plane by the count before
    // that record is pushed, so the pushes must keep this order.
    lumps.fogs.push_back({"", Count(lumps.brushes), TOP_SIDE});
    Y_strncpyz(lumps.fogs.back().shader, fog.shader);

    const int32_t shader = MapWriter_Shader(lumps, {fog.shader, CONTENTS_FOG, SURF_NONSOLID});
    lumps.brushes.push_back({{Count(lumps.brushSides), BRUSH_AXIAL_SIDES}, shader});
    for (const sceneSide_t& side : Scene_Box(fog.bounds).sides) {
        lumps.brushSides.push_back({Count(lumps.planes), shader});
        lumps.planes.push_back({side.normal, side.dist});
    }
}

tree_t FloodedTree(const mapScene_t& scene) {
    std::vector<vector3_t> origins;
    for (const mapEntity_t& entity : scene.entities)
        if (entity.origin) origins.push_back(*entity.origin);

    tree_t tree = Tree_Build(scene.world);
    Tree_Flood(tree, origins);
    return tree;
}

}  // namespace

// The largest component decides, whatever its sign. On a tie the lower axis wins: (0.7, 0.7, 0)
// gives 0.
int Face_MainAxis(vector3_t normal) {
    const std::array sizes = {std::abs(normal.x), std::abs(normal.y), std::abs(normal.z)};
    return static_cast<int>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
}

mapLumps_t MapWriter_CompileDrawn(const mapScene_t& scene, const sceneLook_t& look) {
    const tree_t tree = FloodedTree(scene);

    mapLumps_t lumps = MapWriter_Compile(scene, [&](const sceneModel_t& model, mapLumps_t& growing) {
        DressPatches(growing, model.patches, look);

        std::vector<face_t> faces;
        // The world is known by its address, so the callback relies on being handed the scene's
        // own model and not a copy.
        if (&model == &scene.world) {
            faces = WorldFaces(model, look, tree);
            AddDecor(growing, look);
        } else {
            AddSides(faces, model);
        }
        // Splitting makes new corners, so it has to come before they are shared.
        SplitLargeFaces(faces, MAX_FACE_LUXELS * look.lighting.luxelSize);
        ShareCorners(faces);
        for (const face_t& face : faces) AddFace(growing, face, look);
    });
    for (const sceneFog_t& fog : look.fogs) AddFog(lumps, fog);

    MapWriter_Light(lumps, scene, look, [&](vector3_t point) {
        // The tree is built from the world alone, so decor brushes need this test of their own.
        const auto hides = [point](const sceneBrush_t& brush) { return IsOpaque(brush) && Contains(brush, point); };
        return IsInPlayableSpace(tree, point) && std::ranges::none_of(look.decor.brushes, hides);
    });
    return lumps;
}
