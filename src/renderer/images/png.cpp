/*
 * Turns a PNG file held in memory into a picture. SplitChunks cuts the file into chunks,
 * ReadHeader and ReadColors fill a pngFormat_t from them, JoinDataChunks and Inflate recover the
 * filtered rows, and DecodeRows undoes the filters and writes the pixels. The header must be read
 * first, because the palette, the transparent colour and the row sizes depend on it. The chunks
 * are views into the file's bytes, which have to outlive them. A failed step gives an empty
 * picture.
 */
#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "base/byte_reader.h"
#include "renderer/images/png_filters.h"
#include "renderer/images/readers.h"
#include "renderer/imports.h"

namespace {

constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";
constexpr size_t CHUNK_TYPE_SIZE = 4;
constexpr size_t CHUNK_CRC_SIZE = 4;
constexpr size_t HEADER_CHUNK_SIZE = 13;
constexpr size_t PALETTE_SIZE = 256;
constexpr size_t ZLIB_HEADER_SIZE = 2;
constexpr size_t ZLIB_CHECK_SIZE = 4;
constexpr size_t DEFLATE_BEST_RATIO = 1032;

enum colorType_t : uint8_t { PNG_GREY = 0, PNG_RGB = 2, PNG_PALETTE = 3, PNG_GREY_ALPHA = 4, PNG_RGB_ALPHA = 6 };

struct chunk_t {
    std::string_view type;
    std::span<const uint8_t> data;
};

struct pngFormat_t {
    uint32_t width, height;
    uint8_t depth;
    uint8_t colorType;
    bool interlaced;
    int channels;

    // The colour of each sample, for one channel of at most eight bits.
    std::array<rgba_t, PALETTE_SIZE> palette;

    // The bytes of the one transparent colour, as a row holds them.
    std::vector<uint8_t> colorKey;

    size_t PixelBytes() const { return std::max(1, channels * depth / 8); }
    // Rounded up to whole bytes: 10 pixels of 1 bit take 2.
    size_t RowBytes(size_t pixels) const { return (pixels * channels * depth + 7) / 8; }
    bool UsesPalette() const { return channels == 1 && depth <= 8; }
};

// The pixels that one pass holds.
struct pass_t {
    uint32_t firstColumn, firstRow, columnStep, rowStep;

    // Counts the columns a pass reaches: with a first column of 4 and a step of 8, a width of 5
    // gives (5 + 7 - 4) / 8 = 1 and a width of 4 gives 0. Adding before subtracting keeps the
    // unsigned sum from going below zero.
    size_t Width(const pngFormat_t& format) const { return (format.width + columnStep - 1 - firstColumn) / columnStep; }
    size_t Height(const pngFormat_t& format) const {
        // A pass without columns has no rows either, so no filter bytes are expected for it.
        return Width(format) == 0 ? 0 : (format.height + rowStep - 1 - firstRow) / rowStep;
    }
};

// An image without interlacing is treated as one pass with steps of 1, so both kinds share the
// same code.
constexpr pass_t SINGLE_PASS[] = {{0, 0, 1, 1}};
constexpr pass_t ADAM7_PASSES[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

std::span<const pass_t> PassesOf(const pngFormat_t& format) {
    if (format.interlaced) return ADAM7_PASSES;
    return SINGLE_PASS;
}

// Up to the end chunk; none when one of them leaves the file.
std::vector<chunk_t> SplitChunks(std::span<const uint8_t> bytes) {
    ByteReader file{bytes};
    if (Bytes_AsText(file.ReadBytes(PNG_SIGNATURE.size())) != PNG_SIGNATURE) return {};

    std::vector<chunk_t> chunks;
    // The bytes may also run out right after a chunk other than the end one; JoinDataChunks then
    // decides whether the pixel data was cut.
    while (file.Remaining() > 0 && (chunks.empty() || chunks.back().type != "IEND")) {
        const uint32_t length = Endian_Swap32(file.Read<uint32_t>());
        const std::string_view type = Bytes_AsText(file.ReadBytes(CHUNK_TYPE_SIZE));
        chunks.push_back({type, file.ReadBytes(length)});
        file.Skip(CHUNK_CRC_SIZE);
        if (file.Failed()) return {};
    }
    return chunks;
}

// The chunks from the first of that type on.
std::span<const chunk_t> From(std::span<const chunk_t> chunks, std::string_view type) {
    return {std::ranges::find(chunks, type, &chunk_t::type), chunks.end()};
}

// 0 for a combination that the format does not have.
int CountChannels(uint8_t colorType, uint8_t depth) {
    const bool packed = depth == 1 || depth == 2 || depth == 4;
    const bool whole = depth == 8 || depth == 16;
    switch (colorType) {
    case PNG_GREY: return packed || whole ? 1 : 0;
    case PNG_PALETTE: return packed || depth == 8 ? 1 : 0;
    case PNG_GREY_ALPHA: return whole ? 2 : 0;
    case PNG_RGB: return whole ? 3 : 0;
    case PNG_RGB_ALPHA: return whole ? 4 : 0;
    default: return 0;
    }
}

bool ReadHeader(const char* name, const chunk_t& chunk, pngFormat_t& format) {
    if (chunk.type != "IHDR" || chunk.data.size() != HEADER_CHUNK_SIZE) return false;

    ByteReader header{chunk.data};
    format.width = Endian_Swap32(header.Read<uint32_t>());
    format.height = Endian_Swap32(header.Read<uint32_t>());
    if (!Picture_IsValidSize(format.width, format.height)) {
        ri.Printf(PRINTLEVEL_WARNING, "%s: invalid image size\n", name);
        return false;
    }

    format.depth = header.Read<uint8_t>();
    format.colorType = header.Read<uint8_t>();
    format.channels = CountChannels(format.colorType, format.depth);
    const auto compression = header.Read<uint8_t>();
    const auto filtering = header.Read<uint8_t>();
    const auto interlacing = header.Read<uint8_t>();
    format.interlaced = interlacing == 1;
    return format.channels > 0 && compression == 0 && filtering == 0 && interlacing <= 1;
}

bool ReadPalette(std::span<const uint8_t> entries, pngFormat_t& format) {
    if (entries.empty() || entries.size() % 3 != 0 || entries.size() / 3 > PALETTE_SIZE) return false;

    // Entries that the file leaves out stay opaque black, so a sample beyond them still finds a
    // colour.
    format.palette.fill({0, 0, 0, OPAQUE_ALPHA});
    for (size_t i = 0; i < entries.size() / 3; ++i)
        format.palette[i] = {entries[3 * i], entries[3 * i + 1], entries[3 * i + 2], OPAQUE_ALPHA};
    return true;
}

void MakeGreyPalette(pngFormat_t& format) {
    const int brightest = (1 << format.depth) - 1;
    for (int sample = 0; sample <= brightest; ++sample) {
        // The factor has no remainder at these depths: 2 bits give 255 / 3 = 85 and the greys 0,
        // 85, 170 and 255.
        const auto grey = static_cast<uint8_t>(sample * (UINT8_MAX / brightest));
        format.palette[sample] = {grey, grey, grey, OPAQUE_ALPHA};
    }
}

bool ReadTransparency(std::span<const uint8_t> values, pngFormat_t& format) {
    if (format.colorType == PNG_PALETTE) {
        if (values.size() > PALETTE_SIZE) return false;
        for (size_t i = 0; i < values.size(); ++i) format.palette[i].a = values[i];
        return true;
    }
    if (format.colorType != PNG_GREY && format.colorType != PNG_RGB) return false;
    // The colour has two bytes for each channel, the high one first. Up to 8 bits the low byte
    // holds the sample, so the odd positions are taken.
    if (values.size() != format.channels * sizeof(uint16_t)) return false;

    if (format.UsesPalette())
        format.palette[values[1]].a = 0;
    else if (format.depth == 16)
        format.colorKey.assign(values.begin(), values.end());
    else
        format.colorKey = {values[1], values[3], values[5]};
    return true;
}

bool ReadColors(std::span<const chunk_t> chunks, pngFormat_t& format) {
    if (format.colorType == PNG_PALETTE) {
        // Narrowed for good, so that for this colour type only a tRNS chunk after the palette
        // counts.
        chunks = From(chunks, "PLTE");
        if (chunks.empty() || !ReadPalette(chunks[0].data, format)) return false;
    } else if (format.UsesPalette()) {
        MakeGreyPalette(format);
    }
    chunks = From(chunks, "tRNS");
    return chunks.empty() || ReadTransparency(chunks[0].data, format);
}

// Nothing when no other chunk follows them, for then the file was cut.
std::vector<uint8_t> JoinDataChunks(std::span<const chunk_t> chunks) {
    chunks = From(chunks, "IDAT");
    const auto end = std::ranges::find_if(chunks, [](const chunk_t& chunk) { return chunk.type != "IDAT"; });
    if (end == chunks.end()) return {};

    std::vector<uint8_t> stream;
    // The distance from the first data to the chunk after the run also spans the chunk headers
    // between, so it is a little more than needed and the vector does not grow again.
    stream.reserve(end->data.data() - chunks[0].data.data());
    for (const chunk_t& chunk : std::span{chunks.begin(), end})
        stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
    return stream;
}

// Nothing unless the stream holds exactly `size` bytes.
std::vector<uint8_t> Inflate(std::span<uint8_t> stream, size_t size) {
    // Deflate cannot shrink data more than about 1032 times, so a size that the stream could never
    // fill is refused before memory is set aside for it. The first test keeps the subtraction for
    // avail_in above zero.
    if (stream.size() <= ZLIB_HEADER_SIZE + ZLIB_CHECK_SIZE || size / DEFLATE_BEST_RATIO > stream.size()) return {};

    std::vector<uint8_t> rows(size);
    z_stream inflater = {};
    inflater.next_in = stream.data() + ZLIB_HEADER_SIZE;
    inflater.avail_in = static_cast<uInt>(stream.size() - ZLIB_HEADER_SIZE - ZLIB_CHECK_SIZE);
    inflater.next_out = rows.data();
    inflater.avail_out = static_cast<uInt>(size);
    // Negative window bits make zlib expect bare deflate data, which fits the header and check
    // value having been left out above.
    if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK) return {};

    // The stream's end rules out a cut stream or too many bytes, and no space left rules out too
    // few.
    const bool exact = inflate(&inflater, Z_FINISH) == Z_STREAM_END && inflater.avail_out == 0;
    inflateEnd(&inflater);
    if (!exact) return {};
    return rows;
}

void ConvertIndexedRow(const pngFormat_t& format, const uint8_t* row, size_t width, rgba_t* out, size_t step) {
    const int depth = format.depth;
    const int mask = (1 << depth) - 1;
    // Samples are packed from the high bits down: at 2 bits, pixel 1 starts at bit 2 and is
    // shifted right by 8 - 2 - 2 = 4.
    for (size_t x = 0, bit = 0; x < width; ++x, bit += depth)
        out[x * step] = format.palette[row[bit / 8] >> (8 - depth - bit % 8) & mask];
}

// A sample of 16 bits gives its first, high byte.
template <int CHANNELS>
void ConvertDirectRow(const pngFormat_t& format, const uint8_t* row, size_t width, rgba_t* out, size_t step) {
    const size_t sample = format.depth / 8;
    for (size_t x = 0; x < width; ++x, row += CHANNELS * sample, out += step) {
        // An even number of channels means that the last one is alpha.
        const uint8_t alpha = CHANNELS % 2 == 0 ? row[(CHANNELS - 1) * sample] : OPAQUE_ALPHA;
        *out =
            CHANNELS < 3 ? rgba_t{row[0], row[0], row[0], alpha} : rgba_t{row[0], row[sample], row[2 * sample], alpha};
    }
}

// Writes every `step`-th pixel from `out` on.
void ConvertRow(const pngFormat_t& format, const uint8_t* row, size_t width, rgba_t* out, size_t step) {
    if (format.UsesPalette()) return ConvertIndexedRow(format, row, width, out, step);
    // The stored bytes are already in the order of rgba_t. No key is skipped by returning, as
    // ReadTransparency refuses one for this colour type.
    if (format.channels == 4 && format.depth == 8 && step == 1) {
        std::memcpy(out, row, width * sizeof(rgba_t));
        return;
    }

    constexpr std::array CONVERTERS = {ConvertDirectRow<1>, ConvertDirectRow<2>, ConvertDirectRow<3>,
                                       ConvertDirectRow<4>};
    CONVERTERS[format.channels - 1](format, row, width, out, step);

    // Compared with the stored bytes, because the converted pixel has lost the low bytes of 16-bit
    // samples: 0x1200 and 0x1201 both become 0x12. The key is as long as a stored pixel.
    const std::vector<uint8_t>& key = format.colorKey;
    for (size_t x = 0; x < width && !key.empty(); ++x) {
        if (std::equal(key.begin(), key.end(), row + x * key.size())) out[x * step].a = 0;
    }
}

// Each row has its filter's number in front.
size_t FilteredSize(const pngFormat_t& format) {
    size_t size = 0;
    // 4 by 2 pixels of 8-bit RGB in a single pass give (1 + 12) * 2 = 26. Inflate demands exactly
    // this size, and DecodeRows counts on it when it cuts off row after row.
    for (const pass_t& pass : PassesOf(format)) size += (1 + format.RowBytes(pass.Width(format))) * pass.Height(format);
    return size;
}

picture_t DecodeRows(const pngFormat_t& format, std::span<uint8_t> rows) {
    picture_t picture = Picture_New(static_cast<int>(format.width), static_cast<int>(format.height));
    // Stands above the first row of a pass. It is as long as a full row, so it will do for the
    // narrower passes too.
    const std::vector<uint8_t> blankRow(format.RowBytes(format.width));

    for (const pass_t& pass : PassesOf(format)) {
        const size_t width = pass.Width(format);
        const uint8_t* above = blankRow.data();
        for (size_t y = 0; y < pass.Height(format); ++y) {
            const std::span<uint8_t> row = rows.subspan(1, format.RowBytes(width));
            // Filters are undone in place, and the next row is handed this one as the row above
            // it, so the rows must go from the top down.
            if (!Png_UnfilterRow(rows[0], row, above, format.PixelBytes())) return {};

            // In the pass that starts at column 4 with steps of 8, row 1 goes to picture row 8,
            // columns 4, 12 and so on.
            rgba_t* out = &Picture_Row(picture, static_cast<int>(pass.firstRow + y * pass.rowStep))[pass.firstColumn];
            ConvertRow(format, row.data(), width, out, pass.columnStep);
            above = row.data();
            rows = rows.subspan(1 + row.size());
        }
    }
    return picture;
}

}  // namespace

picture_t R_DecodePNG(const char* name, std::span<const uint8_t> file) {
    const std::vector<chunk_t> chunks = SplitChunks(file);
    pngFormat_t format = {};
    if (chunks.empty() || !ReadHeader(name, chunks[0], format) || !ReadColors(chunks, format)) return {};

    std::vector<uint8_t> stream = JoinDataChunks(chunks);
    std::vector<uint8_t> rows = Inflate(stream, FilteredSize(format));
    return rows.empty() ? picture_t{} : DecodeRows(format, rows);
}
