/*
 * Turns a BMP file held in memory into a picture. R_DecodeBMP reads the header and the palette,
 * CheckHeader vets the header, RowStride finds the distance between stored rows, and DecodePixel
 * converts the pixels. The checks must run before that, because the data offset and the sizes are
 * used as they stand afterwards. Bad input ends in a drop error, not in an empty picture.
 */
#include <cstdlib>

#include "base/byte_reader.h"
#include "base/error.h"
#include "base/scalar.h"
#include "renderer/images/readers.h"

namespace {

constexpr int PALETTE_SIZE = 256;
constexpr size_t ROW_ALIGNMENT = 4;

#pragma pack(push, 2)
// Packed to two bytes, because fileSize follows the two magic bytes directly; natural alignment
// would put it at offset 4 and make the header 56 bytes.
struct bmpHeader_t {
    char magic[2];
    uint32_t fileSize;
    uint32_t reserved;
    uint32_t dataOffset;
    uint32_t infoSize;
    int32_t width, height;
    uint16_t planes;
    uint16_t pixelBits;
    uint32_t compression;
    uint32_t unread[5];
};
#pragma pack(pop)
static_assert(sizeof(bmpHeader_t) == 54);

struct paletteEntry_t {
    uint8_t blue, green, red, spare;
};

void CheckHeader(const char* name, const bmpHeader_t& header, size_t fileSize) {
    if (header.dataOffset > fileSize) Com_Error(ERROR_DROP, "LoadBMP: invalid offset value in header (%s)", name);
    if (header.magic[0] != 'B' || header.magic[1] != 'M')
        Com_Error(ERROR_DROP, "LoadBMP: only Windows-style BMP files supported (%s)", name);
    if (header.fileSize != fileSize) {
        Com_Error(ERROR_DROP, "LoadBMP: header size does not match file size (%u vs. %u) (%s)", header.fileSize,
                  static_cast<unsigned>(fileSize), name);
    }
    if (header.compression != 0) Com_Error(ERROR_DROP, "LoadBMP: only uncompressed BMP files supported (%s)", name);
    if (header.pixelBits < 8) Com_Error(ERROR_DROP, "LoadBMP: monochrome and 4-bit BMP files not supported (%s)", name);
    if (header.pixelBits % 8 != 0 || header.pixelBits > 32)
        Com_Error(ERROR_DROP, "LoadBMP: illegal pixel_size '%hu' in file '%s'", header.pixelBits, name);
    // Widened first, because the absolute value of the lowest int32_t does not fit in 32 bits.
    if (!Picture_IsValidSize(header.width, std::abs(int64_t{header.height})))
        Com_Error(ERROR_DROP, "LoadBMP: %s has an invalid image size", name);
}

// Rows are padded, except in a file that is only long enough for its bare pixels.
size_t RowStride(const char* name, size_t rowBytes, size_t rowCount, size_t dataSize) {
    // Three pixels of 24 bits take 9 bytes, padded to 12. Two such rows need 12 + 9 = 21 bytes, as
    // the last row may lack its padding; 18 to 20 bytes mean bare rows, and fewer are an error.
    const size_t padded = Math_RoundUp(rowBytes, ROW_ALIGNMENT);
    if (padded * (rowCount - 1) + rowBytes <= dataSize) return padded;
    if (rowBytes * rowCount > dataSize) Com_Error(ERROR_DROP, "LoadBMP: file truncated (%s)", name);
    return rowBytes;
}

rgba_t DecodePixel(const uint8_t* stored, size_t pixelBytes, const RecordView<paletteEntry_t>& palette) {
    if (pixelBytes == 1) {
        const paletteEntry_t entry = palette[stored[0]];
        return {entry.red, entry.green, entry.blue, OPAQUE_ALPHA};
    }
    if (pixelBytes == 2) {
        // The cast drops the bits above the field: 0x7c00 gives red 31 << 3 = 248, and green and
        // blue 0.
        const auto fiveBitsFrom = [stored](int bit) {
            return static_cast<uint8_t>(Bytes_Load<uint16_t>(stored) >> bit << 3);
        };
        return {fiveBitsFrom(10), fiveBitsFrom(5), fiveBitsFrom(0), OPAQUE_ALPHA};
    }
    return {stored[2], stored[1], stored[0], pixelBytes == 4 ? stored[3] : OPAQUE_ALPHA};
}

}  // namespace

picture_t R_DecodeBMP(const char* name, std::span<const uint8_t> bytes) {
    ByteReader file{bytes};
    const auto header = file.Read<bmpHeader_t>();
    // A count of 0 reads no palette; DecodePixel looks at it for one-byte pixels only.
    const auto palette = file.ReadArray<paletteEntry_t>(header.pixelBits == 8 ? PALETTE_SIZE : 0);
    if (file.Failed()) Com_Error(ERROR_DROP, "LoadBMP: header too short (%s)", name);
    CheckHeader(name, header, bytes.size());

    const std::span<const uint8_t> data = bytes.subspan(header.dataOffset);
    const size_t pixelBytes = header.pixelBits / 8;
    const int height = std::abs(header.height);
    const size_t stride = RowStride(name, header.width * pixelBytes, height, data.size());

    picture_t picture = Picture_New(header.width, height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* stored = &data[y * stride];
        // The first stored row is the bottom one: with a height of 4 it lands in row 3.
        for (rgba_t& pixel : Picture_Row(picture, height - 1 - y)) {
            pixel = DecodePixel(stored, pixelBytes, palette);
            stored += pixelBytes;
        }
    }
    return picture;
}
