// Picture files put together from their fields, so that each can be wrong in its own way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using fileBytes_t = std::vector<uint8_t>;

struct pngChunk_t {
    std::string type;
    fileBytes_t data;
};

struct pngFields_t {
    uint32_t width = 1, height = 1;
    uint8_t depth = 8;
    uint8_t colorType = 0;
    bool interlaced = false;
    std::vector<pngChunk_t> chunks;  // between the header and the data
    fileBytes_t rows;                // before compression, each behind its filter's number
};

fileBytes_t Test_MakePNG(const pngFields_t& fields);
fileBytes_t Test_MakeTGA(uint8_t type, uint16_t width, uint16_t height, uint8_t pixelBits, const fileBytes_t& data);

// `data` includes any palette; the pixels begin `paletteBytes` into it.
fileBytes_t Test_MakeBMP(int32_t width, int32_t height, uint16_t pixelBits, const fileBytes_t& data,
                         uint32_t paletteBytes = 0);

// Colour i of its palette is (i, 0, 255 - i).
fileBytes_t Test_MakePCX(uint16_t width, uint16_t height, uint16_t rowBytes, const fileBytes_t& data);
