/*
 * Compares two floor edges and folds the outcome into a running best, so that a caller can take
 * one fresh result through many pairs of edges. Each end of either edge is matched with the point
 * abreast of it on the other. Only when none of the four ends has such a point are the ends
 * compared with each other.
 */
#include "botlib/aas/reach/closest_edges.h"

#include <cmath>
#include <optional>

#include "botlib/aas/measures.h"

namespace {

constexpr float SAME_DISTANCE = 0.5f;

// The point of the edge that lies abreast of this one as seen from above, if the edge goes that far.
std::optional<vector3_t> Abreast(vector3_t point, const floorEdge_t& edge) {
    const auto [start, end] = edge.segment;
    const vector3_t along = Vec3_Horizontal(end - start);
    // An edge along y takes the point's own y, which also spares an edge without horizontal extent
    // a division by zero.
    const vector3_t onLine = along.x == 0
                                 ? vector3_t{start.x, point.y, 0}
                                 : Vec3_MA(start, Vec3_Dot(point - start, along) / Vec3_LengthSquared(along), along);
    const vector3_t foot = AAS_LevelWithPlane(onLine, edge.plane);
    // The product is negative between the ends and 0 at them: on an edge from 0 to 10, a foot at 4
    // gives 4 * -6 and stays, one at 12 gives 12 * 2 and goes.
    return Vec3_Dot(foot - start, foot - end) <= 0 ? std::optional{foot} : std::nullopt;
}

// Moves the end nearer to the point, if that makes the stretch longer: 0 to 4 with a point at 10
// becomes 0 to 10.
void Lengthen(aas_segment_t& stretch, vector3_t point) {
    const float toStart = Vec3_Distance(stretch.start, point);
    const float toEnd = Vec3_Distance(stretch.end, point);
    if (std::max(toStart, toEnd) > Vec3_Distance(stretch.start, stretch.end))
        (toStart > toEnd ? stretch.end : stretch.start) = point;
}

void Consider(vector3_t onFirst, vector3_t onSecond, closestStretches_t& best) {
    const float distance = Vec3_Distance(onFirst, onSecond);
    // A tie keeps the old distance, so ties cannot make it creep: against 10, a 9.6 lengthens and
    // a 9.4 replaces.
    if (std::fabs(distance - best.distance) < SAME_DISTANCE) {
        Lengthen(best.first, onFirst);
        Lengthen(best.second, onSecond);
    } else if (distance < best.distance) {
        best = {distance, {onFirst, onFirst}, {onSecond, onSecond}};
    }
}

}  // namespace

void AAS_ClosestEdgeSegments(const floorEdge_t& first, const floorEdge_t& second, closestStretches_t& best) {
    const vector3_t firstEnds[] = {first.segment.start, first.segment.end};
    const vector3_t secondEnds[] = {second.segment.start, second.segment.end};

    bool anyAbreast = false;
    for (const vector3_t end : firstEnds) {
        const std::optional<vector3_t> foot = Abreast(end, second);
        if (foot) Consider(end, *foot, best);
        anyAbreast |= foot.has_value();
    }
    for (const vector3_t end : secondEnds) {
        const std::optional<vector3_t> foot = Abreast(end, first);
        if (foot) Consider(*foot, end, best);
        anyAbreast |= foot.has_value();
    }
    if (anyAbreast) return;

    for (const vector3_t onFirst : firstEnds) {
        for (const vector3_t onSecond : secondEnds) {
            const float distance = Vec3_Distance(onFirst, onSecond);
            if (distance < best.distance) best = {distance, {onFirst, onFirst}, {onSecond, onSecond}};
        }
    }
}
