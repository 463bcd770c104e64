/*
 * Builds perpendicular frames from directions and angles, wraps and blends angles, and derives
 * planes and box sizes. Vec3_Perpendicular supplies the side vector for the rotation and roll
 * functions, and Matrix3_Multiply chains the resulting frames. The plane functions set the type
 * and sign bits by which Plane_BoxSide picks its path and corners. Nothing here keeps state
 * between calls.
 */
#include "base/geometry.h"

#include <cmath>

#include "base/scalar.h"

namespace {

constexpr int ANGLE_STEPS = 65536;

// From 0 to 360.
float HeadingOf(float y, float x) {
    const float degrees = Math_RadiansToDegrees(Math_Atan2(y, x));
    return degrees < 0 ? degrees + 360 : degrees;
}

axis_t Transposed(const axis_t& m) {
    return {{{m[0].x, m[1].x, m[2].x}, {m[0].y, m[1].y, m[2].y}, {m[0].z, m[1].z, m[2].z}}};
}

}  // namespace

vector3_t Vec3_ProjectOnPlane(vector3_t point, vector3_t normal) {
    return point - normal * (Vec3_Dot(normal, point) / Vec3_Dot(normal, normal));
}

vector3_t Vec3_Perpendicular(vector3_t direction) {
    // The axis with the smallest component leans farthest from the direction, so its projection
    // cannot shrink to nothing: in a unit direction that component is at most 0.58. Ties keep the
    // earlier axis.
    int leastAxis = 0;
    float least = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(direction[i]) < least) {
            leastAxis = i;
            least = std::fabs(direction[i]);
        }
    }
    return Vec3_Normalized(Vec3_ProjectOnPlane(AXIS_IDENTITY[leastAxis], direction));
}

perpendiculars_t Vec3_MakePerpendiculars(vector3_t forward) {
    // The shuffled vector is parallel to `forward` along (1, 1, -1), and rounding noise close to that.
    constexpr float SHORTEST_USABLE = 1e-3f;

    vector3_t right = {forward.z, -forward.x, forward.y};
    right -= forward * Vec3_Dot(right, forward);
    // A zero `forward` is left out because Vec3_Perpendicular would divide zero by zero.
    if (Vec3_Normalize(right) < SHORTEST_USABLE && forward != vector3_t{}) right = Vec3_Perpendicular(forward);
    return {right, Vec3_Cross(right, forward)};
}

vector3_t Vec3_RotateAroundDir(vector3_t direction, vector3_t point, float degrees) {
    const vector3_t right = Vec3_Perpendicular(direction);
    // These rows form a left-handed frame, and the sine signs in `turn` are chosen to match. With
    // direction (0, 0, 1) and 90 degrees, the first row is (1, 0, 0) and the second (0, -1, 0), so
    // the point (1, 0, 0) goes to (0, 1, 0).
    const axis_t intoFrame = {{right, Vec3_Cross(right, direction), direction}};

    const float sine = Math_Sin(Math_DegreesToRadians(degrees));
    const float cosine = Math_Cos(Math_DegreesToRadians(degrees));
    const axis_t turn = {{{cosine, sine, 0}, {-sine, cosine, 0}, {0, 0, 1}}};

    return Vec3_RotateByAxis(point, Matrix3_Multiply(Matrix3_Multiply(Transposed(intoFrame), turn), intoFrame));
}

vector3_t Vec3_ToAngles(vector3_t direction) {
    const auto [x, y, z] = direction;
    if (x == 0 && y == 0) return {z > 0 ? -90.0f : -270.0f, 0, 0};

    const float yaw = x != 0 ? HeadingOf(y, x) : y > 0 ? 90 : 270;
    // Pitch is negative upwards and lies within -360 to 0: (1, 0, -1) has heading 315 and so pitch
    // -315, which equals 45 downwards.
    return {-HeadingOf(z, std::sqrt(x * x + y * y)), yaw, 0};
}

void Com_RoundVector(vector3_t& v) {
    v = {std::rint(v.x), std::rint(v.y), std::rint(v.z)};
}

viewVectors_t Angles_ToVectors(vector3_t angles) {
    const float pitch = Math_DegreesToRadians(angles[ANGLE_PITCH]);
    const float yaw = Math_DegreesToRadians(angles[ANGLE_YAW]);
    const float roll = Math_DegreesToRadians(angles[ANGLE_ROLL]);
    const float sp = Math_Sin(pitch), cp = Math_Cos(pitch);
    const float sy = Math_Sin(yaw), cy = Math_Cos(yaw);
    const float sr = Math_Sin(roll), cr = Math_Cos(roll);
    return {
        .forward = {cp * cy, cp * sy, -sp},
        .right = {-sr * sp * cy + cr * sy, -sr * sp * sy - cr * cy, -sr * cp},
        .up = {cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp},
    };
}

axis_t Angles_ToAxis(vector3_t angles) {
    const auto [forward, right, up] = Angles_ToVectors(angles);
    return {{forward, vector3_t{} - right, up}};
}

axis_t Axis_FromDirRoll(vector3_t forward, float roll) {
    vector3_t left = Vec3_Perpendicular(forward);
    if (roll != 0) left = Vec3_RotateAroundDir(forward, left, roll);
    return {{forward, left, Vec3_Cross(forward, left)}};
}

axis_t Matrix3_Multiply(const axis_t& a, const axis_t& b) {
    const axis_t columns = Transposed(b);
    return {{Vec3_RotateByAxis(a[0], columns), Vec3_RotateByAxis(a[1], columns), Vec3_RotateByAxis(a[2], columns)}};
}

float Angle_Normalize360(float angle) {
    // The step count is a power of two, so the mask wraps negative angles too: -90 is step -16384,
    // which becomes 49152, or 270. The result stays below 360.
    const int steps = Math_FloatToInt(angle * (ANGLE_STEPS / 360.0)) & (ANGLE_STEPS - 1);
    return 360.0f / ANGLE_STEPS * static_cast<float>(steps);
}

float Angle_Normalize180(float angle) {
    angle = Angle_Normalize360(angle);
    return angle > 180 ? angle - 360 : angle;
}

float Angle_Delta(float a, float b) {
    return Angle_Normalize180(a - b);
}

float Angle_Subtract(float a, float b) {
    // fmod leaves less than a full turn either way, so one correction is enough: 10 - 350 gives
    // -340, then 20.
    const float difference = std::fmod(a - b, 360.0f);
    if (difference > 180) return difference - 360;
    return difference < -180 ? difference + 360 : difference;
}

vector3_t Angles_Subtract(vector3_t a, vector3_t b) {
    return {Angle_Subtract(a.x, b.x), Angle_Subtract(a.y, b.y), Angle_Subtract(a.z, b.z)};
}

float Angle_Lerp(float from, float to, float fraction) {
    // At most one turn is corrected, so the angles must lie within 540 of each other. The result
    // is not wrapped: halfway from 350 to 10 is 360.
    if (to - from > 180) to -= 360;
    if (to - from < -180) to += 360;
    return from + fraction * (to - from);
}

void Plane_SetSignBits(plane_t& plane) {
    plane.signbits = (plane.normal.x < 0) | (plane.normal.y < 0) << 1 | (plane.normal.z < 0) << 2;
}

planeType_t Plane_TypeForNormal(vector3_t normal) {
    if (normal.x == 1) return PLANETYPE_X;
    if (normal.y == 1) return PLANETYPE_Y;
    return normal.z == 1 ? PLANETYPE_Z : PLANETYPE_NONAXIAL;
}

std::optional<plane_t> Plane_FromPoints(vector3_t a, vector3_t b, vector3_t c) {
    // The order of the factors sets the facing: a = (0, 0, 0), b = (0, 1, 0), c = (1, 0, 0) gives
    // the normal (0, 0, 1).
    plane_t plane = {.normal = Vec3_Cross(c - a, b - a), .type = PLANETYPE_NONAXIAL};
    if (Vec3_Normalize(plane.normal) == 0) return std::nullopt;

    plane.dist = Vec3_Dot(a, plane.normal);
    Plane_SetSignBits(plane);
    return plane;
}

float Bounds_Radius(const bounds_t& bounds) {
    vector3_t corner = {};
    // Mins (-3, 0, 0) and maxs (1, 4, 0) give the corner (3, 4, 0) and the radius 5.
    for (int i = 0; i < 3; ++i) corner[i] = std::max(std::fabs(bounds.mins[i]), std::fabs(bounds.maxs[i]));
    return Vec3_Length(corner);
}
