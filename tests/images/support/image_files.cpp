/*
 * Builds image files byte by byte from the caller's fields and adds lengths, offsets and checksums
 * that agree with them. Nothing is validated, so a size that contradicts the data goes into the
 * file as given. Multi-byte fields are stored in the host's order, which has to be little-endian;
 * the PNG fields are swapped from that.
 */
#include "images/support/image_files.h"

#include <zlib.h>

#include "base/bytes.h"

namespace {

// The length counts the data alone, while the checksum covers type and data, so start is taken
// after the length is written. The type has to be four characters long.
void AppendChunk(fileBytes_t& file, const pngChunk_t& chunk) {
    Bytes_AppendRecord(file, Endian_Swap32(chunk.data.size()));
    const size_t start = file.size();
    Bytes_Append(file, Bytes_OfText(chunk.type));
    Bytes_Append(file, chunk.data);
    Bytes_AppendRecord(file, Endian_Swap32(crc32(0, &file[start], file.size() - start)));
}

}  // namespace

fileBytes_t Test_MakePNG(const pngFields_t& fields) {
    fileBytes_t header;
    Bytes_AppendRecord(header, Endian_Swap32(fields.width));
    Bytes_AppendRecord(header, Endian_Swap32(fields.height));
    Bytes_Append(header, fileBytes_t{fields.depth, fields.colorType, 0, 0, fields.interlaced});

    // compressBound gives the worst case; compress then sets size to the real length, so the code
    // below goes by size and not by the vector's length.
    uLongf size = compressBound(fields.rows.size());
    fileBytes_t stream(size);
    compress(stream.data(), &size, fields.rows.data(), fields.rows.size());

    fileBytes_t file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    AppendChunk(file, {"IHDR", header});
    for (const pngChunk_t& chunk : fields.chunks) AppendChunk(file, chunk);
    // Splitting the stream makes a decoder join the pieces before inflating; 11 bytes become 5 and
    // 6.
    AppendChunk(file, {"IDAT", {stream.data(), stream.data() + size / 2}});
    AppendChunk(file, {"IDAT", {stream.data() + size / 2, stream.data() + size}});
    AppendChunk(file, {"IEND"});
    return file;
}

fileBytes_t Test_MakeTGA(uint8_t type, uint16_t width, uint16_t height, uint8_t pixelBits, const fileBytes_t& data) {
    fileBytes_t file(18);
    file[2] = type;
    Bytes_Store(&file[12], width);
    Bytes_Store(&file[14], height);
    file[16] = pixelBits;
    Bytes_Append(file, data);
    return file;
}

fileBytes_t Test_MakeBMP(int32_t width, int32_t height, uint16_t pixelBits, const fileBytes_t& data,
                         uint32_t paletteBytes) {
    constexpr uint32_t HEADER_SIZE = 54;
    fileBytes_t file(HEADER_SIZE);
    Bytes_Append(file, data);
    file[0] = 'B';
    file[1] = 'M';
    // Stored after the data is appended, so that the size field counts it.
    Bytes_Store(&file[2], static_cast<uint32_t>(file.size()));
    Bytes_Store(&file[10], HEADER_SIZE + paletteBytes);
    Bytes_Store(&file[18], width);
    Bytes_Store(&file[22], height);
    Bytes_Store(&file[28], pixelBits);
    return file;
}

fileBytes_t Test_MakePCX(uint16_t width, uint16_t height, uint16_t rowBytes, const fileBytes_t& data) {
    fileBytes_t file = {10, 5, 1, 8};
    file.resize(128);
    // The header holds the last column and row, so a width of 0 is stored as 65535.
    Bytes_Store(&file[8], static_cast<uint16_t>(width - 1));
    Bytes_Store(&file[10], static_cast<uint16_t>(height - 1));
    file[65] = 1;
    Bytes_Store(&file[66], rowBytes);
    Bytes_Append(file, data);

    file.push_back(12);
    // An int, because a uint8_t could never exceed UINT8_MAX and the loop would not end.
    for (int i = 0; i <= UINT8_MAX; ++i) Bytes_Append(file, fileBytes_t{uint8_t(i), 0, uint8_t(UINT8_MAX - i)});
    return file;
}
