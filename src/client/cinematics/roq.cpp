/*
 * Turns chunk bodies into RGBA pictures and 16-bit sound. A codebook is converted to RGBA once, as
 * 2 x 2 cells, 4 x 4 blocks and those blocks doubled to 8 x 8, so that decoding a picture is only
 * copying. A picture is walked in 16 x 16 squares, where two-bit codes choose how each 8 x 8 part,
 * and each 4 x 4 part of a split one, is filled. Size, codebooks and both pictures live in the
 * caller's roqDecoder_t: the size has to be set first, and a codebook read before the pictures
 * that use it. Sound keeps no state between chunks.
 */
#include "client/cinematics/roq.h"

#include <algorithm>
#include <cstring>

#include "base/byte_reader.h"

namespace {

constexpr int CODEBOOK_ENTRIES = 256;
constexpr int CELL_BYTES = 6;   // four brightnesses and two colour differences
constexpr int BLOCK_BYTES = 4;  // four cell numbers
constexpr int CODES_PER_WORD = 8;
constexpr int CODE_BITS = 2;
constexpr int CODE_MASK = 3;
constexpr int FIXED_SHIFT = 6;
constexpr int LARGEST_LEVEL = 255;
constexpr int LARGEST_SAMPLE_CODE = 127;
constexpr int16_t NEGATIVE_SAMPLE = 128;

enum vqCode_t { CODE_SKIP, CODE_MOVE, CODE_BLOCK, CODE_SPLIT };

// In the fixed point of FIXED_SHIFT bits, by the byte of brightness or colour difference.
struct colorTables_t {
    std::array<int, 256> brightness;
    std::array<int, 256> blueOfU;
    std::array<int, 256> redOfV;
    std::array<int, 256> greenOfU;
    std::array<int, 256> greenOfV;
};

// The 32 is half of 64, so that the later shift by FIXED_SHIFT rounds to nearest. Green adds two
// entries, and only greenOfV carries the 32, or it would be rounded twice.
constexpr colorTables_t MakeColorTables() {
    colorTables_t tables = {};
    for (int j = 0; j < 256; ++j) {
        const double x = 2 * j - LARGEST_LEVEL;
        tables.blueOfU[j] = static_cast<int>(x * 57.204 + 32);
        tables.redOfV[j] = static_cast<int>(x * 45.364 + 32);
        tables.greenOfU[j] = static_cast<int>(x * -11.51248);
        tables.greenOfV[j] = static_cast<int>(x * -23.35248 + 32);
        // The top six bits of j fill the fraction: 255 becomes 16320 + 63 = 16383, which shifts
        // back to 255.
        tables.brightness[j] = j << FIXED_SHIFT | j >> 2;
    }
    return tables;
}

constexpr colorTables_t COLOR_TABLES = MakeColorTables();

// A code's low seven bits are squared and its top bit is the sign: code 3 is +9, code 130 is -4,
// and both 0 and 128 leave the sample as it was. The largest step, 127 * 127 = 16129, fits an
// int16_t.
constexpr std::array<int16_t, 256> MakeSampleSteps() {
    std::array<int16_t, 256> steps = {};
    for (int k = 0; k <= LARGEST_SAMPLE_CODE; ++k) {
        steps[k] = static_cast<int16_t>(k * k);
        steps[NEGATIVE_SAMPLE + k] = static_cast<int16_t>(-k * k);
    }
    return steps;
}

constexpr std::array<int16_t, 256> SAMPLE_STEPS = MakeSampleSteps();

// The clamp is needed because brightness and colour difference can add up to more than a byte
// holds: y = 255 with v = 255 gives red 16383 + 11599 = 27982, which shifts to 437 and would wrap
// without it.
uint8_t Level(int fixed) {
    return static_cast<uint8_t>(std::clamp(fixed >> FIXED_SHIFT, 0, LARGEST_LEVEL));
}

void StorePixel(uint8_t* pixel, int y, int u, int v) {
    const colorTables_t& t = COLOR_TABLES;
    const int brightness = t.brightness[y];
    pixel[0] = Level(brightness + t.redOfV[v]);
    pixel[1] = Level(brightness + t.greenOfU[u] + t.greenOfV[v]);
    pixel[2] = Level(brightness + t.blueOfU[u]);
    pixel[3] = LARGEST_LEVEL;
}

// Copies a square of `side` pixels between pictures whose rows are `rowBytes` long.
void CopySquare(uint8_t* to, size_t toRowBytes, const uint8_t* from, size_t fromRowBytes, int side) {
    for (int row = 0; row < side; ++row)
        std::memcpy(to + row * toRowBytes, from + row * fromRowBytes, static_cast<size_t>(side) * RGBA_BYTES);
}

// The cells of a 4 x 4 block in their order: top left, top right, bottom left, bottom right.
void StoreBlock(std::span<uint8_t, 4 * 4 * RGBA_BYTES> block, const roqDecoder_t& decoder,
                std::span<const uint8_t, BLOCK_BYTES> cellNumbers) {
    constexpr size_t ROW = 4 * RGBA_BYTES;
    constexpr size_t CELL_ROW = 2 * RGBA_BYTES;
    for (int quarter = 0; quarter < 4; ++quarter) {
        // Quarter 3 starts at 1 * 2 * 16 + 1 * 8 = byte 40, which is column 2 of row 2.
        uint8_t* corner = block.data() + (quarter / 2) * 2 * ROW + (quarter % 2) * CELL_ROW;
        CopySquare(corner, ROW, decoder.cells[cellNumbers[quarter]].data(), CELL_ROW, 2);
    }
}

// Halving the coordinates doubles each pixel both ways: x = 5, y = 3 takes pixel 1 * 4 + 2 = 6 of
// the block.
void Expand(std::span<uint8_t, 8 * 8 * RGBA_BYTES> expanded, std::span<const uint8_t, 4 * 4 * RGBA_BYTES> block) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            std::memcpy(&expanded[(y * 8 + x) * RGBA_BYTES], &block[(y / 2 * 4 + x / 2) * RGBA_BYTES], RGBA_BYTES);
}

// The codes come eight to a word, from the top bits down; the bytes that they use follow in between.
class codeStream_t {
public:
    explicit codeStream_t(std::span<const uint8_t> body) : reader_{body} {}

    int Code() {
        // The next word is fetched only when a ninth code is asked for. Fetching it along with the
        // eighth would swallow the bytes that belong to the eighth code. A word of 0x6C00 yields
        // 1, 2, 3 and then zeros.
        if (left_ == 0) {
            word_ = reader_.Read<uint16_t>();
            left_ = CODES_PER_WORD;
        }
        --left_;
        return word_ >> (left_ * CODE_BITS) & CODE_MASK;
    }
    uint8_t Byte() { return reader_.Read<uint8_t>(); }
    std::span<const uint8_t, BLOCK_BYTES> Cells() { return reader_.ReadBytes(BLOCK_BYTES).first<BLOCK_BYTES>(); }
    bool Failed() const { return reader_.Failed(); }

private:
    ByteReader reader_;
    uint16_t word_ = 0;
    int left_ = 0;
};

struct frameWork_t {
    roqDecoder_t& decoder;
    uint8_t* picture;
    const uint8_t* previous;  // the other picture, which blocks are moved out of
    // Rows are packed to the width of the video, not to ROQ_LARGEST_SIDE.
    size_t rowBytes;
    int meanX, meanY;
    int motionScale;  // pictures four times as wide as high move in steps of two
    codeStream_t codes;
};

// False when the block would come from outside the picture.
bool MoveBlock(frameWork_t& work, int x, int y, int side) {
    const uint8_t k = work.codes.Byte();
    // The high four bits move across and the low four down, each from -8 to 7, plus the mean of
    // the whole picture. With k = 0x9A, meanX = 3 and a scale of 1, the block comes from 1 + 3 = 4
    // pixels further left.
    const int fromX = x - ((k >> 4) - 8 + work.meanX) * work.motionScale;
    const int fromY = y - ((k & 15) - 8 + work.meanY) * work.motionScale;
    // This has to be tested before the copy, since the byte read decides where the source lies.
    // The whole square must fit, hence the subtraction of the side.
    if (work.codes.Failed() || fromX < 0 || fromY < 0 || fromX > work.decoder.width - side ||
        fromY > work.decoder.height - side)
        return false;

    CopySquare(work.picture + y * work.rowBytes + x * RGBA_BYTES, work.rowBytes,
               work.previous + fromY * work.rowBytes + fromX * RGBA_BYTES, work.rowBytes, side);
    return true;
}

// Fills 4 x 4 pixels. A skip writes nothing, so the pixels stay as they were in this buffer, which
// is the picture before the previous one.
bool DecodeSubBlock(frameWork_t& work, int x, int y) {
    constexpr size_t CELL_ROW = 2 * RGBA_BYTES;
    uint8_t* corner = work.picture + y * work.rowBytes + x * RGBA_BYTES;
    switch (work.codes.Code()) {
    case CODE_SKIP: return !work.codes.Failed();
    case CODE_MOVE: return MoveBlock(work, x, y, 4);
    case CODE_BLOCK:
        // Failure may be tested after the copy here: the number is a uint8_t and the codebook has
        // 256 entries, so whatever a failed read returns, it indexes within the array.
        CopySquare(corner, work.rowBytes, work.decoder.blocks[work.codes.Byte()].data(), 4 * RGBA_BYTES, 4);
        return !work.codes.Failed();
    default:
        for (int quarter = 0; quarter < 4; ++quarter) {
            const uint8_t cell = work.codes.Byte();
            uint8_t* to = corner + (quarter / 2) * 2 * work.rowBytes + (quarter % 2) * CELL_ROW;
            CopySquare(to, work.rowBytes, work.decoder.cells[cell].data(), CELL_ROW, 2);
        }
        return !work.codes.Failed();
    }
}

// Works like DecodeSubBlock at twice the side: a block number takes the doubled block, and a split
// reads a further code for each 4 x 4 part. Codes and their bytes are interleaved, so parts must
// be visited in exactly this order.
bool DecodeQuadrant(frameWork_t& work, int x, int y) {
    switch (work.codes.Code()) {
    case CODE_SKIP: return !work.codes.Failed();
    case CODE_MOVE: return MoveBlock(work, x, y, 8);
    case CODE_BLOCK: {
        const auto& expanded = work.decoder.expandedBlocks[work.codes.Byte()];
        CopySquare(work.picture + y * work.rowBytes + x * RGBA_BYTES, work.rowBytes, expanded.data(), 8 * RGBA_BYTES,
                   8);
        return !work.codes.Failed();
    }
    default:
        for (int quarter = 0; quarter < 4; ++quarter) {
            if (!DecodeSubBlock(work, x + (quarter % 2) * 4, y + (quarter / 2) * 4)) return false;
        }
        return true;
    }
}

}  // namespace

// Values are put together byte by byte, low byte first, whatever the byte order of the machine.
// The size takes three bytes and so stays below 2^24; byte 5 plays no part.
roqChunkHeader_t RoQ_ReadHeader(std::span<const uint8_t, ROQ_HEADER_BYTES> bytes) {
    return {static_cast<uint16_t>(bytes[0] | bytes[1] << 8),
            static_cast<uint32_t>(bytes[2] | bytes[3] << 8 | bytes[4] << 16),
            static_cast<uint16_t>(bytes[6] | bytes[7] << 8)};
}

bool RoQ_SetSize(roqDecoder_t& decoder, std::span<const uint8_t> info) {
    ByteReader reader{info};
    const int width = reader.Read<uint16_t>();
    const int height = reader.Read<uint16_t>();
    // Multiples of 16 let the decoder step in whole squares without testing each write, and the
    // upper limit keeps the picture inside its buffer. 512 x 256 passes; a side of 500 leaves 4
    // over and is refused.
    const auto fits = [](int side) { return side > 0 && side <= ROQ_LARGEST_SIDE && side % ROQ_MACROBLOCK_SIDE == 0; };
    if (reader.Failed() || !fits(width) || !fits(height)) return false;

    decoder.width = width;
    decoder.height = height;
    return true;
}

// A count of 0 stands for 256. So does a count of 0 blocks when the whole argument is 0, and when the body holds
// exactly 256 of them after the cells, which is how an encoder writes 256 blocks made of fewer cells.
bool RoQ_ReadCodebook(roqDecoder_t& decoder, std::span<const uint8_t> body, uint16_t argument) {
    // The high byte counts cells and the low byte blocks: 0x0A05 means 10 cells in 60 bytes, then
    // 5 blocks in 20. With 0x8000 there are 128 cells, and a body of 768 + 1024 = 1792 bytes means
    // 256 blocks, one of 768 none.
    const int cellCount = (argument >> 8) == 0 ? CODEBOOK_ENTRIES : argument >> 8;
    int blockCount = argument & 0xff;
    if (blockCount == 0 &&
        (argument == 0 || body.size() == static_cast<size_t>(cellCount) * CELL_BYTES + CODEBOOK_ENTRIES * BLOCK_BYTES))
        blockCount = CODEBOOK_ENTRIES;

    ByteReader reader{body};
    const auto cellBytes = reader.ReadBytes(cellCount * CELL_BYTES);
    const auto blockBytes = reader.ReadBytes(blockCount * BLOCK_BYTES);
    // Both parts are taken before anything is stored, so a short body leaves the old codebook
    // whole.
    if (reader.Failed()) return false;

    // Cells go first because StoreBlock copies from them. Entries beyond the counts keep their
    // earlier contents.
    for (int i = 0; i < cellCount; ++i) {
        const uint8_t* cell = &cellBytes[i * CELL_BYTES];
        for (int pixel = 0; pixel < 4; ++pixel)
            StorePixel(&decoder.cells[i][pixel * RGBA_BYTES], cell[pixel], cell[4], cell[5]);
    }
    for (int i = 0; i < blockCount; ++i) {
        StoreBlock(decoder.blocks[i], decoder, blockBytes.subspan(i * BLOCK_BYTES).first<BLOCK_BYTES>());
        Expand(decoder.expandedBlocks[i], decoder.blocks[i]);
    }
    return true;
}

bool RoQ_DecodeFrame(roqDecoder_t& decoder, std::span<const uint8_t> body, uint16_t argument, int frameNumber) {
    if (decoder.width == 0) return false;

    // The two buffers swap roles with each number, so pictures must be numbered without gaps for
    // `previous` to be the last one decoded. The number must not be negative, as -1 % 2 is -1.
    const int current = frameNumber % 2;
    // The two means are signed bytes: an argument of 0xFF02 gives meanX = -1 and meanY = 2. A 512
    // x 128 video has a motionScale of 2, a 512 x 256 one of 1.
    frameWork_t work = {.decoder = decoder,
                        .picture = decoder.frames[current].data(),
                        .previous = decoder.frames[1 - current].data(),
                        .rowBytes = static_cast<size_t>(decoder.width) * RGBA_BYTES,
                        .meanX = static_cast<int8_t>(argument >> 8),
                        .meanY = static_cast<int8_t>(argument & 0xff),
                        .motionScale = decoder.width == 4 * decoder.height ? 2 : 1,
                        .codes = codeStream_t{body}};

    for (int y = 0; y < decoder.height; y += ROQ_MACROBLOCK_SIDE) {
        for (int x = 0; x < decoder.width; x += ROQ_MACROBLOCK_SIDE) {
            for (int quadrant = 0; quadrant < 4; ++quadrant) {
                if (!DecodeQuadrant(work, x + (quadrant % 2) * 8, y + (quadrant / 2) * 8)) return false;
            }
        }
    }
    // Picture 1 goes into the other buffer, where a skipped part shows what is already there.
    // Without this copy that would not be picture 0.
    if (frameNumber == 0) {
        const size_t bytes = work.rowBytes * decoder.height;
        std::memcpy(decoder.frames[1].data(), decoder.frames[0].data(), bytes);
    }
    return true;
}

std::span<const int16_t> RoQ_DecodeSound(std::span<const uint8_t> body, uint16_t argument, bool stereo,
                                         std::span<int16_t> output) {
    // Encoders let a step overshoot the range, so the sum stops at its ends; wrapping round would make a loud click.
    const auto add = [](int16_t& predictor, uint8_t code) {
        return predictor = static_cast<int16_t>(std::clamp(predictor + SAMPLE_STEPS[code], INT16_MIN, INT16_MAX));
    };
    if (!stereo) {
        const size_t frames = std::min(body.size(), output.size() / 2);
        // A mono chunk brings its whole starting sample in the argument, so a lost chunk does not
        // upset the next.
        auto predictor = static_cast<int16_t>(argument);
        for (size_t i = 0; i < frames; ++i) output[2 * i] = output[2 * i + 1] = add(predictor, body[i]);
        return output.first(2 * frames);
    }

    // An odd last byte is dropped, and so is whatever does not fit the output.
    const size_t frames = std::min(body.size() / 2, output.size() / 2);
    // Each channel starts from one byte of the argument, used as the high byte of its sample:
    // 0x1280 starts the left at 0x1200 = 4608 and the right at 0x8000 = -32768.
    auto left = static_cast<int16_t>(argument & 0xff00);
    auto right = static_cast<int16_t>(argument << 8);
    for (size_t i = 0; i < frames; ++i) {
        output[2 * i] = add(left, body[2 * i]);
        output[2 * i + 1] = add(right, body[2 * i + 1]);
    }
    return output.first(2 * frames);
}
