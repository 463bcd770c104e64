// The answer to a sweep through the world, and the handles of what can be swept against.
#pragma once

#include <stdint.h>

#include "base/vector.h"

// The world, an inline model from 1 up, or the one temporary model.
using clipHandle_t = int32_t;

constexpr clipHandle_t WORLD_MODEL_HANDLE = 0;
constexpr clipHandle_t CAPSULE_MODEL_HANDLE = 254;
constexpr clipHandle_t BOX_MODEL_HANDLE = 255;

struct trace_t {
    int32_t allsolid;    // the whole sweep lies in solid
    int32_t startsolid;  // its start does
    float fraction;      // how much of the way is free, 0 to 1
    vector3_t endpos;
    plane_t plane;  // of what was hit, as are the next three
    int32_t surfaceFlags;
    int32_t contents;
    int32_t entityNum;
};
static_assert(sizeof(trace_t) == 56);
