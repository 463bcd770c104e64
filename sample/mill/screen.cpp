/*
 * Makes one frame of the clip in memory: a text header with the size and the highest channel
 * value, then three bytes for each pixel.
 */
#include "mill/screen.h"

#include <array>
#include <string>

namespace {

constexpr std::array<uint8_t, 3> RED = {230, 30, 30};
constexpr std::array<uint8_t, 3> BLUE = {30, 30, 230};

}  // namespace

std::vector<uint8_t> Mill_ScreenFrame(int frame) {
    const std::string header = "P6\n" + std::to_string(SCREEN_WIDTH) + " " + std::to_string(SCREEN_HEIGHT) + "\n255\n";
    std::vector<uint8_t> file(header.begin(), header.end());
    // Of the 30 frames, 0 to 14 are red and 15 to 29 blue.
    const std::array<uint8_t, 3>& color = frame < SCREEN_FRAMES / 2 ? RED : BLUE;
    for (int pixel = 0; pixel < SCREEN_WIDTH * SCREEN_HEIGHT; ++pixel)
        file.insert(file.end(), color.begin(), color.end());
    return file;
}
