/*
 * Undoes a PNG row filter by adding to each stored byte a prediction made from its restored
 * neighbours. Pixel size and filter become template arguments once per row, so the loop in
 * AddPrediction decides neither. That loop runs left to right, because each restored pixel feeds
 * the next prediction.
 */
#include "renderer/images/png_filters.h"

#include <cstring>

namespace {

enum rowFilter_t : uint8_t { FILTER_NONE, FILTER_SUB, FILTER_UP, FILTER_AVERAGE, FILTER_PAETH };

// A byte depends on the same byte of the pixel before it, so the bytes of one pixel are restored side by side.
using pixelBytes_t = uint8_t __attribute__((vector_size(8)));
using pixelLanes_t = int16_t __attribute__((vector_size(16)));

template <size_t SIZE>
pixelLanes_t LoadPixel(const uint8_t* source) {
    uint64_t bits = 0;
#pragma GCC unroll 8
    for (size_t i = 0; i < SIZE; ++i) bits |= uint64_t{source[i]} << 8 * i;
    return __builtin_convertvector(__builtin_bit_cast(pixelBytes_t, bits), pixelLanes_t);
}

template <size_t SIZE>
void StorePixel(uint8_t* dest, pixelLanes_t lanes) {
    // Narrowing keeps the low byte of each lane. Only SIZE bytes are written, since the bytes
    // after them are still filtered.
    const auto bits = __builtin_bit_cast(uint64_t, __builtin_convertvector(lanes, pixelBytes_t));
    std::memcpy(dest, &bits, SIZE);
}

pixelLanes_t Magnitude(pixelLanes_t lanes) {
    return lanes > -lanes ? lanes : -lanes;
}

// Of the three neighbours, the one nearest to left + up - corner.
pixelLanes_t PredictPaeth(pixelLanes_t left, pixelLanes_t up, pixelLanes_t corner) {
    // left + up - corner differs from left by up - corner, so the estimate itself is never needed.
    // With left 10, up 20 and corner 12 the errors are 8, 2 and 6, which picks up. Ties go to
    // left, then up, as the format demands.
    const pixelLanes_t leftError = Magnitude(up - corner);
    const pixelLanes_t upError = Magnitude(left - corner);
    const pixelLanes_t cornerError = Magnitude(up - corner + left - corner);
    const pixelLanes_t otherError = upError < cornerError ? upError : cornerError;
    return leftError > otherError ? (upError > cornerError ? corner : up) : left;
}

// The row must hold whole pixels, and `above` must be readable over the same length even where the
// filter ignores it.
template <size_t SIZE, class Predict>
void AddPrediction(std::span<uint8_t> row, const uint8_t* above, Predict predict) {
    pixelLanes_t left = {};
    pixelLanes_t corner = {};
    for (size_t i = 0; i < row.size(); i += SIZE) {
        const pixelLanes_t up = LoadPixel<SIZE>(above + i);
        // Sums wrap at 256, so 200 + 100 gives 44, and the mask must act before `left` serves the
        // next pixel.
        left = (LoadPixel<SIZE>(&row[i]) + predict(left, up, corner)) & UINT8_MAX;
        corner = up;
        StorePixel<SIZE>(&row[i], left);
    }
}

template <size_t SIZE>
bool Unfilter(uint8_t filter, std::span<uint8_t> row, const uint8_t* above) {
    switch (filter) {
    case FILTER_NONE: break;
    case FILTER_SUB: AddPrediction<SIZE>(row, above, [](auto left, auto, auto) { return left; }); break;
    case FILTER_UP: AddPrediction<SIZE>(row, above, [](auto, auto up, auto) { return up; }); break;
    case FILTER_AVERAGE:
        AddPrediction<SIZE>(row, above, [](auto left, auto up, auto) { return (left + up) >> 1; });
        break;
    case FILTER_PAETH:
        AddPrediction<SIZE>(row, above, [](auto... neighbours) { return PredictPaeth(neighbours...); });
        break;
    default: return false;
    }
    return true;
}

}  // namespace

bool Png_UnfilterRow(uint8_t filter, std::span<uint8_t> row, const uint8_t* above, size_t pixelBytes) {
    switch (pixelBytes) {
    case 1: return Unfilter<1>(filter, row, above);
    case 2: return Unfilter<2>(filter, row, above);
    case 3: return Unfilter<3>(filter, row, above);
    case 4: return Unfilter<4>(filter, row, above);
    case 6: return Unfilter<6>(filter, row, above);
    case 8: return Unfilter<8>(filter, row, above);
    default: return false;
    }
}
