// Taking the colour out of light.
#pragma once

#include "base/vector.h"

// `amount` runs from 0, which changes nothing, to 1, which leaves only the luminance.
constexpr vector3_t R_MixWithGrey(vector3_t color, float amount) {
    const float grey = Vec3_Dot(color, {0.2126f, 0.7152f, 0.0722f}) * amount;
    return color * (1 - amount) + vector3_t{grey, grey, grey};
}
