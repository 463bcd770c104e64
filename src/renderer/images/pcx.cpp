/*
 * Turns an 8-bit, run-length encoded PCX file held in memory into a picture. R_DecodePCX takes the
 * file from both ends: the header and the runs from the front, the palette from the last 769
 * bytes. ReadIndexes unpacks the runs into colour indexes, which are looked up once the palette is
 * known to be there. Unsuitable files are reported by a message and give an empty picture.
 */
#include <algorithm>

#include "base/byte_reader.h"
#include "renderer/images/readers.h"
#include "renderer/imports.h"

namespace {

constexpr uint8_t PCX_MANUFACTURER = 10;
constexpr uint8_t PCX_VERSION = 5;
constexpr uint8_t PCX_RUN_LENGTH_ENCODING = 1;
constexpr int PCX_LONGEST_SIDE = 1023;
constexpr uint8_t RUN_MARK = 0xc0;
constexpr uint8_t PALETTE_MARK = 12;
constexpr size_t PALETTE_BYTES = 3 * 256;

struct pcxHeader_t {
    uint8_t manufacturer;
    uint8_t version;
    uint8_t encoding;
    uint8_t pixelBits;
    uint16_t firstX, firstY, lastX, lastY;
    uint8_t unread[53];
    uint8_t planes;
    uint16_t rowBytes;
    uint8_t filler[60];
};
static_assert(sizeof(pcxHeader_t) == 128);

bool IsSupported(const pcxHeader_t& header) {
    return header.manufacturer == PCX_MANUFACTURER && header.version == PCX_VERSION &&
           header.encoding == PCX_RUN_LENGTH_ENCODING && header.pixelBits == 8 && header.planes == 1 &&
           header.lastX < PCX_LONGEST_SIDE && header.lastY < PCX_LONGEST_SIDE;
}

// At least `count` of them, unless the file fails. A run may cross the end of a row.
std::vector<uint8_t> ReadIndexes(ByteReader& file, size_t count) {
    std::vector<uint8_t> indexes;
    while (indexes.size() < count && !file.Failed()) {
        const auto code = file.Read<uint8_t>();
        // The low six bits count the run: 0xc5 0x07 gives five sevens. An index of 0xc0 or more
        // needs a run even for one pixel, such as 0xc1 0xc8.
        if (code >= RUN_MARK)
            indexes.insert(indexes.end(), code - RUN_MARK, file.Read<uint8_t>());
        else
            indexes.push_back(code);
    }
    return indexes;
}

}  // namespace

picture_t R_DecodePCX(const char* name, std::span<const uint8_t> bytes) {
    ByteReader file{bytes};
    const auto header = file.Read<pcxHeader_t>();
    if (file.Failed()) {
        ri.Printf(PRINTLEVEL_ALL, "PCX truncated: %s\n", name);
        return {};
    }

    // Computed before the check because its message shows them; a last column of 65535 wraps to a
    // width of 0 here, but IsSupported refuses it.
    const auto width = static_cast<uint16_t>(header.lastX + 1);
    const auto height = static_cast<uint16_t>(header.lastY + 1);
    if (!IsSupported(header)) {
        ri.Printf(PRINTLEVEL_ALL, "Bad or unsupported pcx file %s (%dx%d@%d)\n", name, width, height, header.pixelBits);
        return {};
    }

    // Rows may hold filler past the width, which the lookup skips: with 6 bytes for 5 pixels, row
    // 2 starts at index 12.
    const size_t stride = std::max(header.rowBytes, width);
    const std::vector<uint8_t> indexes = ReadIndexes(file, stride * height);
    if (file.Failed()) {
        ri.Printf(PRINTLEVEL_ALL, "PCX file truncated: %s\n", name);
        return {};
    }
    // More than 768 bytes must be left, so that the mark and the palette do not overlap the runs.
    if (file.Remaining() <= PALETTE_BYTES || bytes.last(PALETTE_BYTES + 1)[0] != PALETTE_MARK) {
        ri.Printf(PRINTLEVEL_ALL, "PCX missing palette: %s\n", name);
        return {};
    }

    picture_t picture = Picture_New(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* color = &bytes.last(PALETTE_BYTES)[3 * indexes[y * stride + x]];
            Picture_Row(picture, y)[x] = {color[0], color[1], color[2], OPAQUE_ALPHA};
        }
    }
    return picture;
}
