// Pictures in memory: their pixels, and the ways to make them smaller or larger.
#pragma once

#include <span>

#include "renderer/renderer.h"

constexpr uint8_t OPAQUE_ALPHA = 255;

// Transparent black.
picture_t Picture_New(int width, int height);
picture_t Picture_Filled(int width, int height, rgba_t color);

inline std::span<rgba_t> Picture_Pixels(picture_t& picture) {
    return {reinterpret_cast<rgba_t*>(picture.pixels.data()), picture.pixels.size() / sizeof(rgba_t)};
}

inline std::span<rgba_t> Picture_Row(picture_t& picture, int y) {
    return Picture_Pixels(picture).subspan(static_cast<size_t>(y) * picture.width, picture.width);
}

// Each pixel is the mean of four samples. A width above 2048 is a drop error.
picture_t ResampleTexture(const picture_t& source, int width, int height);

enum halvingFilter_t {
    HALVE_BOX,   // the mean of the block
    HALVE_TENT,  // takes in the pixels round the block too, wrapping at the edges
};

// The next mipmap level. A side of 1 stays 1.
picture_t R_HalveImage(const picture_t& source, halvingFilter_t filter);
