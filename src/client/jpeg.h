// JPEG pictures for the renderer, through libjpeg. What the library finds wrong is printed, and is no error.
#pragma once

#include <cstdint>
#include <span>

#include "renderer/renderer.h"

// Empty for a missing or damaged file. A picture of 2^29 pixels or more is a drop error.
picture_t LoadJPG(const char* name);

// `pixels` are RGB rows from the bottom up, each followed by `rowPadding` bytes. Returns the size of the result: 0,
// with a message, when it does not fit.
size_t SaveJPGToBuffer(std::span<uint8_t> buffer, int quality, int width, int height, std::span<const uint8_t> pixels,
                       int rowPadding);

// The same into a file of the home path; tells whether it was written.
bool SaveJPG(const char* name, int quality, int width, int height, std::span<const uint8_t> pixels, int rowPadding);
