/*
 * Decodes plain and run-length packed TGA files into RGBA pixels. ReadHeader refuses what the rest
 * can't handle and leaves the reader at the first pixel. R_DecodeTGA then checks the claimed size
 * against the bytes left, fills the picture in file order through ReadPixels or ReadPackets, and
 * turns it over at the end.
 */
#include <algorithm>

#include "base/byte_reader.h"
#include "base/error.h"
#include "renderer/images/readers.h"
#include "renderer/imports.h"

namespace {

enum tgaType_t : uint8_t { TGA_RGB = 2, TGA_GREY = 3, TGA_RUN_LENGTH = 10 };

constexpr uint8_t DESCRIPTOR_TOP_DOWN = 0x20;
constexpr uint8_t PACKET_REPEATS = 0x80;
constexpr size_t LONGEST_PACKET = 128;

// Read straight from the file's bytes, so the fields must keep this order and leave no padding.
struct tgaHeader_t {
    uint8_t idLength;
    uint8_t colorMapType;
    uint8_t type;
    uint8_t colorMap[5];
    uint16_t originX, originY;
    uint16_t width, height;
    uint8_t pixelBits;
    uint8_t descriptor;
};
static_assert(sizeof(tgaHeader_t) == 18);

[[noreturn]] void FailTruncated(const char* name) {
    Com_Error(ERROR_DROP, "LoadTGA: file truncated (%s)", name);
}

tgaHeader_t ReadHeader(const char* name, ByteReader& file) {
    const auto header = file.Read<tgaHeader_t>();
    if (file.Failed()) Com_Error(ERROR_DROP, "LoadTGA: header too short (%s)", name);
    if (header.type != TGA_RGB && header.type != TGA_GREY && header.type != TGA_RUN_LENGTH)
        Com_Error(ERROR_DROP, "LoadTGA: Only type 2 (RGB), 3 (gray), and 10 (RGB) TGA images supported");
    if (header.colorMapType != 0) Com_Error(ERROR_DROP, "LoadTGA: colormaps not supported");

    // A grey type with 24 or 32 bits passes too and is read as colour, while 8 bits pass only for
    // grey. After these checks a pixel takes 1, 3 or 4 bytes.
    const bool hasColor = header.pixelBits == 24 || header.pixelBits == 32;
    if (!hasColor && header.type != TGA_GREY)
        Com_Error(ERROR_DROP, "LoadTGA: Only 32 or 24 bit images supported (no colormaps)");
    if (!Picture_IsValidSize(header.width, header.height))
        Com_Error(ERROR_DROP, "LoadTGA: %s has an invalid image size", name);

    file.Skip(header.idLength);
    if (file.Failed()) Com_Error(ERROR_DROP, "LoadTGA: header too short (%s)", name);
    if (!hasColor && header.pixelBits != 8)
        Com_Error(ERROR_DROP, "LoadTGA: illegal pixel_size '%d' in file '%s'", header.pixelBits, name);
    return header;
}

// Fills `pixels` with the next ones of the file.
void ReadPixels(const char* name, ByteReader& file, size_t pixelBytes, std::span<rgba_t> pixels) {
    const uint8_t* stored = file.ReadBytes(std::ssize(pixels), pixelBytes).data();
    if (file.Failed()) FailTruncated(name);

    for (rgba_t& pixel : pixels) {
        // Colour is stored as blue, green, red, hence the reversed indices.
        if (pixelBytes == 1)
            pixel = {stored[0], stored[0], stored[0], OPAQUE_ALPHA};
        else
            pixel = {stored[2], stored[1], stored[0], pixelBytes == 4 ? stored[3] : OPAQUE_ALPHA};
        stored += pixelBytes;
    }
}

void ReadPackets(const char* name, ByteReader& file, size_t pixelBytes, std::span<rgba_t> pixels) {
    while (!pixels.empty()) {
        const auto packet = file.Read<uint8_t>();
        // The low seven bits hold the length less one and the top bit marks a repeat: 0x83 is one
        // stored pixel used 4 times. Runs may cross rows, and one that passes the picture's end is
        // cut short.
        const std::span<rgba_t> run = pixels.first(std::min(packet % LONGEST_PACKET + 1, pixels.size()));
        const bool repeats = packet & PACKET_REPEATS;
        ReadPixels(name, file, pixelBytes, repeats ? run.first(1) : run);
        if (repeats) std::fill(run.begin() + 1, run.end(), run[0]);
        pixels = pixels.subspan(run.size());
    }
}

}  // namespace

picture_t R_DecodeTGA(const char* name, std::span<const uint8_t> bytes) {
    ByteReader file{bytes};
    const tgaHeader_t header = ReadHeader(name, file);
    const size_t pixelBytes = header.pixelBits / 8;
    const bool packed = header.type == TGA_RUN_LENGTH;

    // The most pixels that the remaining bytes could give, tested before memory is taken for them.
    // 300 bytes at 3 per pixel allow 100, or 12800 when packed.
    const size_t mostPixels = file.Remaining() / pixelBytes * (packed ? LONGEST_PACKET : 1);
    if (size_t{header.width} * header.height > mostPixels) FailTruncated(name);

    picture_t picture = Picture_New(header.width, header.height);
    (packed ? ReadPackets : ReadPixels)(name, file, pixelBytes, Picture_Pixels(picture));
    // The file's first row is the bottom one. With a height of 5, rows 0 and 4 trade places, then
    // 1 and 3, and row 2 stays.
    for (int y = 0; y < picture.height / 2; ++y) {
        const std::span<rgba_t> row = Picture_Row(picture, y);
        std::swap_ranges(row.begin(), row.end(), Picture_Row(picture, picture.height - 1 - y).begin());
    }

    if (header.descriptor & DESCRIPTOR_TOP_DOWN)
        ri.Printf(PRINTLEVEL_DEVELOPER, "WARNING: '%s' TGA file header declares top-down image, ignoring\n", name);
    return picture;
}
