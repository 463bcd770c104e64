// The RoQ codec: pictures built from codebooks of small blocks and from blocks moved out of the previous pictures, and
// sound coded as differences. It knows nothing of files and handles. Every chunk is checked against its own body and
// the frame before a byte is written, and a chunk that does not fit is refused.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// Chunk types. The file's header has the signature's type too.
enum roqChunkType_t : uint16_t {
    ROQ_SIGNATURE = 0x1084,
    ROQ_INFO = 0x1001,
    ROQ_CODEBOOK = 0x1002,
    ROQ_VQ_FRAME = 0x1011,
    ROQ_IGNORED = 0x1012,
    ROQ_EMPTY = 0x1013,
    ROQ_SOUND_MONO = 0x1020,
    ROQ_SOUND_STEREO = 0x1021,
    ROQ_PACKET = 0x1030,
};

constexpr int ROQ_HEADER_BYTES = 8;
constexpr uint32_t ROQ_LARGEST_CHUNK = 65536;
constexpr int ROQ_LARGEST_SIDE = 512;
constexpr int ROQ_MACROBLOCK_SIDE = 16;
constexpr int ROQ_SOUND_RATE = 22050;
constexpr int ROQ_FRAMES_PER_SECOND = 30;

struct roqChunkHeader_t {
    uint16_t type = 0;
    uint32_t size = 0;  // of the body, which follows the header
    uint16_t argument = 0;
};

roqChunkHeader_t RoQ_ReadHeader(std::span<const uint8_t, ROQ_HEADER_BYTES> bytes);

constexpr int RGBA_BYTES = 4;
constexpr size_t ROQ_FRAME_BYTES = size_t{ROQ_LARGEST_SIDE} * ROQ_LARGEST_SIDE * RGBA_BYTES;

// Two pictures, decoded into in turn, and the codebooks in RGBA. Too large for the stack.
struct roqDecoder_t {
    int width = 0;
    int height = 0;
    std::array<std::array<uint8_t, ROQ_FRAME_BYTES>, 2> frames;
    std::array<std::array<uint8_t, 2 * 2 * RGBA_BYTES>, 256> cells;
    std::array<std::array<uint8_t, 4 * 4 * RGBA_BYTES>, 256> blocks;
    std::array<std::array<uint8_t, 8 * 8 * RGBA_BYTES>, 256> expandedBlocks;  // each pixel doubled both ways
};

// Takes the size of the info chunk's body. False, and nothing changes, for a side of 0, above ROQ_LARGEST_SIDE or
// other than a multiple of ROQ_MACROBLOCK_SIDE.
bool RoQ_SetSize(roqDecoder_t& decoder, std::span<const uint8_t> info);

// False when the body is shorter than the cells and blocks that the argument counts. Blocks may name cells of an
// earlier codebook.
bool RoQ_ReadCodebook(roqDecoder_t& decoder, std::span<const uint8_t> body, uint16_t argument);

// Decodes the picture numbered `frameNumber` from 0 into frames[frameNumber % 2]; the first is copied into the other
// frame too. False, with the picture half done, when the body ends early or a block would be moved from outside the
// frame, and when no size was set.
bool RoQ_DecodeFrame(roqDecoder_t& decoder, std::span<const uint8_t> body, uint16_t argument, int frameNumber);

// Two channels of 16-bit samples at ROQ_SOUND_RATE: a mono chunk's sample goes to both. Returns the part of `output`
// that was filled; `output` needs room for two values per byte of the body.
std::span<const int16_t> RoQ_DecodeSound(std::span<const uint8_t> body, uint16_t argument, bool stereo,
                                         std::span<int16_t> output);
