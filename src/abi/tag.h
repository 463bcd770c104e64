// Where a model's tag lies, in the model's own space.
#pragma once

#include "base/vector.h"

struct tagOrientation_t {
    vector3_t origin;
    axis_t axis;
};
static_assert(sizeof(tagOrientation_t) == 48);
