// Makes pictures from functions: noise, and canvases that tile.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/vector.h"

// Colours run from 0 to 1, as the display shows them.
struct paint_t {
    vector3_t color;
    float height = 0;  // in widths of the picture; slopes are shaded as if lit from the top left
    float alpha = 1;
};

// `u` runs to the right and `v` down, both from 0 to 1.
using painter_t = std::function<paint_t(float u, float v)>;

// A TGA file.
std::vector<uint8_t> Paint_Picture(int width, int height, const painter_t& painter);

// From 0 to 1, the same for the same numbers.
float Paint_Hash(int x, int y, int seed = 0);

// From -1 to 1: that many blots across and down, with finer ones on top. It tiles.
float Paint_Noise(float u, float v, int across, int down, int octaves, int seed = 0);

// 0 up to `low` and 1 from `high`, rising smoothly between; `low` may be the greater.
float Paint_Ramp(float low, float high, float x);

constexpr vector3_t Paint_Mix(vector3_t from, vector3_t to, float share) {
    return from + (to - from) * share;
}
