/*
 * Turns a function of u and v into an uncompressed TGA file, and supplies the noise and ramps to
 * write such functions with. Paint_Picture fills the whole canvas first, since shading a pixel
 * needs its neighbours' heights. Paint_Noise adds up layers of Blots, which blends values of
 * Paint_Hash by means of Paint_Ramp.
 */
#include "course/painting.h"

#include <algorithm>
#include <cmath>

#include "base/bytes.h"
#include "base/scalar.h"

namespace {

constexpr uint8_t TGA_TRUE_COLOR = 2;
constexpr uint8_t TGA_BITS = 32;
constexpr float SLOPE_SHADING = 0.3f;

float Blots(float x, float y, int across, int down, int seed) {
    const int column = Math_FloatToInt(std::floor(x)), row = Math_FloatToInt(std::floor(y));
    // Handles negative numbers too: -1 of 4 becomes 3. As 4 becomes 0, the last blot blends into
    // the first, and the pattern tiles.
    const auto wrap = [](int i, int count) { return (i % count + count) % count; };
    const auto line = [&](int i) {
        return std::lerp(Paint_Hash(wrap(column, across), wrap(i, down), seed),
                         Paint_Hash(wrap(column + 1, across), wrap(i, down), seed),
                         Paint_Ramp(0, 1, x - std::floor(x)));
    };
    return 2 * std::lerp(line(row), line(row + 1), Paint_Ramp(0, 1, y - std::floor(y))) - 1;
}

uint8_t ToByte(float value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * UINT8_MAX + 0.5f);
}

}  // namespace

std::vector<uint8_t> Paint_Picture(int width, int height, const painter_t& painter) {
    const auto middle = [](int i, int count) { return (static_cast<float>(i) + 0.5f) / static_cast<float>(count); };
    std::vector<paint_t> canvas;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) canvas.push_back(painter(middle(x, width), middle(y, height)));
    const auto at = [&](int x, int y) { return canvas[(y + height) % height * width + (x + width) % width]; };

    std::vector<uint8_t> file = {0, 0, TGA_TRUE_COLOR, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const int side : {width, height}) Bytes_AppendRecord(file, static_cast<uint16_t>(side));
    file.insert(file.end(), {TGA_BITS, 0});

    // With 0 in the header's last byte, TGA expects the bottom row first.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            // Ground that rises to the right or downwards is lit. The vertical part is not halved,
            // so it counts twice as much.
            const float rise =
                (at(x + 1, y).height - at(x - 1, y).height) / 2 + at(x, y + 1).height - at(x, y - 1).height;
            const float slope = std::clamp(rise * static_cast<float>(width) / 2, -1.0f, 1.0f);
            const vector3_t color = at(x, y).color * (1 + SLOPE_SHADING * slope);
            file.insert(file.end(), {ToByte(color.z), ToByte(color.y), ToByte(color.x), ToByte(at(x, y).alpha)});
        }
    }
    return file;
}

float Paint_Hash(int x, int y, int seed) {
    // Without the + 1, three zeros would give 0, which the rounds below leave at 0.
    uint32_t bits = static_cast<uint32_t>(x) * 0x9e3779b1u ^ static_cast<uint32_t>(y) * 0x85ebca77u ^
                    static_cast<uint32_t>(seed + 1) * 0xc2b2ae3du;
    for (int round = 0; round < 2; ++round) bits = (bits ^ bits >> 15) * 0x2c1b3c6du;
    return static_cast<float>(bits >> 16) / UINT16_MAX;
}

float Paint_Noise(float u, float v, int across, int down, int octaves, int seed) {
    float sum = 0;
    // Each layer is twice as fine and 0.6 times as strong: three of them weigh 0.5, 0.3 and 0.18.
    for (float weight = 0.5f; octaves > 0; --octaves, weight *= 0.6f, across *= 2, down *= 2)
        sum +=
            weight * Blots(u * static_cast<float>(across), v * static_cast<float>(down), across, down, seed + octaves);
    return sum;
}

float Paint_Ramp(float low, float high, float x) {
    // With 0.05 as `low` and 0.03 as `high` both differences are negative, and x = 0.04 still
    // gives a half. Equal ends would divide by zero.
    const float t = std::clamp((x - low) / (high - low), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
