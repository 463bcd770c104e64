// RoQ files made in code, chunk by chunk, for the tests and fuzz targets of videos.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

struct roqWriter_t {
    std::vector<uint8_t> bytes = {0x84, 0x10, 0xff, 0xff, 0xff, 0xff, 30, 0};

    roqWriter_t& Chunk(uint16_t type, uint16_t argument, const std::vector<uint8_t>& body);
    roqWriter_t& Info(int width, int height);

    // One grey cell, and one block made of it.
    roqWriter_t& GreyCodebook(uint8_t brightness);

    // Every 8 x 8 block of a picture of `blocks` of them copies the one block of the codebook.
    roqWriter_t& PlainFrame(int blocks);
};
