// Where the points of a map's light grid lie: on the multiples of its spacing within the world's bounds.
#pragma once

#include <array>
#include <cmath>

#include "base/scalar.h"
#include "base/vector.h"

// Unless the first entity has a "gridsize".
constexpr vector3_t DEFAULT_LIGHT_GRID_SPACING = {64, 64, 128};

struct lightGridLayout_t {
    vector3_t origin;
    vector3_t invSpacing;
    std::array<int, 3> counts;  // 0 along an axis without a point, as when its spacing is 0

    double PointCount() const { return static_cast<double>(counts[0]) * counts[1] * counts[2]; }
};

inline lightGridLayout_t Map_LightGridLayout(const bounds_t& world, vector3_t spacing) {
    lightGridLayout_t grid;
    for (int i = 0; i < 3; ++i) {
        const float inverse = grid.invSpacing[i] = 1 / spacing[i];
        grid.origin[i] = spacing[i] * std::ceil(world.mins[i] * inverse);
        const float last = spacing[i] * std::floor(world.maxs[i] * inverse);
        grid.counts[i] = std::max(Math_FloatToInt((last - grid.origin[i]) * inverse + 1), 0);
    }
    return grid;
}
