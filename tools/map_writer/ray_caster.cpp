/*
 * Finds the nearest triangle that a ray meets, with the help of a tree of boxes. Building sorts
 * triangle numbers, not the triangles, and stores the nodes parent first, each with the index that
 * follows its whole subtree. Casting can therefore walk the list forwards without a stack, jumping
 * over the subtrees whose box the ray misses.
 */
#include "map_writer/ray_caster.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <span>

#include "base/geometry.h"

namespace {

constexpr size_t LEAF_TRIANGLES = 4;
// Gives thickness to the box of a flat triangle and absorbs rounding in the box test.
constexpr float BOX_MARGIN = 0.01f;
constexpr float EDGE_MARGIN = 1e-5f;  // no ray slips between two triangles

void AddTriangle(const rayTriangle_t& triangle, bounds_t& bounds) {
    for (const vector3_t corner : triangle) Bounds_AddPoint(corner, bounds);
}

float HalfArea(const bounds_t& bounds) {
    const vector3_t size = bounds.maxs - bounds.mins;
    return size.x * size.y + size.y * size.z + size.z * size.x;
}

void SortAlong(const rayCaster_t& caster, std::span<int> members, int axis) {
    // The sum of the corners is three times the centre, which sorts the same way without a
    // division.
    std::ranges::stable_sort(members, {}, [&](int i) {
        return caster.triangles[i][0][axis] + caster.triangles[i][1][axis] + caster.triangles[i][2][axis];
    });
}

// Orders the triangles and says how many go into the first child. A ray meets a box about as often as it is large.
size_t Divide(const rayCaster_t& caster, std::span<int> members) {
    float lowestCost = std::numeric_limits<float>::infinity();
    int bestAxis = 0;
    // Half and half stands if no axis offers a cost below infinity.
    size_t bestCount = members.size() / 2;

    for (int axis = 0; axis < 3; ++axis) {
        SortAlong(caster, members, axis);
        std::vector<float> costs(members.size() + 1);
        bounds_t before = Bounds_Clear(), after = Bounds_Clear();
        // One pass adds up both children from opposite ends. With 5 members and a count of 2, the
        // first two add to costs[2] and the last two to costs[3], the split that leaves two for
        // the second child.
        for (size_t count = 1; count < members.size(); ++count) {
            AddTriangle(caster.triangles[members[count - 1]], before);
            AddTriangle(caster.triangles[members[members.size() - count]], after);
            costs[count] += HalfArea(before) * static_cast<float>(count);
            costs[members.size() - count] += HalfArea(after) * static_cast<float>(count);
        }

        // Both ends are left out, so that neither child is empty and the recursion always has
        // fewer members.
        const auto best = std::min_element(costs.begin() + 1, costs.end() - 1);
        if (*best >= lowestCost) continue;
        lowestCost = *best;
        bestAxis = axis;
        bestCount = best - costs.begin();
    }
    // The members are still in the order of the last axis tried, while the count holds for the
    // best one.
    SortAlong(caster, members, bestAxis);
    return bestCount;
}

void AddNode(rayCaster_t& caster, std::span<int> members) {
    bounds_t bounds = Bounds_Clear();
    for (const int i : members) AddTriangle(caster.triangles[i], bounds);

    // An index and not a reference, because adding the children can move the nodes in memory.
    const size_t node = caster.nodes.size();
    // The members are a part of caster.order, so their distance from its start is the node's first
    // entry. The count stays 0 for a node with children.
    caster.nodes.push_back(
        {Bounds_Widened(bounds, BOX_MARGIN), 0, static_cast<int>(members.data() - caster.order.data())});
    if (members.size() <= LEAF_TRIANGLES) {
        caster.nodes[node].count = static_cast<int>(members.size());
    } else {
        const size_t count = Divide(caster, members);
        AddNode(caster, members.first(count));
        AddNode(caster, members.subspan(count));
    }
    // Known only after the children are in. A root with two leafs is node 0 with a skip of 3, and
    // its leafs 1 and 2 skip to 2 and 3.
    caster.nodes[node].skip = static_cast<int>(caster.nodes.size());
}

bool MeetsBox(const bounds_t& box, vector3_t origin, vector3_t inverse, float limit) {
    const vector3_t low = box.mins - origin, high = box.maxs - origin;
    const float x0 = low.x * inverse.x, x1 = high.x * inverse.x;
    const float y0 = low.y * inverse.y, y1 = high.y * inverse.y;
    const float z0 = low.z * inverse.z, z1 = high.z * inverse.z;
    // The ray is inside the box from the last of the near faces to the first of the far ones. The
    // 0 rules out boxes behind the origin, and the limit those beyond the nearest hit.
    return std::max({0.0f, std::min(x0, x1), std::min(y0, y1), std::min(z0, z1)}) <=
           std::min({limit, std::max(x0, x1), std::max(y0, y1), std::max(z0, z1)});
}

// Solves for the distance and the corner weights together. Either sign of the determinant will do,
// so triangles are hit from both faces.
std::optional<rayHit_t> MeetTriangle(const rayTriangle_t& triangle, vector3_t origin, vector3_t direction,
                                     float limit) {
    const vector3_t first = triangle[1] - triangle[0], second = triangle[2] - triangle[0];
    const vector3_t across = Vec3_Cross(direction, second);
    const float determinant = Vec3_Dot(first, across);
    // Zero if the ray runs parallel to the triangle or the triangle has no area.
    if (determinant == 0) return std::nullopt;

    const vector3_t offset = (origin - triangle[0]) * (1 / determinant);
    const float u = Vec3_Dot(offset, across);
    if (u < -EDGE_MARGIN || u > 1 + EDGE_MARGIN) return std::nullopt;

    const vector3_t turned = Vec3_Cross(offset, first);
    const float v = Vec3_Dot(direction, turned);
    const float distance = Vec3_Dot(second, turned);
    // Written as a negated whole so that a NaN, which fails each comparison, counts as a miss.
    if (!(v >= -EDGE_MARGIN && u + v <= 1 + EDGE_MARGIN && distance > 0 && distance < limit)) return std::nullopt;
    // The triangle's number is filled in by RayCaster_Cast. Distance is in lengths of the
    // direction, and the weights are in the order of the corners.
    return rayHit_t{0, distance, {1 - u - v, u, v}};
}

}  // namespace

rayCaster_t RayCaster_Build(std::vector<rayTriangle_t> triangles) {
    rayCaster_t caster = {std::move(triangles)};
    caster.order.resize(caster.triangles.size());
    std::iota(caster.order.begin(), caster.order.end(), 0);
    // Without triangles there are no nodes, and every cast finds nothing.
    if (!caster.order.empty()) AddNode(caster, caster.order);
    return caster;
}

std::optional<rayHit_t> RayCaster_Cast(const rayCaster_t& caster, vector3_t origin, vector3_t direction, float limit) {
    const vector3_t inverse = {1 / direction.x, 1 / direction.y, 1 / direction.z};
    std::optional<rayHit_t> nearest;

    for (size_t i = 0; i < caster.nodes.size();) {
        const rayCaster_t::node_t& node = caster.nodes[i];
        if (!MeetsBox(node.bounds, origin, inverse, limit)) {
            i = node.skip;
            continue;
        }
        // Empty for a node with children, so the step below moves on to its first child.
        for (const int triangle : std::span{caster.order}.subspan(node.first, node.count)) {
            const std::optional hit = MeetTriangle(caster.triangles[triangle], origin, direction, limit);
            if (!hit) continue;
            nearest = {triangle, hit->distance, hit->weights};
            // From here on only nearer hits count, and boxes farther off are skipped. At equal
            // distances the first one found stays.
            limit = hit->distance;
        }
        ++i;
    }
    return nearest;
}
