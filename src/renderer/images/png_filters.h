// The row filters of PNG files, which store each byte as its difference from a prediction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Restores a row in place from the restored row above it, which is as long. False for an unknown filter.
bool Png_UnfilterRow(uint8_t filter, std::span<uint8_t> row, const uint8_t* above, size_t pixelBytes);
