/*
 * Builds, cuts, merges and checks flat convex polygons, each kept as a ring of points whose last
 * joins its first. BaseWindingForPlane gives a huge square on a plane, which the clipping
 * functions can then cut down plane by plane. They first sort the whole winding to one side and
 * build new point lists only when it lies across. Points run clockwise as seen from the side that
 * the normal points to; the plane, hull and convexity code rely on that order. Distances within an
 * epsilon of a plane count as on it.
 */
#include "collision/winding.h"

#include <algorithm>
#include <cmath>

#include "base/error.h"
#include "base/geometry.h"
#include "base/print.h"

namespace {

constexpr size_t MAX_POINTS_GAINED = 4;  // by a cut, with some room for rounding
// Bends of less than about 2.6 degrees count as straight.
constexpr float COLLINEAR_COSINE = 0.999f;
constexpr float MIN_AREA = 1;
// The square of a length of 0.1.
constexpr float MIN_EDGE_LENGTH_SQUARED = 0.01f;

planeSide_t SideOf(float distance, float epsilon) {
    if (distance > epsilon) return SIDE_FRONT;
    return distance < -epsilon ? SIDE_BACK : SIDE_ON;
}

// Points on the plane have no say, so SIDE_ON comes back only if no point lies clearly off it. One
// clear point on each side is enough for SIDE_ACROSS.
planeSide_t SideOf(const winding_t& winding, vector3_t normal, float dist, float epsilon) {
    planeSide_t whole = SIDE_ON;
    for (const vector3_t point : winding) {
        const planeSide_t side = SideOf(Vec3_Dot(point, normal) - dist, epsilon);
        if (side == SIDE_ON) continue;
        if (whole != SIDE_ON && whole != side) return SIDE_ACROSS;
        whole = side;
    }
    return whole;
}

// On an axial plane the cut is exact.
vector3_t CutEdge(vector3_t from, vector3_t to, float fraction, vector3_t normal, float dist) {
    vector3_t cut = from + (to - from) * fraction;
    // Interpolation may round the coordinate slightly off the plane, so it is set outright. Normal
    // -x with distance -64 gives x = 64. The component must be exactly 1 or -1.
    for (int axis = 0; axis < 3; ++axis)
        if (std::abs(normal[axis]) == 1) cut[axis] = normal[axis] * dist;
    return cut;
}

// Walks the ring once and keeps its order in both halves. A point on the plane goes into both, so
// the halves share the cut.
windingHalves_t Cut(const winding_t& winding, vector3_t normal, float dist, float epsilon) {
    windingHalves_t halves;
    for (size_t i = 0; i < winding.size(); ++i) {
        const vector3_t point = winding[i];
        const vector3_t next = winding[(i + 1) % winding.size()];
        const float distance = Vec3_Dot(point, normal) - dist;
        const float nextDistance = Vec3_Dot(next, normal) - dist;
        const planeSide_t side = SideOf(distance, epsilon);
        const planeSide_t nextSide = SideOf(nextDistance, epsilon);

        if (side != SIDE_BACK) halves.front.push_back(point);
        if (side != SIDE_FRONT) halves.back.push_back(point);
        // If either end is on the plane, that point already serves as the cut, and another would
        // only duplicate it.
        if (side == SIDE_ON || nextSide == SIDE_ON || side == nextSide) continue;

        // The ends lie on opposite sides here, so the divisor is not zero and the fraction is
        // between 0 and 1: distances of 6 and -2 give 6 / 8 = 0.75.
        const vector3_t cut = CutEdge(point, next, distance / (distance - nextDistance), normal, dist);
        halves.front.push_back(cut);
        halves.back.push_back(cut);
    }
    return halves;
}

// A cut adds at most one point to either half of a convex winding, as when a triangle loses a
// corner and becomes a quad.
void CheckSize(const winding_t& half, size_t formerSize) {
    if (half.size() > formerSize + MAX_POINTS_GAINED) Com_Error(ERROR_DROP, "ClipWinding: points exceeded estimate");
    if (half.size() > MAX_POINTS_ON_WINDING) Com_Error(ERROR_DROP, "ClipWinding: MAX_POINTS_ON_WINDING");
}

// How far the point lies outside the edge that begins at the corner.
float DistanceOutsideEdge(const winding_t& winding, size_t corner, vector3_t normal, vector3_t point) {
    // With clockwise points, the normal crossed with the edge's direction points out of the
    // polygon. The opposite order or normal would flip the sign.
    const vector3_t along = Vec3_Normalized(winding[(corner + 1) % winding.size()] - winding[corner]);
    return Vec3_Dot(point - winding[corner], Vec3_Normalized(Vec3_Cross(normal, along)));
}

// The edges that face the point give way to two that meet in it.
void AddToHull(vector3_t point, winding_t& hull, vector3_t normal) {
    const auto distance = [&](size_t corner) { return DistanceOutsideEdge(hull, corner, normal, point); };

    winding_t grown;
    bool isOutside = false;
    for (size_t i = 0; i < hull.size(); ++i) {
        // The lower threshold also counts edges that the point is nearly in line with, so no
        // almost straight corner is left beside it.
        const bool edgeFacesPoint = distance(i) > -WINDING_EPSILON;
        const bool lastEdgeFacedPoint = distance((i + hull.size() - 1) % hull.size()) > -WINDING_EPSILON;
        // A corner between two facing edges is dropped. The point goes in after the corner where
        // the facing run begins: beyond one edge of a square, the four corners stay and the point
        // makes a fifth.
        if (!edgeFacesPoint || !lastEdgeFacedPoint) grown.push_back(hull[i]);
        if (edgeFacesPoint && !lastEdgeFacedPoint) grown.push_back(point);
        isOutside |= distance(i) > WINDING_EPSILON;
    }
    // The distances above read the old hull, so it is replaced only after the loop, and only if
    // the point is clearly outside.
    if (isOutside) hull = grown;
}

}  // namespace

winding_t BaseWindingForPlane(vector3_t normal, float dist) {
    int majorAxis = -1;
    float largest = -MAX_MAP_EXTENT;
    for (int axis = 0; axis < 3; ++axis) {
        // Written so that a component that is not a number is passed over; if all three are, no
        // axis is found.
        if (!(std::abs(normal[axis]) > largest)) continue;
        majorAxis = axis;
        largest = std::abs(normal[axis]);
    }
    if (majorAxis < 0) Com_Error(ERROR_DROP, "BaseWindingForPlane: no axis found");

    // The starting direction must not be parallel to the normal, or nothing would be left once its
    // part along the normal is taken off.
    const vector3_t roughUp = majorAxis == PLANETYPE_Z ? vector3_t{1, 0, 0} : vector3_t{0, 0, 1};
    const vector3_t unitUp = Vec3_Normalized(roughUp - normal * Vec3_Dot(roughUp, normal));
    const vector3_t right = Vec3_Cross(unitUp, normal) * MAX_MAP_EXTENT;
    const vector3_t up = unitUp * MAX_MAP_EXTENT;
    const vector3_t center = normal * dist;
    return {center - right + up, center + right + up, center + right - up, center - right - up};
}

// A winding that lies wholly on the plane goes to the back, so Winding_Chop returns nothing for
// it. Winding_ChopInPlace clears it likewise.
windingHalves_t ClipWinding(const winding_t& winding, vector3_t normal, float dist, float epsilon) {
    const planeSide_t side = SideOf(winding, normal, dist, epsilon);
    if (side == SIDE_FRONT) return {.front = winding};
    if (side != SIDE_ACROSS) return {.back = winding};

    windingHalves_t halves = Cut(winding, normal, dist, epsilon);
    CheckSize(halves.front, winding.size());
    CheckSize(halves.back, winding.size());
    return halves;
}

void Winding_ChopInPlace(winding_t& winding, vector3_t normal, float dist, float epsilon) {
    const planeSide_t side = SideOf(winding, normal, dist, epsilon);
    if (side == SIDE_FRONT) return;
    if (side != SIDE_ACROSS) return winding.clear();

    winding_t front = Cut(winding, normal, dist, epsilon).front;
    CheckSize(front, winding.size());
    winding = std::move(front);
}

winding_t Winding_Chop(const winding_t& winding, vector3_t normal, float dist) {
    return ClipWinding(winding, normal, dist, WINDING_EPSILON).front;
}

planeSide_t Winding_PlaneSide(const winding_t& winding, vector3_t normal, float dist) {
    return SideOf(winding, normal, dist, WINDING_EPSILON);
}

bounds_t Winding_Bounds(const winding_t& winding) {
    constexpr vector3_t EXTENT = {MAX_MAP_EXTENT, MAX_MAP_EXTENT, MAX_MAP_EXTENT};
    // Starts inside out so that the first point sets both ends. An empty winding returns these
    // inverted bounds.
    bounds_t bounds = {EXTENT, -EXTENT};
    for (const vector3_t point : winding) Bounds_AddPoint(point, bounds);
    return bounds;
}

// Adds up a fan of triangles round the first point, two for a quad. Fewer than three points give
// 0.
float Winding_Area(const winding_t& winding) {
    float area = 0;
    for (size_t i = 2; i < winding.size(); ++i)
        area += 0.5f * Vec3_Length(Vec3_Cross(winding[i - 1] - winding[0], winding[i] - winding[0]));
    return area;
}

// Needs at least three points, the first three not in line. The type is nonaxial even when the
// normal lies along an axis.
plane_t Winding_Plane(const winding_t& winding) {
    const vector3_t normal = Vec3_Normalized(Vec3_Cross(winding[2] - winding[0], winding[1] - winding[0]));
    return {normal, Vec3_Dot(winding[0], normal), PLANETYPE_NONAXIAL};
}

// The mean of the corners, not the centre of the area; the winding must not be empty.
vector3_t Winding_Center(const winding_t& winding) {
    vector3_t sum = {};
    for (const vector3_t point : winding) sum += point;
    return sum / static_cast<float>(winding.size());
}

// Also turns round the normal that Winding_Plane finds.
winding_t Winding_Reverse(const winding_t& winding) {
    return {winding.rbegin(), winding.rend()};
}

void Winding_RemoveCollinear(winding_t& winding) {
    winding_t kept;
    for (size_t i = 0; i < winding.size(); ++i) {
        const vector3_t arriving = Vec3_Normalized(winding[i] - winding[(i + winding.size() - 1) % winding.size()]);
        const vector3_t leaving = Vec3_Normalized(winding[(i + 1) % winding.size()] - winding[i]);
        // Each corner is judged against its neighbours in the full winding, not against those kept
        // so far.
        if (Vec3_Dot(arriving, leaving) < COLLINEAR_COSINE) kept.push_back(winding[i]);
    }
    winding = std::move(kept);
}

void Winding_AddToConvexHull(const winding_t& winding, winding_t& hull, vector3_t normal) {
    // Points of a hull that was just copied are not outside it, so the loop then changes nothing.
    if (hull.empty()) hull = winding;
    for (const vector3_t point : winding) AddToHull(point, hull, normal);
}

void CheckWinding(const winding_t& winding) {
    // Comes first because the plane below is taken from three points.
    if (winding.size() < 3) Com_Error(ERROR_DROP, "CheckWinding: %i points", static_cast<int>(winding.size()));
    if (Winding_Area(winding) < MIN_AREA) Com_Error(ERROR_DROP, "CheckWinding: %f area", Winding_Area(winding));

    const plane_t plane = Winding_Plane(winding);
    for (size_t i = 0; i < winding.size(); ++i) {
        const vector3_t point = winding[i];
        for (int axis = 0; axis < 3; ++axis)
            if (std::abs(point[axis]) > MAX_MAP_EXTENT)
                Com_Error(ERROR_DROP, "CheckFace: BUGUS_RANGE: %f", point[axis]);

        if (std::abs(Plane_Distance(plane, point)) > WINDING_EPSILON)
            Com_Error(ERROR_DROP, "CheckWinding: point off plane");
        // Has to precede the convexity test, which normalizes this edge to get its direction.
        if (Vec3_LengthSquared(winding[(i + 1) % winding.size()] - point) < MIN_EDGE_LENGTH_SQUARED)
            Com_Error(ERROR_DROP, "CheckWinding: degenerate edge");

        for (const vector3_t other : winding)
            if (DistanceOutsideEdge(winding, i, plane.normal, other) > WINDING_EPSILON)
                Com_Error(ERROR_DROP, "CheckWinding: non-convex");
    }
}

void Winding_Print(const winding_t& winding) {
    for (const vector3_t point : winding) Com_Printf("%f, %f, %f\n", point.x, point.y, point.z);
}
