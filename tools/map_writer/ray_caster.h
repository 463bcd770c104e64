// Finds the first of many triangles that a ray meets, from either side.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "base/vector.h"

using rayTriangle_t = std::array<vector3_t, 3>;

struct rayHit_t {
    int triangle;
    float distance;                // in lengths of the ray's direction
    std::array<float, 3> weights;  // of the triangle's corners
};

// A tree of boxes. A node's first child follows it.
struct rayCaster_t {
    struct node_t {
        bounds_t bounds;
        int skip;  // the node behind all of this one's
        int first;
        int count;  // of `order`; 0 for an inner node
    };

    std::vector<rayTriangle_t> triangles;
    std::vector<int> order;
    std::vector<node_t> nodes;
};

rayCaster_t RayCaster_Build(std::vector<rayTriangle_t> triangles);

std::optional<rayHit_t> RayCaster_Cast(const rayCaster_t& caster, vector3_t origin, vector3_t direction, float limit);
