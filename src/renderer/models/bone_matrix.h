// Where a bone takes a point: a 3 x 4 matrix, held as columns that the processor works on whole.
#pragma once

#include <array>
#include <cstring>

#include "abi/tag.h"
#include "renderer/backend/batch.h"

// x, y, z, and a lane that stays 0.
using lanes_t = float __attribute__((vector_size(16)));

inline lanes_t Lanes_From(vector3_t v) {
    return lanes_t{v.x, v.y, v.z, 0};
}

inline vector3_t Lanes_ToVector(lanes_t lanes) {
    return {lanes[0], lanes[1], lanes[2]};
}

inline void Lanes_Store(batchVector_t& dest, lanes_t lanes) {
    std::memcpy(static_cast<void*>(&dest), &lanes, sizeof lanes);
}

struct boneMatrix_t {
    lanes_t x, y, z;  // where the axes go
    lanes_t origin;

    lanes_t Rotate(vector3_t v) const { return x * v.x + y * v.y + z * v.z; }
    lanes_t Transform(vector3_t point) const { return Rotate(point) + origin; }
};

constexpr boneMatrix_t BONE_IDENTITY = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {}};

inline boneMatrix_t operator*(const boneMatrix_t& m, float weight) {
    return {m.x * weight, m.y * weight, m.z * weight, m.origin * weight};
}

inline boneMatrix_t operator+(const boneMatrix_t& a, const boneMatrix_t& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.origin + b.origin};
}

// First `inner`, then `outer`.
inline boneMatrix_t operator*(const boneMatrix_t& outer, const boneMatrix_t& inner) {
    return {outer.Rotate(Lanes_ToVector(inner.x)), outer.Rotate(Lanes_ToVector(inner.y)),
            outer.Rotate(Lanes_ToVector(inner.z)), outer.Transform(Lanes_ToVector(inner.origin))};
}

inline boneMatrix_t Bone_FromRows(const axis_t& rows, vector3_t origin) {
    const auto column = [&rows](int i) { return lanes_t{rows[0][i], rows[1][i], rows[2][i], 0}; };
    return {column(0), column(1), column(2), Lanes_From(origin)};
}

// Where it takes normals, unit length aside: the cofactors of its axes.
inline boneMatrix_t Bone_ForNormals(const boneMatrix_t& m) {
    const auto roll = [](lanes_t v) -> lanes_t { return __builtin_shufflevector(v, v, 1, 2, 0, 3); };
    const auto cross = [roll](lanes_t a, lanes_t b) -> lanes_t { return roll(a * roll(b) - roll(a) * b); };
    return {cross(m.y, m.z), cross(m.z, m.x), cross(m.x, m.y), lanes_t{}};
}

// The identity for a matrix that flattens space.
inline boneMatrix_t Bone_Inverse(const boneMatrix_t& m) {
    const boneMatrix_t cofactors = Bone_ForNormals(m);
    const float determinant = Vec3_Dot(Lanes_ToVector(m.x), Lanes_ToVector(cofactors.x));
    if (determinant == 0) return BONE_IDENTITY;

    const axis_t rows = {{Lanes_ToVector(cofactors.x) / determinant, Lanes_ToVector(cofactors.y) / determinant,
                          Lanes_ToVector(cofactors.z) / determinant}};
    return Bone_FromRows(rows, -Vec3_RotateByAxis(Lanes_ToVector(m.origin), rows));
}

inline tagOrientation_t Bone_ToTag(const boneMatrix_t& m) {
    return {Lanes_ToVector(m.origin), {{Lanes_ToVector(m.x), Lanes_ToVector(m.y), Lanes_ToVector(m.z)}}};
}
