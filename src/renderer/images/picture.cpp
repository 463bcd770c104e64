/*
 * Makes pictures and changes their size. ResampleTexture and the box filter of R_HalveImage differ
 * in which source columns and rows they name, and both leave the averaging to AverageFour. The
 * tent filter weighs a larger block through WeighTent. Sources are left as they are, and results
 * are new pictures.
 */
#include "renderer/images/picture.h"

#include <algorithm>
#include <array>

#include "base/error.h"
#include "renderer/images/image.h"

namespace {

constexpr int WIDEST_RESAMPLE = 2048;
constexpr int FRACTION_BITS = 16;

const uint8_t* PixelAt(const picture_t& picture, int64_t x, int64_t y) {
    return &picture.pixels[(y * picture.width + x) * BYTES_PER_PIXEL];
}

// The two columns, or rows, of the source that a pixel is taken from.
using samplePair_t = std::array<int64_t, 2>;

// The two callbacks name the source columns and rows for a pixel; naming one twice just gives it
// more weight. The sum of four bytes is an int, at most 1020, and the division rounds down.
template <class Columns, class Rows>
picture_t AverageFour(const picture_t& source, int width, int height, Columns columnsOf, Rows rowsOf) {
    picture_t result = Picture_New(width, height);
    uint8_t* out = result.pixels.data();
    for (int y = 0; y < height; ++y) {
        const samplePair_t rows = rowsOf(y);
        const uint8_t* upper = PixelAt(source, 0, rows[0]);
        const uint8_t* lower = PixelAt(source, 0, rows[1]);
        for (int x = 0; x < width; ++x) {
            const samplePair_t columns = columnsOf(x);
            for (int channel = 0; channel < BYTES_PER_PIXEL; ++channel) {
                const int64_t left = columns[0] * BYTES_PER_PIXEL + channel;
                const int64_t right = columns[1] * BYTES_PER_PIXEL + channel;
                *out++ = static_cast<uint8_t>((upper[left] + upper[right] + lower[left] + lower[right]) / 4);
            }
        }
    }
    return result;
}

// Row and column weights multiply, so the inner 2 by 2 pixels count 4 each and the corners 1,
// which makes 36 in all.
void WeighTent(const picture_t& source, int left, int top, uint8_t* out) {
    constexpr std::array WEIGHTS = {1, 2, 2, 1};
    constexpr int WEIGHT_SUM = 36;

    std::array<int, BYTES_PER_PIXEL> sums = {};
    for (int row = 0; row < std::ssize(WEIGHTS); ++row) {
        // The size is added so that -1 does not stay negative: with a height of 8 it becomes row
        // 7.
        const int y = (top + row + source.height) % source.height;
        for (int column = 0; column < std::ssize(WEIGHTS); ++column) {
            const uint8_t* pixel = PixelAt(source, (left + column + source.width) % source.width, y);
            for (int i = 0; i < BYTES_PER_PIXEL; ++i) sums[i] += WEIGHTS[row] * WEIGHTS[column] * pixel[i];
        }
    }
    for (const int sum : sums) *out++ = static_cast<uint8_t>(sum / WEIGHT_SUM);
}

}  // namespace

picture_t Picture_New(int width, int height) {
    return {width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * BYTES_PER_PIXEL)};
}

picture_t Picture_Filled(int width, int height, rgba_t color) {
    picture_t picture = Picture_New(width, height);
    std::ranges::fill(Picture_Pixels(picture), color);
    return picture;
}

picture_t ResampleTexture(const picture_t& source, int width, int height) {
    if (width > WIDEST_RESAMPLE) Com_Error(ERROR_DROP, "ResampleTexture: max width");

    // The samples lie a quarter and three quarters of the way across each new pixel.
    const int64_t step = (int64_t{source.width} << FRACTION_BITS) / width;
    // Positions are in 1/65536 of a pixel. From 4 columns to 2 the step is 131072, and pixel 1
    // takes columns 2 and 3; from 2 to 4 both samples fall in the same column.
    const auto columnsOf = [step](int64_t x) {
        return samplePair_t{(step / 4 + x * step) >> FRACTION_BITS, (3 * step / 4 + x * step) >> FRACTION_BITS};
    };
    const auto rowsOf = [&source, height](int64_t y) {
        return samplePair_t{source.height * (4 * y + 1) / height / 4, source.height * (4 * y + 3) / height / 4};
    };
    return AverageFour(source, width, height, columnsOf, rowsOf);
}

picture_t R_HalveImage(const picture_t& source, halvingFilter_t filter) {
    const int width = std::max(1, source.width / 2);
    const int height = std::max(1, source.height / 2);
    if (filter == HALVE_BOX) {
        // A side of 1 has no second sample, so the first is taken twice. Of an odd side the last
        // one is left out: 5 becomes 2, made from 0 to 3.
        const auto pairsAlong = [](int side) {
            return [second = side > 1 ? 1 : 0](int64_t i) { return samplePair_t{2 * i, 2 * i + second}; };
        };
        return AverageFour(source, width, height, pairsAlong(source.width), pairsAlong(source.height));
    }

    picture_t result = Picture_New(width, height);
    for (int y = 0; y < height; ++y) {
        // Starting one pixel before the block puts its own two pixels under the weights of 2.
        for (int x = 0; x < width; ++x)
            WeighTent(source, 2 * x - 1, 2 * y - 1, &result.pixels[(y * width + x) * BYTES_PER_PIXEL]);
    }
    return result;
}
