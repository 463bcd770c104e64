/*
 * Turns small grids of control points into patch meshes and compares the vertexes, normals and
 * edge errors with values worked out from the curves themselves. Tessellate refines the grid and
 * then computes its normals, so the tests get a finished mesh. The seam test goes on to stitch two
 * neighbours and then to share their errors, and PointsOnSeam reduces each mesh to what must agree
 * along their common edge, whichever way the grid runs.
 */
#include "renderer/world/patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace {

// Texture coordinates are the patch's own two parameters.
patchMesh_t Tessellate(int width, int height, const std::function<vector3_t(int, int)>& point, float tolerance = 4) {
    // Points go in row by row. Three columns get s = 0, 0.5 and 1; a side of one point would
    // divide by zero.
    std::vector<worldVertex_t> points;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            points.push_back({point(column, row),
                              {static_cast<float>(column) / static_cast<float>(width - 1),
                               static_cast<float>(row) / static_cast<float>(height - 1)}});
        }
    }
    patchMesh_t mesh = R_TessellatePatch(width, height, points, tolerance);
    R_ComputeGridNormals(mesh);
    return mesh;
}

vector3_t Point(int x, int y, int z) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// Where along x the mesh has points on the line y = 0, and with what error.
std::set<std::pair<float, float>> PointsOnSeam(const patchMesh_t& mesh) {
    // The set ignores order, so meshes that run in opposite directions compare equal.
    std::set<std::pair<float, float>> points;
    for (int row = 0; row < mesh.Height(); ++row) {
        for (int column = 0; column < mesh.Width(); ++column) {
            const vector3_t position = mesh.At(row, column).position;
            // If x changes along a row, the seam is a row and each of its points belongs to a
            // column, so the column's error applies. Otherwise the seam is a column and the row's
            // error applies.
            const bool runsAlongRows = mesh.At(row, 0).position.x != mesh.At(row, mesh.Width() - 1).position.x;
            if (position.y == 0)
                points.insert({position.x, runsAlongRows ? mesh.columnErrors[column] : mesh.rowErrors[row]});
        }
    }
    return points;
}

TEST(Patch, AFlatOneIsItsFourCorners) {
    const patchMesh_t mesh = Tessellate(3, 3, [](int x, int y) { return Point(50 * x, 50 * y, 0); });
    ASSERT_EQ(mesh.vertexes.size(), 4u);
    EXPECT_EQ(mesh.At(1, 1).position, Point(100, 100, 0));
    EXPECT_EQ(mesh.At(0, 0).normal, Point(0, 0, 1));
}

// The second is bent more down its columns, and so is turned on its side.
TEST(Patch, VertexesLieOnTheSurfaceWithItsNormals) {
    for (const auto& bends : {std::array{160, 40}, {40, 160}}) {
        const patchMesh_t mesh = Tessellate(
            3, 3, [&](int x, int y) { return Point(100 * x, 100 * y, bends[0] * (x == 1) + bends[1] * (y == 1)); }, 1);
        EXPECT_GT(mesh.Width(), mesh.Height());
        EXPECT_GE(mesh.Height(), 5);

        const float across = static_cast<float>(bends[0]), down = static_cast<float>(bends[1]);
        for (const worldVertex_t& vertex : mesh.vertexes) {
            const float s = vertex.st[0], t = vertex.st[1];
            // A quadratic curve with control heights 0, b, 0 has height 2bs(1 - s), so a bend of
            // 160 peaks at 80. The coordinates in st tell where a vertex belongs even when the
            // grid has been turned.
            const vector3_t exact = {200 * s, 200 * t, 2 * across * s * (1 - s) + 2 * down * t * (1 - t)};
            // The cross product of the surface's two slopes, scaled so that z is 100.
            const vector3_t normal = Vec3_Normalized({across * (2 * s - 1), down * (2 * t - 1), 100});
            EXPECT_LT(Vec3_Distance(vertex.position, exact), 0.001f);
            EXPECT_GT(Vec3_Dot(vertex.normal, normal), 0.99f);
        }
    }
}

TEST(Patch, RefiningStopsAtTheLargestGrid) {
    // Heights this large would call for ever more rows and columns, so both sides must stop at the
    // limit.
    const patchMesh_t mesh =
        Tessellate(3, 3, [](int x, int y) { return Point(9000 * x, 9000 * y, 90000 * (x == 1 || y == 1)); });
    EXPECT_EQ(mesh.Width(), GRID_MAX_SIDE);
    EXPECT_EQ(mesh.Height(), GRID_MAX_SIDE);
}

TEST(Patch, ACylinderHasNoCreaseAtItsSeam) {
    constexpr int RING[][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    const patchMesh_t mesh =
        Tessellate(9, 3, [&](int x, int y) { return Point(64 * RING[x][0], 64 * RING[x][1], 64 * y); });
    // The first and last columns lie at the same place, and both normals must point straight out
    // along x.
    EXPECT_GT(mesh.At(0, 0).normal.x, 0.9999f);
    EXPECT_GT(mesh.At(1, mesh.Width() - 1).normal.x, 0.9999f);
}

// Both have the same gentle curve on y = 0, but the second's far edge makes it finer. It meets the first
// forwards or backwards, with a row or with a column.
TEST(Patch, UnequalNeighboursEndUpWithTheSamePointsAndErrors) {
    // Bit 0 mirrors x, so the seam is met backwards. Bit 1 lifts the middle row by 3000, which
    // turns the grid so that the seam is a column.
    for (const int way : {0, 1, 2, 3}) {
        const auto fine = [way](int x, int y) {
            if (way & 1) x = 2 - x;
            return Point(100 * x, -100 * y, (x == 1) * (y == 2 ? 40 : 12) + (way & 2 && y == 1 ? 3000 : 0));
        };
        std::vector meshes = {Tessellate(
                                  3, 3, [](int x, int y) { return Point(100 * x, 100 * y, 12 * (x == 1)); }, 8),
                              Tessellate(3, 3, fine, 8)};
        const size_t missing = PointsOnSeam(meshes[1]).size() - PointsOnSeam(meshes[0]).size();
        ASSERT_GT(missing, 0u);

        std::vector strangers = meshes;
        // Patches whose lodRadius differs are not stitched, even where their edges meet.
        strangers[1].lodRadius = 1;
        EXPECT_EQ(R_StitchGridCracks(strangers), 0);

        EXPECT_EQ(R_StitchGridCracks(meshes), missing) << way;
        // Stitching evens out the points and this evens out their errors; the comparison below
        // needs both.
        R_ShareGridEdgeLodErrors(meshes);
        EXPECT_EQ(PointsOnSeam(meshes[0]), PointsOnSeam(meshes[1])) << way;
    }
}

}  // namespace
