// A patch's control points, refined into a grid of points on its curve.
#pragma once

#include <span>
#include <vector>

#include "base/vector.h"

constexpr int MAX_GRID_SIZE = 129;

struct patchGrid_t {
    std::vector<std::vector<vector3_t>> points;  // by column, then row
    bool wrapWidth = false;                      // the first and the last column coincide
    bool wrapHeight = false;

    int Width() const { return static_cast<int>(points.size()); }
    int Height() const { return static_cast<int>(points[0].size()); }
};

// Both sides are odd and at least 3. The columns of the result follow the rows of the source. Needing more than
// MAX_GRID_SIZE of either is a drop error.
patchGrid_t CM_BuildPatchGrid(int width, int height, std::span<const vector3_t> controlPoints);
