// Angles, orientations, planes and boxes. Angles are in degrees.
#pragma once

#include <optional>

#include "base/vector.h"

// The point less its component along `normal`, which may have any length.
vector3_t Vec3_ProjectOnPlane(vector3_t point, vector3_t normal);

// A unit vector at right angles to a unit direction.
vector3_t Vec3_Perpendicular(vector3_t direction);

struct perpendiculars_t {
    vector3_t right;
    vector3_t up;
};

// Two unit vectors at right angles to a unit direction and to each other.
perpendiculars_t Vec3_MakePerpendiculars(vector3_t forward);

// Counter-clockwise when the unit direction points at the viewer.
vector3_t Vec3_RotateAroundDir(vector3_t direction, vector3_t point, float degrees);

// Pitch and yaw of a direction; the roll is 0.
vector3_t Vec3_ToAngles(vector3_t direction);

// Rounds each component to the nearest whole number, halves to the even one.
void Com_RoundVector(vector3_t& v);

constexpr int DIRECTION_COUNT = 162;

// The nearest of the fixed directions, and back. An index out of range gives the zero vector.
int Vec3_DirToByte(vector3_t direction);
vector3_t Vec3_ByteToDir(int index);

struct viewVectors_t {
    vector3_t forward;
    vector3_t right;
    vector3_t up;
};

viewVectors_t Angles_ToVectors(vector3_t angles);
axis_t Angles_ToAxis(vector3_t angles);
axis_t Axis_FromDirRoll(vector3_t forward, float roll);
axis_t Matrix3_Multiply(const axis_t& a, const axis_t& b);

// Into 0 to 360, and -180 to 180, in steps of 1/65536 of a turn.
float Angle_Normalize360(float angle);
float Angle_Normalize180(float angle);
float Angle_Delta(float a, float b);

// a - b within -180 to 180, not quantised.
float Angle_Subtract(float a, float b);
vector3_t Angles_Subtract(vector3_t a, vector3_t b);

// Goes the shorter way round.
float Angle_Lerp(float from, float to, float fraction);

// Positive in front.
constexpr float Plane_Distance(const plane_t& plane, vector3_t point) {
    return Vec3_Dot(plane.normal, point) - plane.dist;
}

void Plane_SetSignBits(plane_t& plane);

// Axial only for a normal that points along a positive axis.
planeType_t Plane_TypeForNormal(vector3_t normal);

// The plane, marked non-axial, in whose front a, b, c run clockwise; none when they lie on a line.
std::optional<plane_t> Plane_FromPoints(vector3_t a, vector3_t b, vector3_t c);

enum boxSide_t { BOX_IN_FRONT = 1, BOX_BEHIND = 2, BOX_CROSSES = BOX_IN_FRONT | BOX_BEHIND };

// A mask of boxSide_t. It relies on the plane's type and sign bits.
inline int Plane_BoxSide(const bounds_t& box, const plane_t& plane) {
    if (plane.type < PLANETYPE_NONAXIAL) {
        if (plane.dist <= box.mins[plane.type]) return BOX_IN_FRONT;
        return plane.dist >= box.maxs[plane.type] ? BOX_BEHIND : BOX_CROSSES;
    }
    const auto corner = [&plane](const vector3_t& along, const vector3_t& against) {
        return vector3_t{plane.signbits & 1 ? against.x : along.x, plane.signbits & 2 ? against.y : along.y,
                         plane.signbits & 4 ? against.z : along.z};
    };
    const float farthest = Vec3_Dot(plane.normal, corner(box.maxs, box.mins));
    const float nearest = Vec3_Dot(plane.normal, corner(box.mins, box.maxs));
    return (farthest >= plane.dist ? BOX_IN_FRONT : 0) | (nearest < plane.dist ? BOX_BEHIND : 0);
}

constexpr float BOUNDS_CLEAR_EXTENT = 99999;

// An inside-out box, which the first added point sets.
constexpr bounds_t Bounds_Clear() {
    constexpr vector3_t extent = {BOUNDS_CLEAR_EXTENT, BOUNDS_CLEAR_EXTENT, BOUNDS_CLEAR_EXTENT};
    return {extent, -extent};
}

constexpr void Bounds_AddPoint(vector3_t point, bounds_t& bounds) {
    for (int i = 0; i < 3; ++i) {
        if (point[i] < bounds.mins[i]) bounds.mins[i] = point[i];
        if (point[i] > bounds.maxs[i]) bounds.maxs[i] = point[i];
    }
}

constexpr bounds_t Bounds_Widened(const bounds_t& bounds, float margin) {
    const vector3_t extent = {margin, margin, margin};
    return {bounds.mins - extent, bounds.maxs + extent};
}

// Boxes that touch intersect. It counts instead of branching, as which axis parts them is hard to foresee.
constexpr bool Bounds_Intersect(const bounds_t& a, const bounds_t& b) {
    const auto axesBelow = [](vector3_t p, vector3_t q) { return (p.x < q.x) + (p.y < q.y) + (p.z < q.z); };
    return axesBelow(a.maxs, b.mins) + axesBelow(b.maxs, a.mins) == 0;
}

// Tests the box round the sphere.
constexpr bool Bounds_IntersectSphere(const bounds_t& bounds, vector3_t origin, float radius) {
    const vector3_t extent = {radius, radius, radius};
    return Bounds_Intersect(bounds, {origin - extent, origin + extent});
}

constexpr bool Bounds_ContainsPoint(const bounds_t& bounds, vector3_t point) {
    return Bounds_Intersect(bounds, {point, point});
}

// The distance from the origin to the farthest corner.
float Bounds_Radius(const bounds_t& bounds);
