// Cuts a patch's grid into facets: one for a flat square, else one for each of its two triangles.
#include <algorithm>
#include <initializer_list>

#include "base/error.h"
#include "base/geometry.h"
#include "base/print.h"
#include "collision/facet_planes.h"
#include "collision/patch_grid.h"
#include "common/hunk.h"

namespace {

constexpr float EDGE_PLANE_HEIGHT = 4;
constexpr float PATCH_MARGIN = 1;

// Clockwise, as FacetPlane_FromTriangle wants its points, and in the order of square_t::corners.
enum corner_t { TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT };

// The diagonal runs from the top left. The upper triangle has the top and the right edge.
enum triangle_t { UPPER, LOWER };

struct square_t {
    std::array<vector3_t, 4> corners;
    std::array<int, 2> planes;  // of its triangles
};

// An edge of a triangle. Its plane stands upright on `base` and goes through both corners.
struct edge_t {
    triangle_t triangle;
    corner_t from;
    corner_t to;
    corner_t base;
};

constexpr edge_t TOP_EDGE = {UPPER, TOP_LEFT, TOP_RIGHT, TOP_LEFT};
constexpr edge_t RIGHT_EDGE = {UPPER, TOP_RIGHT, BOTTOM_RIGHT, TOP_RIGHT};
constexpr edge_t BOTTOM_EDGE = {LOWER, BOTTOM_RIGHT, BOTTOM_LEFT, BOTTOM_LEFT};
constexpr edge_t LEFT_EDGE = {LOWER, BOTTOM_LEFT, TOP_LEFT, TOP_LEFT};
constexpr edge_t UPPER_DIAGONAL = {UPPER, BOTTOM_RIGHT, TOP_LEFT, BOTTOM_RIGHT};
constexpr edge_t LOWER_DIAGONAL = {LOWER, TOP_LEFT, BOTTOM_RIGHT, TOP_LEFT};

struct facetBuilder_t {
    const patchGrid_t& grid;
    std::vector<square_t> squares;  // column by column
    facetPlanes_t planes;
    std::vector<patchFacet_t> facets;

    int Columns() const { return grid.Width() - 1; }
    int Rows() const { return grid.Height() - 1; }
};

// All squares are made before the first facet, as a border may take its plane from a neighbouring
// square. A triangle whose corners lie on a line gets NO_FACET_PLANE; the two of a flat square
// share one number.
void MakeSquares(facetBuilder_t& builder) {
    const auto& p = builder.grid.points;
    for (int i = 0; i < builder.Columns(); ++i) {
        for (int j = 0; j < builder.Rows(); ++j) {
            const std::array corners = {p[i][j], p[i + 1][j], p[i + 1][j + 1], p[i][j + 1]};
            const auto planeOf = [&](corner_t a, corner_t b, corner_t c) {
                return FacetPlane_FromTriangle(builder.planes, corners[a], corners[b], corners[c]);
            };
            const int upper = planeOf(TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT);
            const int lower = planeOf(BOTTOM_RIGHT, BOTTOM_LEFT, TOP_LEFT);
            builder.squares.push_back({corners, {upper, lower}});
        }
    }
}

int EdgePlane(facetBuilder_t& builder, const square_t& square, const edge_t& edge) {
    int surface = square.planes[edge.triangle];
    // A collapsed triangle has no normal, so that of the other one in the square is used; `!`
    // turns UPPER into LOWER and back.
    if (surface == NO_FACET_PLANE) surface = square.planes[!edge.triangle];
    if (surface == NO_FACET_PLANE) {
        Com_Printf("WARNING: CM_GridPlane unresolvable\n");
        return NO_FACET_PLANE;
    }

    // The third point lies 4 units off the surface. With the normal (0, 0, 1) and an edge from (0,
    // 0, 0) to (8, 0, 0) it is (0, 0, 4), and the plane is y = 0.
    const vector3_t above = Vec3_MA(square.corners[edge.base], EDGE_PLANE_HEIGHT, builder.planes[surface].normal);
    return FacetPlane_FromTriangle(builder.planes, square.corners[edge.from], square.corners[edge.to], above);
}

// The surface of the triangle across the edge, in the square at (i, j), makes a border without a seam. Where there is
// none, or it lies in the same plane, the border stands upright.
int BorderPlane(facetBuilder_t& builder, const square_t& square, const edge_t& edge, int i, int j) {
    // A patch that is closed in this direction has its neighbour at the other end: with 8 columns,
    // -1 becomes 7 and 8 becomes 0. Without wrapping, such numbers fall outside the grid and
    // `exists` is false.
    if (builder.grid.wrapWidth) i = (i + builder.Columns()) % builder.Columns();
    if (builder.grid.wrapHeight) j = (j + builder.Rows()) % builder.Rows();

    const bool exists = i >= 0 && i < builder.Columns() && j >= 0 && j < builder.Rows();
    const int across = exists ? builder.squares[i * builder.Rows() + j].planes[!edge.triangle] : NO_FACET_PLANE;
    if (across != NO_FACET_PLANE && across != square.planes[edge.triangle]) return across;
    return EdgePlane(builder, square, edge);
}

// Finds on which side of the plane the facet's corners lie. Distances of 0, 0 and 8 give an inward
// border, and 0, 0 and -8 one that is not.
facetBorder_t CM_SetBorderInward(const facetPlanes_t& planes, int plane, const square_t& square,
                                 std::initializer_list<corner_t> corners) {
    if (plane == NO_FACET_PLANE) return {NO_FACET_PLANE};

    bool inFront = false;
    bool behind = false;
    for (const corner_t corner : corners) {
        const float distance = Plane_Distance(planes[plane], square.corners[corner]);
        inFront |= distance > FACET_POINT_EPSILON;
        behind |= distance < -FACET_POINT_EPSILON;
    }
    // Each corner is within 0.1 of the plane, so it cannot bound the facet.
    if (!inFront && !behind) return {NO_FACET_PLANE};

    // Corners on both sides are reported but not refused: `behind` is set, so the border counts as
    // not inward.
    if (inFront && behind) {
        Com_DevPrintf("WARNING: CM_SetBorderInward: mixed plane sides\n");
        CM_NoteDebugBlock(square.corners);
    }
    return {static_cast<int16_t>(plane), !behind};
}

void AddFacet(facetBuilder_t& builder, const square_t& square, int surface, std::initializer_list<int> borders,
              std::initializer_list<corner_t> corners) {
    if (builder.facets.size() == MAX_FACETS) Com_Error(ERROR_DROP, "MAX_FACETS");

    // numEdges is set at once; numBorders starts at zero, and the loop counts it up as it fills
    // the borders.
    patchFacet_t facet = {surface, static_cast<int>(borders.size())};
    for (const int plane : borders)
        facet.borders[facet.numBorders++] = CM_SetBorderInward(builder.planes, plane, square, corners);
    // A facet that fails is left out without a message. The bevels come after the test, as
    // CM_AddFacetBevels wants a valid facet.
    if (!CM_ValidateFacet(builder.planes, facet)) return;

    CM_AddFacetBevels(builder.planes, facet);
    builder.facets.push_back(facet);
}

// Planes are shared when they nearly agree, so the order in which they are asked for shapes the patch.
void AddFacetsOfSquare(facetBuilder_t& builder, int i, int j) {
    const square_t& square = builder.squares[i * builder.Rows() + j];
    const int top = BorderPlane(builder, square, TOP_EDGE, i, j - 1);
    const int bottom = BorderPlane(builder, square, BOTTOM_EDGE, i, j + 1);
    const int left = BorderPlane(builder, square, LEFT_EDGE, i - 1, j);
    const int right = BorderPlane(builder, square, RIGHT_EDGE, i + 1, j);

    const auto [upper, lower] = square.planes;
    // Equal planes mean either a flat square, which makes one facet with four borders, or two
    // collapsed triangles, which make none.
    if (upper == lower) {
        if (upper == NO_FACET_PLANE) return;
        AddFacet(builder, square, upper, {top, right, bottom, left}, {TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT});
        return;
    }

    // Each triangle is bounded along the diagonal by the plane of the other. If that one has
    // collapsed, the border beyond it serves, `bottom` for the upper and `top` for the lower, and
    // failing that an upright plane.
    const auto diagonal = [&](int across, int beyond, const edge_t& edge) {
        if (across != NO_FACET_PLANE) return across;
        return beyond != NO_FACET_PLANE ? beyond : EdgePlane(builder, square, edge);
    };
    AddFacet(builder, square, upper, {top, right, diagonal(lower, bottom, UPPER_DIAGONAL)},
             {TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT});
    AddFacet(builder, square, lower, {bottom, left, diagonal(upper, top, LOWER_DIAGONAL)},
             {BOTTOM_RIGHT, BOTTOM_LEFT, TOP_LEFT});
}

void CheckSource(int width, int height, std::span<const vector3_t> points) {
    if (width <= 2 || height <= 2 || points.empty()) {
        Com_Error(ERROR_DROP, "CM_GeneratePatchFacets: bad parameters: (%i, %i, %p)", width, height,
                  static_cast<const void*>(points.data()));
    }
    // Each arc has three points and shares its ends with its neighbours, so a side of 3 holds one
    // arc and a side of 5 holds two.
    if (width % 2 == 0 || height % 2 == 0)
        Com_Error(ERROR_DROP, "CM_GeneratePatchFacets: even sizes are invalid for quadratic meshes");
    if (width > MAX_GRID_SIZE || height > MAX_GRID_SIZE)
        Com_Error(ERROR_DROP, "CM_GeneratePatchFacets: source is > MAX_GRID_SIZE");
}

bounds_t GridBounds(const patchGrid_t& grid) {
    bounds_t bounds = Bounds_Clear();
    for (const auto& column : grid.points)
        for (const vector3_t point : column) Bounds_AddPoint(point, bounds);
    return bounds;
}

template <class T>
std::span<const T> CopyToHunk(const std::vector<T>& records) {
    const auto copy = Hunk_AllocArray<T>(records.size(), HUNK_HIGH);
    std::ranges::copy(records, copy.begin());
    return copy;
}

}  // namespace

const patchCollision_t* CM_GeneratePatchFacets(int width, int height, std::span<const vector3_t> points) {
    CheckSource(width, height, points);
    const patchGrid_t grid = CM_BuildPatchGrid(width, height, points);

    facetBuilder_t builder = {grid};
    MakeSquares(builder);
    for (int i = 0; i < builder.Columns(); ++i)
        for (int j = 0; j < builder.Rows(); ++j) AddFacetsOfSquare(builder, i, j);

    // The planes are copied only now, since the bevels of each facet may add to them. Facets name
    // planes by number, so neither the growing vector nor the move to the hunk disturbs them.
    patchCollision_t* patch = Hunk_AllocArray<patchCollision_t>(1, HUNK_HIGH).data();
    *patch = {Bounds_Widened(GridBounds(grid), PATCH_MARGIN), CopyToHunk(builder.planes), CopyToHunk(builder.facets)};
    return patch;
}
