// A bytecode module in the making, and the files that the engine reads it from.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct moduleSymbol_t {
    int32_t instruction = 0;
    std::string name;
};

struct moduleImage_t {
    int32_t instructionCount = 0;
    std::vector<uint8_t> code;
    std::vector<uint8_t> data;  // from address 0
    int32_t bssLength = 0;
    std::vector<int32_t> jumpTargets;
    std::vector<moduleSymbol_t> symbols;
};

// The second version holds its jump targets; the first leaves them to a file of their own.
enum imageVersion_t { IMAGE_VERSION_1, IMAGE_VERSION_2 };

// The ".yvm" file.
std::vector<uint8_t> Image_Write(const moduleImage_t& image, imageVersion_t version = IMAGE_VERSION_2);

// The ".jts" file that belongs to the first version of the image.
std::vector<uint8_t> Image_WriteJumpTargets(const moduleImage_t& image);

// The ".map" file.
std::string Image_WriteSymbols(const moduleImage_t& image);
