/*
 * Turns a patch's control points into a grid of points that lie close enough together for flat
 * pieces to stand for the curve. The points are held column by column, so one routine refines the
 * columns, the grid is turned, and the same routine refines what were the rows. Refining first
 * notes whether the two ends meet, then halves the arcs, then drops neighbouring columns that
 * coincide. The result stays turned.
 */
#include "collision/patch_grid.h"

#include <algorithm>
#include <cmath>

#include "base/error.h"

namespace {

constexpr float POINT_EPSILON = 0.1f;
constexpr float SUBDIVIDE_DISTANCE = 16;

using column_t = std::vector<vector3_t>;

bool Coincide(const column_t& a, const column_t& b) {
    return std::ranges::equal(a, b, [](vector3_t p, vector3_t q) {
        const vector3_t gap = p - q;
        return !(std::abs(gap.x) > POINT_EPSILON || std::abs(gap.y) > POINT_EPSILON || std::abs(gap.z) > POINT_EPSILON);
    });
}

vector3_t Midpoint(vector3_t a, vector3_t b) {
    return (a + b) * 0.5f;
}

column_t Midpoints(const column_t& a, const column_t& b) {
    column_t middle(a.size());
    std::ranges::transform(a, b, middle.begin(), Midpoint);
    return middle;
}

bool BendsTooFar(const column_t& from, const column_t& control, const column_t& to) {
    for (size_t row = 0; row < from.size(); ++row) {
        const vector3_t onCurve = Midpoint(Midpoint(from[row], control[row]), Midpoint(control[row], to[row]));
        // The middle of the curve lies half as far from the middle of the chord as the control
        // point does, so a control point 32 units off gives 16, and the arc is halved.
        if (Vec3_LengthSquared(onCurve - Midpoint(from[row], to[row])) >= SUBDIVIDE_DISTANCE * SUBDIVIDE_DISTANCE)
            return true;
    }
    return false;
}

// Halves each arc until it is flat enough to do without its control column.
void SubdivideColumns(std::vector<column_t>& columns) {
    for (size_t i = 0; i + 2 < columns.size();) {
        const auto control = columns.begin() + static_cast<ptrdiff_t>(i) + 1;
        if (!BendsTooFar(columns[i], *control, columns[i + 2])) {
            // After this `i` moves to the end of the arc, which is the start of the next.
            columns.erase(control);
            ++i;
            continue;
        }

        if (columns.size() + 2 > MAX_GRID_SIZE)
            Com_Error(ERROR_DROP, "CM_GeneratePatchFacets: subdivided grid is > MAX_GRID_SIZE");
        const column_t first = Midpoints(columns[i], *control);
        const column_t second = Midpoints(*control, columns[i + 2]);
        *control = second;
        // An arc of three columns becomes two arcs over five, with their shared end in the middle.
        // `i` stays, so the first half is tested next.
        columns.insert(control, {first, Midpoints(first, second)});
    }
}

void RefineColumns(patchGrid_t& grid) {
    auto& columns = grid.points;
    grid.wrapWidth = Coincide(columns.front(), columns.back());
    SubdivideColumns(columns);
    columns.erase(std::unique(columns.begin(), columns.end(), Coincide), columns.end());
}

patchGrid_t Transposed(const patchGrid_t& grid) {
    patchGrid_t turned = {std::vector<column_t>(grid.Height()), grid.wrapHeight, grid.wrapWidth};
    for (const column_t& column : grid.points)
        for (size_t row = 0; row < column.size(); ++row) turned.points[row].push_back(column[row]);
    return turned;
}

}  // namespace

patchGrid_t CM_BuildPatchGrid(int width, int height, std::span<const vector3_t> controlPoints) {
    patchGrid_t grid = {std::vector<column_t>(width)};
    for (int i = 0; i < width * height; ++i) grid.points[i % width].push_back(controlPoints[i]);

    RefineColumns(grid);
    grid = Transposed(grid);
    RefineColumns(grid);
    return grid;
}
