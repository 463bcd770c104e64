/*
 * Turns the control points of a curved patch into a grid of vertexes. R_TessellatePatch splits
 * spans of three rows until they are flat enough, moves the remaining control points onto the
 * curve and drops lines that add nothing. All of this is written for rows, and columns are handled
 * by transposing the mesh before and after. R_GridAddRow and R_GridAddColumn insert single lines
 * into a finished grid, and R_ComputeGridNormals has to run after the last such change.
 */
#include "renderer/world/patch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

// A line that strays less than this from its neighbours' chord is marked, and later removed.
constexpr float STRAIGHT_DISTANCE = 0.1f;
// Compared for exact equality later. Real errors are 1 / deviation with a deviation of at least
// 0.1, so they reach 10 at most and cannot be mistaken for it.
constexpr float STRAIGHT_MARK = 999;

// Edges up to one unit apart still count as closed.
constexpr float SEAM_DISTANCE_SQUARED = 1;
constexpr int NEIGHBOUR_REACH = 3;
constexpr float MIN_LENGTH = 0.001f;

struct step_t {
    int column, row;
};

// The steps go round the point in one direction, so entries next to each other are neighbouring
// spokes. NormalAt depends on this order.
constexpr std::array<step_t, 8> AROUND = {{{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}}};

// The normal is not averaged, since R_ComputeGridNormals sets it later. Colors round down: 10 and
// 13 give 11.
worldVertex_t Midpoint(const worldVertex_t& a, const worldVertex_t& b) {
    worldVertex_t middle = {.position = (a.position + b.position) * 0.5f};
    for (int i = 0; i < 2; ++i) {
        middle.st[i] = (a.st[i] + b.st[i]) * 0.5f;
        middle.lightmap[i] = (a.lightmap[i] + b.lightmap[i]) * 0.5f;
    }
    for (int i = 0; i < 4; ++i) middle.color[i] = static_cast<uint8_t>((a.color[i] + b.color[i]) / 2);
    return middle;
}

// Rows lie together in memory, so the steps below work on rows, and on columns between two of these.
void Transpose(patchMesh_t& mesh) {
    std::vector<worldVertex_t> vertexes;
    vertexes.reserve(mesh.vertexes.size());
    for (int column = 0; column < mesh.Width(); ++column)
        for (int row = 0; row < mesh.Height(); ++row) vertexes.push_back(mesh.At(row, column));

    mesh.vertexes.swap(vertexes);
    // Each row and column has one error, so the two lists must change places along with the
    // vertexes.
    mesh.columnErrors.swap(mesh.rowErrors);
}

std::vector<worldVertex_t> RowBetween(const patchMesh_t& mesh, int first, int second) {
    std::vector<worldVertex_t> row;
    row.reserve(mesh.Width());
    for (int column = 0; column < mesh.Width(); ++column)
        row.push_back(Midpoint(mesh.At(first, column), mesh.At(second, column)));
    return row;
}

// The errors are the caller's to keep in step.
void InsertRow(patchMesh_t& mesh, int row, const std::vector<worldVertex_t>& vertexes) {
    // The new row takes the index `row`, and the rows from there on move one further.
    mesh.vertexes.insert(mesh.vertexes.begin() + row * mesh.Width(), vertexes.begin(), vertexes.end());
}

// How far the middle of the curves through three rows lies from their chords, at most.
float Deviation(const patchMesh_t& mesh, int first) {
    float largest = 0;
    for (int column = 0; column < mesh.Width(); ++column) {
        const vector3_t start = mesh.At(first, column).position;
        const vector3_t end = mesh.At(first + 2, column).position;
        // The middle of the curve is (a + 2b + c) / 4, taken relative to the start. Rows at (0, 0,
        // 0), (10, 0, 10) and (20, 0, 0) have it at (10, 0, 5), which is 5 from the chord.
        const vector3_t middle = (start + mesh.At(first + 1, column).position * 2 + end) * 0.25f - start;
        const vector3_t chord = Vec3_Normalized(end - start);
        largest = std::max(largest, Vec3_LengthSquared(middle - chord * Vec3_Dot(middle, chord)));
    }
    return std::sqrt(largest);
}

// Turns three rows of control points into the five of the same curve's two halves.
void SplitSpan(patchMesh_t& mesh, int first) {
    // Rows A, B, C become A, AB, B, BC, C. The later row goes in first so that the indexes of the
    // earlier ones still hold.
    InsertRow(mesh, first + 2, RowBetween(mesh, first + 1, first + 2));
    InsertRow(mesh, first + 1, RowBetween(mesh, first, first + 1));
    // Replaces B by the middle of AB and BC, which is (A + 2B + C) / 4 and so lies on the curve.
    std::ranges::copy(RowBetween(mesh, first + 1, first + 3), &mesh.At(first + 2, 0));
    mesh.rowErrors.resize(mesh.rowErrors.size() + 2);
}

void RefineRows(patchMesh_t& mesh, float tolerance) {
    for (int first = 0; first + 2 < mesh.Height();) {
        const float deviation = Deviation(mesh, first);
        const bool isStraight = deviation < STRAIGHT_DISTANCE;
        // After a split `first` stays, so the first half is measured again. With a tolerance of 4,
        // a deviation of 5 is split once, and the half then measures about 1.1. At the size limit
        // the remaining spans are left coarse.
        if (!isStraight && deviation > tolerance && mesh.Height() + 2 <= GRID_MAX_SIDE) {
            SplitSpan(mesh, first);
            mesh.rowErrors[first + 2] = 1 / deviation;
        } else {
            // The error is the inverse of the deviation, so flatter rows get larger values: 5
            // gives 0.2.
            mesh.rowErrors[first + 1] = isStraight ? STRAIGHT_MARK : 1 / deviation;
            first += 2;
        }
    }
}

// The odd rows are still control points, off the curve.
void PutRowsOnCurve(patchMesh_t& mesh) {
    for (int row = 1; row + 1 < mesh.Height(); row += 2) {
        for (int column = 0; column < mesh.Width(); ++column) {
            worldVertex_t& point = mesh.At(row, column);
            // Averaging the two midpoints gives (previous + 2 * point + next) / 4. Only odd rows
            // change and they read only even ones, so the order of rows does not matter.
            point = Midpoint(Midpoint(point, mesh.At(row + 1, column)), Midpoint(point, mesh.At(row - 1, column)));
        }
    }
}

void RemoveStraightRows(patchMesh_t& mesh) {
    // The first and last rows are never removed, so the patch keeps its edges. After an erase the
    // next row moves into this index and is passed over, which is harmless because marks are set
    // only on odd rows, never on two in succession.
    for (int row = 1; row + 1 < mesh.Height(); ++row) {
        if (mesh.rowErrors[row] != STRAIGHT_MARK) continue;

        const auto start = mesh.vertexes.begin() + row * mesh.Width();
        mesh.vertexes.erase(start, start + mesh.Width());
        mesh.rowErrors.erase(mesh.rowErrors.begin() + row);
    }
}

void OnColumns(patchMesh_t& mesh, auto rowStep) {
    Transpose(mesh);
    rowStep(mesh);
    Transpose(mesh);
}

// Long rows share more vertexes. Mirroring keeps the side that the triangles face.
void TurnOnItsSide(patchMesh_t& mesh) {
    Transpose(mesh);
    // The errors are reversed together with the vertexes so that each still belongs to its column.
    std::reverse(mesh.columnErrors.begin(), mesh.columnErrors.end());
    for (int row = 0; row < mesh.Height(); ++row) std::reverse(&mesh.At(row, 0), &mesh.At(row, 0) + mesh.Width());
}

// Whether the first and last column are one, as on a cylinder; and the same of the rows.
struct seams_t {
    bool across = true;
    bool down = true;
};

seams_t FindSeams(const patchMesh_t& mesh) {
    const auto meet = [](const worldVertex_t& a, const worldVertex_t& b) {
        return Vec3_LengthSquared(a.position - b.position) <= SEAM_DISTANCE_SQUARED;
    };
    seams_t seams;
    // One row whose ends lie apart is enough to rule out the seam.
    for (int row = 0; row < mesh.Height(); ++row) seams.across &= meet(mesh.At(row, 0), mesh.At(row, mesh.Width() - 1));
    for (int column = 0; column < mesh.Width(); ++column)
        seams.down &= meet(mesh.At(0, column), mesh.At(mesh.Height() - 1, column));
    return seams;
}

int AcrossSeam(int index, int count, bool hasSeam) {
    if (!hasSeam) return index;
    // The first and last lines are the same place, so a step over the seam skips the duplicate.
    // With 9 columns, -1 becomes 7 and 9 becomes 1.
    return index < 0 ? index + count - 1 : index >= count ? index - count + 1 : index;
}

// Points may coincide, as at the tip of a cone, so the nearest that does not is taken.
std::optional<vector3_t> TowardsNeighbour(const patchMesh_t& mesh, seams_t seams, int row, int column, step_t step) {
    for (int distance = 1; distance <= NEIGHBOUR_REACH; ++distance) {
        const int x = AcrossSeam(column + step.column * distance, mesh.Width(), seams.across);
        const int y = AcrossSeam(row + step.row * distance, mesh.Height(), seams.down);
        // Beyond an open edge there is nothing further out either, so the search ends.
        if (x < 0 || x >= mesh.Width() || y < 0 || y >= mesh.Height()) break;

        vector3_t offset = mesh.At(y, x).position - mesh.At(row, column).position;
        // Vec3_Normalize returns the length it found, so the result is a unit vector and
        // coinciding points are passed over.
        if (Vec3_Normalize(offset) >= MIN_LENGTH) return offset;
    }
    return std::nullopt;
}

vector3_t NormalAt(const patchMesh_t& mesh, seams_t seams, int row, int column) {
    std::array<std::optional<vector3_t>, AROUND.size()> spokes;
    for (size_t i = 0; i < AROUND.size(); ++i) spokes[i] = TowardsNeighbour(mesh, seams, row, column, AROUND[i]);

    vector3_t sum = {};
    for (size_t i = 0; i < spokes.size(); ++i) {
        const std::optional<vector3_t>& next = spokes[(i + 1) % spokes.size()];
        // Both spokes are needed. The corner of an open grid has three, which give two normals.
        if (!spokes[i] || !next) continue;

        vector3_t normal = Vec3_Cross(*next, *spokes[i]);
        // Spokes that are nearly parallel give no usable normal. The others add unit vectors, so
        // the size of a cell does not affect its weight.
        if (Vec3_Normalize(normal) >= MIN_LENGTH) sum += normal;
    }
    return Vec3_Normalized(sum);
}

}  // namespace

patchMesh_t R_TessellatePatch(int width, int height, std::span<const worldVertex_t> points, float tolerance) {
    patchMesh_t mesh = {{points.begin(), points.end()}, std::vector<float>(width), std::vector<float>(height)};

    OnColumns(mesh, [tolerance](patchMesh_t& turned) { RefineRows(turned, tolerance); });
    RefineRows(mesh, tolerance);
    // Both directions must be refined before this, because splitting needs the control points that
    // it overwrites. The removal must come later, because it breaks the pattern of odd control
    // rows.
    PutRowsOnCurve(mesh);
    OnColumns(mesh, PutRowsOnCurve);
    OnColumns(mesh, RemoveStraightRows);
    RemoveStraightRows(mesh);

    if (mesh.Width() < mesh.Height()) TurnOnItsSide(mesh);
    return mesh;
}

// `row` must lie between two existing rows. The new row is halfway between them except at
// `column`, which gets the exact point.
void R_GridAddRow(patchMesh_t& mesh, int row, int column, vector3_t point, float error) {
    InsertRow(mesh, row, RowBetween(mesh, row - 1, row));
    mesh.rowErrors.insert(mesh.rowErrors.begin() + row, error);
    mesh.At(row, column).position = point;
}

void R_GridAddColumn(patchMesh_t& mesh, int column, int row, vector3_t point, float error) {
    // In the transposed mesh the column is a row, hence the exchanged arguments.
    OnColumns(mesh, [&](patchMesh_t& turned) { R_GridAddRow(turned, column, row, point, error); });
}

void R_ComputeGridNormals(patchMesh_t& mesh) {
    const seams_t seams = FindSeams(mesh);
    // Only positions are read, so normals can be written while the loop runs.
    for (int row = 0; row < mesh.Height(); ++row)
        for (int column = 0; column < mesh.Width(); ++column)
            mesh.At(row, column).normal = NormalAt(mesh, seams, row, column);
}
