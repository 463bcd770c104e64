// Vectors, axes, planes and boxes. Freestanding, because modules share these records.
#pragma once

#include <stddef.h>
#include <stdint.h>

// A position, a direction, or Euler angles in degrees.
struct vector3_t {
    float x, y, z;

    constexpr float& operator[](size_t i) { return this->*COMPONENTS[i]; }
    constexpr const float& operator[](size_t i) const { return this->*COMPONENTS[i]; }
    constexpr bool operator==(const vector3_t&) const = default;

    static constexpr float vector3_t::*COMPONENTS[] = {&vector3_t::x, &vector3_t::y, &vector3_t::z};
};
static_assert(sizeof(vector3_t) == 12);

// A colour or a homogeneous value.
struct vector4_t {
    float x, y, z, w;

    constexpr float& operator[](size_t i) { return this->*COMPONENTS[i]; }
    constexpr const float& operator[](size_t i) const { return this->*COMPONENTS[i]; }
    constexpr bool operator==(const vector4_t&) const = default;

    static constexpr float vector4_t::*COMPONENTS[] = {&vector4_t::x, &vector4_t::y, &vector4_t::z, &vector4_t::w};
};
static_assert(sizeof(vector4_t) == 16);

// An orientation as its forward, left and up rows; also any row-major 3 x 3 matrix.
struct axis_t {
    vector3_t rows[3];

    constexpr vector3_t& operator[](size_t i) { return rows[i]; }
    constexpr const vector3_t& operator[](size_t i) const { return rows[i]; }
};
static_assert(sizeof(axis_t) == 36);

constexpr axis_t AXIS_IDENTITY = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// The components of Euler angles. A positive pitch looks down.
enum eulerAngle_t { ANGLE_PITCH, ANGLE_YAW, ANGLE_ROLL };

enum planeType_t : uint8_t { PLANETYPE_X, PLANETYPE_Y, PLANETYPE_Z, PLANETYPE_NONAXIAL };

// The points p with normal . p = dist.
struct plane_t {
    vector3_t normal;
    float dist;
    uint8_t type;      // a planeType_t
    uint8_t signbits;  // bit i: normal[i] is negative
    uint8_t padding[2];
};
static_assert(sizeof(plane_t) == 20);

struct bounds_t {
    vector3_t mins;
    vector3_t maxs;
};
static_assert(sizeof(bounds_t) == 24);

constexpr vector3_t operator+(vector3_t a, vector3_t b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr vector3_t operator-(vector3_t a, vector3_t b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr vector3_t operator-(vector3_t v) {
    return {-v.x, -v.y, -v.z};
}
constexpr vector3_t operator*(vector3_t v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr vector3_t operator*(float s, vector3_t v) {
    return v * s;
}
constexpr vector3_t operator/(vector3_t v, float s) {
    return {v.x / s, v.y / s, v.z / s};
}
constexpr vector3_t& operator+=(vector3_t& a, vector3_t b) {
    return a = a + b;
}
constexpr vector3_t& operator-=(vector3_t& a, vector3_t b) {
    return a = a - b;
}
constexpr vector3_t& operator*=(vector3_t& v, float s) {
    return v = v * s;
}
constexpr vector4_t operator*(vector4_t v, float s) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}

// a + scale * b
constexpr vector3_t Vec3_MA(vector3_t a, float scale, vector3_t b) {
    return a + b * scale;
}
constexpr float Vec3_Dot(vector3_t a, vector3_t b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr vector3_t Vec3_Cross(vector3_t a, vector3_t b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr float Vec3_LengthSquared(vector3_t v) {
    return Vec3_Dot(v, v);
}
inline float Vec3_Length(vector3_t v) {
    return __builtin_sqrtf(Vec3_LengthSquared(v));
}
inline float Vec3_Distance(vector3_t a, vector3_t b) {
    return Vec3_Length(a - b);
}

// Scales to unit length and returns the former length. A zero vector stays as it is.
inline float Vec3_Normalize(vector3_t& v) {
    const float length = Vec3_Length(v);
    if (length != 0) v *= 1.0f / length;
    return length;
}

inline float Vec3_NormalizeTo(vector3_t v, vector3_t& unit) {
    unit = v;
    return Vec3_Normalize(unit);
}

inline vector3_t Vec3_Normalized(vector3_t v) {
    Vec3_Normalize(v);
    return v;
}

// The vector as seen in the axis' frame.
constexpr vector3_t Vec3_RotateByAxis(vector3_t v, const axis_t& axis) {
    return {Vec3_Dot(v, axis[0]), Vec3_Dot(v, axis[1]), Vec3_Dot(v, axis[2])};
}
