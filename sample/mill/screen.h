// The pictures of the clip that the yard's screen plays: red for the first half of a second, then blue.
#pragma once

#include <cstdint>
#include <vector>

constexpr int SCREEN_FRAMES = 30;  // at 30 a second
constexpr int SCREEN_WIDTH = 64;
constexpr int SCREEN_HEIGHT = 128;

// As a binary PPM file.
std::vector<uint8_t> Mill_ScreenFrame(int frame);
