/*
 * Finds where the borders of patch meshes meet, by position alone, and changes the meshes until
 * they agree there. Stitching inserts a missing point as a whole row or column, which also gives
 * the opposite border a new point, so a changed mesh becomes a source again until none is due.
 * Sharing copies error values only between points that both borders already have, so it reaches
 * stitched points only if it runs afterwards. Both passes take pairs with equal detail spheres.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "renderer/world/patch.h"

namespace {

constexpr float SAME_POINT_DISTANCE = 0.1f;
constexpr float DEGENERATE_LENGTH = 0.01f;

// The first or last row or column of a mesh.
struct edge_t {
    patchMesh_t& mesh;
    bool isRow;
    int line;

    int Count() const { return isRow ? mesh.Width() : mesh.Height(); }
    vector3_t Point(int i) const { return (isRow ? mesh.At(line, i) : mesh.At(i, line)).position; }
    // Each point of a border row stands for a whole column, so writing here changes the error on
    // the opposite border too.
    float& Error(int i) const { return (isRow ? mesh.columnErrors : mesh.rowErrors)[i]; }
};

std::array<edge_t, 4> EdgesOf(patchMesh_t& mesh) {
    return {{{mesh, true, 0}, {mesh, true, mesh.Height() - 1}, {mesh, false, 0}, {mesh, false, mesh.Width() - 1}}};
}

float LargestDifference(vector3_t a, vector3_t b) {
    return std::max({std::abs(a.x - b.x), std::abs(a.y - b.y), std::abs(a.z - b.z)});
}

bool Match(vector3_t a, vector3_t b) {
    return LargestDifference(a, b) <= SAME_POINT_DISTANCE;
}

// On such an edge a position does not tell which point is meant.
bool HasMergedPoints(const edge_t& edge) {
    // The two end points are left out, so a border that closes on itself still counts as usable.
    for (int i = 1; i + 1 < edge.Count(); ++i)
        for (int j = i + 1; j + 1 < edge.Count(); ++j)
            if (Match(edge.Point(i), edge.Point(j))) return true;
    return false;
}

// The map's compiler gives patches that touch one sphere.
bool ShareLodSphere(const patchMesh_t& a, const patchMesh_t& b) {
    return a.lodRadius == b.lodRadius && a.lodOrigin == b.lodOrigin;
}

// Puts `middle` into a segment from `start` to `end` on one of the mesh's edges, if there is one.
bool SplitSegment(patchMesh_t& mesh, vector3_t start, vector3_t middle, vector3_t end, float error) {
    for (const edge_t& edge : EdgesOf(mesh)) {
        if (edge.Count() >= GRID_MAX_SIDE) continue;

        for (int i = 1; i < edge.Count(); ++i) {
            if (!Match(edge.Point(i - 1), start) || !Match(edge.Point(i), end)) continue;
            // Both ends of a collapsed segment can match when `start` and `end` are themselves
            // close, and a point there would split nothing.
            if (LargestDifference(edge.Point(i - 1), edge.Point(i)) < DEGENERATE_LENGTH) continue;

            (edge.isRow ? R_GridAddColumn : R_GridAddRow)(mesh, i, edge.line, middle, error);
            // The insertion may have moved the last row or column, so the `line` held by the edges
            // is out of date and the loops must not go on.
            return true;
        }
    }
    return false;
}

// Makes at most one insertion. The two may be the same mesh.
bool R_StitchGridPair(patchMesh_t& source, patchMesh_t& target) {
    for (const bool backwards : {false, true}) {
        for (const edge_t& edge : EdgesOf(source)) {
            if (HasMergedPoints(edge)) continue;

            const auto at = [&](int i) { return backwards ? edge.Count() - 1 - i : i; };
            // Each step takes a point with its two neighbours. On an edge of 4 points the forward
            // pass tries only point 1 and the backward pass only point 2. Going backwards also
            // finds target edges that run the other way.
            for (int i = 1; i + 1 < edge.Count(); i += 2) {
                if (SplitSegment(target, edge.Point(at(i - 1)), edge.Point(at(i)), edge.Point(at(i + 1)),
                                 edge.Error(at(i))))
                    return true;
            }
        }
    }
    return false;
}

bool CopyEdgeErrors(const edge_t& from, const edge_t& to) {
    bool copied = false;
    for (int i = 1; i + 1 < from.Count(); ++i) {
        for (int j = 1; j + 1 < to.Count(); ++j) {
            if (!Match(from.Point(i), to.Point(j))) continue;
            to.Error(j) = from.Error(i);
            copied = true;
        }
    }
    return copied;
}

bool CopySharedErrors(patchMesh_t& source, patchMesh_t& target) {
    bool copied = false;
    for (const edge_t& from : EdgesOf(source)) {
        if (HasMergedPoints(from)) continue;
        for (const edge_t& to : EdgesOf(target)) copied |= !HasMergedPoints(to) && CopyEdgeErrors(from, to);
    }
    return copied;
}

}  // namespace

int R_StitchGridCracks(std::span<patchMesh_t> meshes) {
    std::vector<bool> isDue(meshes.size(), true);
    int insertions = 0;

    while (std::find(isDue.begin(), isDue.end(), true) != isDue.end()) {
        for (size_t source = 0; source < meshes.size(); ++source) {
            if (!isDue[source]) continue;
            isDue[source] = false;

            for (size_t target = 0; target < meshes.size(); ++target) {
                if (!ShareLodSphere(meshes[source], meshes[target])) continue;
                // Each call starts again from fresh edges. The loop comes to an end because a side
                // stops growing at GRID_MAX_SIDE.
                for (; R_StitchGridPair(meshes[source], meshes[target]); ++insertions) isDue[target] = true;
            }
        }
    }
    return insertions;
}

// Errors spread from each mesh to its neighbours, depth first.
void R_ShareGridEdgeLodErrors(std::span<patchMesh_t> meshes) {
    struct visit_t {
        size_t source;
        size_t nextTarget;
    };
    std::vector<bool> isFixed(meshes.size());
    std::vector<visit_t> path;

    for (size_t first = 0; first < meshes.size(); ++first) {
        // Meshes before `first` have each been a start or been fixed, so targets begin after it.
        if (!isFixed[first]) path.push_back({first, first + 1});

        while (!path.empty()) {
            patchMesh_t& source = meshes[path.back().source];
            const size_t target = path.back().nextTarget++;
            if (target >= meshes.size()) {
                path.pop_back();
            } else if (!isFixed[target] && ShareLodSphere(source, meshes[target]) &&
                       CopySharedErrors(source, meshes[target])) {
                isFixed[target] = true;
                path.push_back({target, first + 1});
            }
        }
    }
}
