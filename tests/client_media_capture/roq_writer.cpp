/*
 * Builds RoQ files in memory by adding chunks to one byte buffer. Each call returns the writer, so
 * calls can be chained, and Chunk does not check its input, which lets tests write broken videos.
 */
#include "client_media_capture/roq_writer.h"

namespace {

constexpr uint16_t INFO = 0x1001;
constexpr uint16_t CODEBOOK = 0x1002;
constexpr uint16_t VQ_FRAME = 0x1011;
constexpr uint8_t NO_COLOR = 128;

void Append16(std::vector<uint8_t>& bytes, int value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

roqWriter_t& roqWriter_t::Chunk(uint16_t type, uint16_t argument, const std::vector<uint8_t>& body) {
    Append16(bytes, type);
    // The size is four bytes, lowest first, with the top one fixed at 0. A body of 70000 bytes,
    // 0x11170, is written as 70 11 01 00.
    Append16(bytes, static_cast<int>(body.size()));
    bytes.push_back(static_cast<uint8_t>(body.size() >> 16));
    bytes.push_back(0);
    Append16(bytes, argument);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return *this;
}

roqWriter_t& roqWriter_t::Info(int width, int height) {
    std::vector<uint8_t> body;
    for (const int value : {width, height, 8, 4}) Append16(body, value);
    return Chunk(INFO, 0, body);
}

roqWriter_t& roqWriter_t::GreyCodebook(uint8_t brightness) {
    // One cell and one block: the block's four zeros all name cell 0.
    return Chunk(CODEBOOK, 0x0101, {brightness, brightness, brightness, brightness, NO_COLOR, NO_COLOR, 0, 0, 0, 0});
}

// Four codes to a word: "copy block 0" for each, the block's number after each code.
roqWriter_t& roqWriter_t::PlainFrame(int blocks) {
    constexpr int COPY_ALL = 0xaaaa;
    std::vector<uint8_t> body;
    // A word holds codes for eight blocks, so the count is rounded up: 4 blocks still write one
    // word and eight numbers.
    for (int i = 0; i < blocks; i += 8) {
        Append16(body, COPY_ALL);
        body.insert(body.end(), 8, 0);
    }
    return Chunk(VQ_FRAME, 0, body);
}
