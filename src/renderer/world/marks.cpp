/*
 * Projects a polygon along a direction onto the world and returns the pieces of surface it covers.
 * RE_ProjectMark builds a prism from the polygon, walks the tree with the prism's box to gather
 * candidate surfaces, and clips their triangles against the prism's planes. A mark_t carries the
 * prism, the candidates and the output counts through these steps. Points and fragments go into
 * the caller's spans, and whatever does not fit is left out without an error.
 */
#include <algorithm>
#include <array>
#include <utility>

#include "abi/surface.h"
#include "base/geometry.h"
#include "base/scalar.h"
#include "renderer/scene/front_end.h"
#include "renderer/shaders/shader.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/world/world.h"

namespace {

constexpr size_t MAX_EDGE_PLANES = 64;
constexpr size_t MAX_MARK_SURFACES = 64;
// A clip keeps each point and adds at most one crossing after it, so 61 points become at most 122,
// the capacity of polygon_t.
constexpr size_t MAX_CLIPPED_POINTS = 61;
constexpr float ON_PLANE_DISTANCE = 0.5f;

// How far a mark reaches along its projection: back from its polygon, on from it, and back when looking for surfaces.
constexpr float REACH_BEFORE = 32;
constexpr float REACH_BEYOND = 20;
constexpr float SEARCH_BEFORE = 20;

// A triangle's normal must point against the projection by at least this much. A grid's cell has two.
constexpr float FACE_FACING = -0.5f;
constexpr std::array GRID_FACING = {-0.1f, -0.05f};

// Add does not check for room, so callers must keep within CAPACITY. Items is a view that holds
// only while the list lives unchanged.
template <class T, size_t CAPACITY>
struct shortList_t {
    std::array<T, CAPACITY> items;
    size_t count = 0;

    bool IsFull() const { return count == CAPACITY; }
    void Add(const T& item) { items[count++] = item; }
    std::span<const T> Items() const { return std::span{items}.first(count); }
};

// Clipping adds a point for each edge at the worst.
using polygon_t = shortList_t<vector3_t, 2 * MAX_CLIPPED_POINTS>;

struct mark_t {
    vector3_t direction;
    bounds_t bounds;
    shortList_t<plane_t, MAX_EDGE_PLANES + 2> planes;  // facing into the prism
    shortList_t<const surface_t*, MAX_MARK_SURFACES> surfaces;

    std::span<vector3_t> points;
    std::span<markFragment_t> fragments;
    size_t usedPoints = 0;
    size_t usedFragments = 0;
};

// The length of the projection matters only for the search box; the depth of the prism comes from
// the fixed reaches.
void MakePrism(mark_t& mark, std::span<const vector3_t> polygon, vector3_t projection) {
    mark.direction = Vec3_Normalized(projection);
    mark.bounds = Bounds_Clear();
    for (const vector3_t point : polygon)
        for (const vector3_t offset : {vector3_t{}, projection, mark.direction * -SEARCH_BEFORE})
            Bounds_AddPoint(point + offset, mark.bounds);

    // Corners beyond the limit are left out of the side planes, and the last edge then closes back
    // to the first corner.
    const size_t edges = std::min(polygon.size(), MAX_EDGE_PLANES);
    for (size_t i = 0; i < edges; ++i) {
        // The normal points inward only if the corners run clockwise as seen along the projection.
        // Projecting down -z, an edge from (0, 0, 0) to (1, 0, 0) gets (0, -1, 0), so the inside
        // must lie at negative y.
        const vector3_t normal = Vec3_Normalized(Vec3_Cross(polygon[i] - polygon[(i + 1) % edges], projection));
        mark.planes.Add({normal, Vec3_Dot(normal, polygon[i])});
    }

    // Two planes cap the prism. For a polygon at z = 10 projected down -z, start is -10, and the
    // caps keep z from -10 to 42.
    const float start = Vec3_Dot(mark.direction, polygon[0]);
    mark.planes.Add({mark.direction, start - REACH_BEFORE});
    mark.planes.Add({-mark.direction, -start - REACH_BEYOND});
}

bool TakesMark(const mark_t& mark, const worldSurface_t& surface) {
    const shaderRecord_t& shader = *surface.shader;
    if (shader.surfaceFlags & (SURF_NOIMPACT | SURF_NOMARKS) || shader.contentFlags & CONTENTS_FOG) return false;
    if (surface.payload->kind != SK_FACE) return R_IsMesh(*surface.payload);

    const plane_t& plane = static_cast<const faceSurface_t*>(surface.payload)->plane;
    // A face is flat, so one test settles all its triangles: its normal may lean at most 60
    // degrees away from facing the projection. Grids are tested triangle by triangle in MarkGrid.
    return Plane_BoxSide(mark.bounds, plane) == BOX_CROSSES && Vec3_Dot(plane.normal, mark.direction) <= FACE_FACING;
}

void R_BoxSurfacesForMark(mark_t& mark, const worldNode_t& node) {
    if (!node.IsLeaf()) {
        // A box that crosses the plane has both bits set, so both children are visited.
        const int sides = Plane_BoxSide(mark.bounds, *node.plane);
        if (sides & BOX_IN_FRONT) R_BoxSurfacesForMark(mark, *node.children[0]);
        if (sides & BOX_BEHIND) R_BoxSurfacesForMark(mark, *node.children[1]);
        return;
    }

    for (worldSurface_t* surface : node.surfaces) {
        if (mark.surfaces.IsFull()) return;
        // A surface can be listed in several leafs. The stamp is written on the first meeting,
        // whether the surface is taken or not, so it is judged once per projection.
        const bool isNew = std::exchange(surface->viewMark, frontEnd.viewCount) != frontEnd.viewCount;
        if (isNew && TakesMark(mark, *surface)) mark.surfaces.Add(surface->payload);
    }
}

// Keeps what lies in front.
void R_ClipPolyToPlane(std::span<const vector3_t> points, const plane_t& plane, polygon_t& kept) {
    // Points within half a unit of the plane are neither front nor back. They are kept, and edges
    // that touch them get no crossing.
    const auto isFront = [&plane](vector3_t point) { return Plane_Distance(plane, point) > ON_PLANE_DISTANCE; };
    const auto isBack = [&plane](vector3_t point) { return Plane_Distance(plane, point) < -ON_PLANE_DISTANCE; };

    kept.count = 0;
    // A polygon without a point clearly in front is dropped whole, even if it lies in the plane.
    if (points.size() > MAX_CLIPPED_POINTS || std::none_of(points.begin(), points.end(), isFront)) return;

    for (size_t i = 0; i < points.size(); ++i) {
        const vector3_t point = points[i];
        const vector3_t next = points[(i + 1) % points.size()];
        if (!isBack(point)) kept.Add(point);
        if (!(isFront(point) && isBack(next)) && !(isBack(point) && isFront(next))) continue;

        // Finds the crossing by the ratio of distances: 3 in front and 1 behind gives 3 / 4 of the
        // way. The ends are on opposite sides and each more than 0.5 away, so the divisor cannot
        // be zero.
        const float distance = Plane_Distance(plane, point);
        kept.Add(point + (next - point) * (distance / (distance - Plane_Distance(plane, next))));
    }
}

void R_EmitMarkFragment(mark_t& mark, const std::array<vector3_t, 3>& triangle) {
    if (mark.usedFragments == mark.fragments.size()) return;

    // `piece` views the buffer written last, so the next clip must write to the other one.
    std::array<polygon_t, 2> buffers;
    std::span<const vector3_t> piece = triangle;
    for (size_t i = 0; i < mark.planes.count && !piece.empty(); ++i) {
        R_ClipPolyToPlane(piece, mark.planes.items[i], buffers[i % 2]);
        piece = buffers[i % 2].Items();
    }
    // A piece too large for the remaining points is skipped, but a smaller one after it may still
    // fit.
    if (piece.empty() || piece.size() > mark.points.size() - mark.usedPoints) return;

    mark.fragments[mark.usedFragments++] = {static_cast<int32_t>(mark.usedPoints), static_cast<int32_t>(piece.size())};
    std::copy(piece.begin(), piece.end(), &mark.points[mark.usedPoints]);
    mark.usedPoints += piece.size();
}

void MarkGrid(mark_t& mark, const gridSurface_t& grid) {
    const auto emitIfFacing = [&mark](vector3_t a, vector3_t b, vector3_t c, float facing) {
        // A grid is curved, so the normal comes from the corners of each triangle. The two
        // triangles of a cell have slightly different limits.
        if (Vec3_Dot(Vec3_Normalized(Vec3_Cross(a - b, c - b)), mark.direction) < facing)
            R_EmitMarkFragment(mark, {a, b, c});
    };

    for (int row = 1; row < grid.height; ++row) {
        for (int column = 1; column < grid.width; ++column) {
            const vector3_t bottomLeft = grid.At(row, column - 1).position;
            const vector3_t topRight = grid.At(row - 1, column).position;
            emitIfFacing(grid.At(row - 1, column - 1).position, bottomLeft, topRight, GRID_FACING[0]);
            emitIfFacing(topRight, bottomLeft, grid.At(row, column).position, GRID_FACING[1]);
        }
    }
}

// Nothing here tests the facing: faces passed that test in TakesMark, and other triangle meshes
// are marked whichever way they face.
void MarkTriangles(mark_t& mark, const triangleSurface_t& surface) {
    const auto corner = [&surface](size_t i) { return surface.vertexes[surface.indexes[i]].position; };
    for (size_t i = 0; i < surface.indexes.size(); i += 3)
        R_EmitMarkFragment(mark, {corner(i), corner(i + 1), corner(i + 2)});
}

}  // namespace

int RE_ProjectMark(std::span<const vector3_t> polygon, vector3_t projection, std::span<vector3_t> points,
                   std::span<markFragment_t> fragments) {
    if (!renderer.world || polygon.empty()) return 0;

    mark_t mark = {.points = points, .fragments = fragments};
    MakePrism(mark, polygon, projection);
    // A new count makes all earlier stamps stale, so each surface is new to this projection. It is
    // the front end's own counter, and it wraps instead of overflowing.
    frontEnd.viewCount = Math_WrapAdd(frontEnd.viewCount, 1);
    R_BoxSurfacesForMark(mark, renderer.world->nodes[0]);

    for (const surface_t* surface : mark.surfaces.Items()) {
        if (surface->kind == SK_GRID)
            MarkGrid(mark, *static_cast<const gridSurface_t*>(surface));
        else if (surface->kind == SK_FACE || r_marksOnTriangleMeshes->intValue)
            MarkTriangles(mark, *static_cast<const triangleSurface_t*>(surface));
    }
    return static_cast<int>(mark.usedFragments);
}
