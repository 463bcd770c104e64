/*
 * Decodes JPEG files into RGBA pictures and encodes RGB rows as JPEG, into a buffer or a file.
 * Loading reads the header, checks the size, allocates the picture and then fills it row by row. A
 * fatal library error jumps back into the step that called the library, which returns false; the
 * message stays in the trap, and LoadJPG or SaveJPGToBuffer prints it. In both directions an
 * OwnedCodec holds the library's state and releases it however the work ends.
 */
#include "client/jpeg.h"

#include <csetjmp>
#include <cstdio>

// It needs FILE and size_t from above.
#include <jpeglib.h>

#include "base/bytes.h"
#include "base/error.h"
#include "base/print.h"
#include "base/text.h"

namespace {

constexpr size_t RGB_BYTES = 3;
constexpr size_t RGBA_BYTES = 4;
// Four bytes for each of these pixels come to 2147483644, which still fits a signed 32-bit
// integer.
constexpr uint64_t MAX_PIXELS = 0x1fffffff;
constexpr int BEST_SUBSAMPLED_QUALITY = 84;

// Tables and markers, which outweigh the pixels of a small picture.
constexpr size_t HEADER_ROOM = 2048;

// The library leaves by a long jump, so no function between a setjmp and a library call may own anything.
struct failureTrap_t : jpeg_error_mgr {
    std::jmp_buf exit;
    char message[JMSG_LENGTH_MAX];
};

// The cast holds only for a codec whose err was set by OwnedCodec.
failureTrap_t& TrapOf(j_common_ptr codec) {
    return *static_cast<failureTrap_t*>(codec->err);
}

jpeg_error_mgr* Arm(failureTrap_t& trap) {
    // Fills in all the handlers, so it must come before the two replacements. A warning is printed
    // and the work goes on; a fatal error must not return to the library, so it jumps.
    jpeg_std_error(&trap);
    trap.output_message = [](j_common_ptr codec) {
        codec->err->format_message(codec, TrapOf(codec).message);
        Com_Printf("%s\n", TrapOf(codec).message);
    };
    trap.error_exit = [](j_common_ptr codec) {
        codec->err->format_message(codec, TrapOf(codec).message);
        std::longjmp(TrapOf(codec).exit, 1);
    };
    return &trap;
}

// The codec points into its own trap, so a copy would report to the wrong object. It starts
// zeroed, which lets the destructor run even if creation failed.
template <class Codec>
struct OwnedCodec {
    OwnedCodec() { codec.err = Arm(trap); }
    ~OwnedCodec() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&codec)); }
    OwnedCodec(const OwnedCodec&) = delete;

    Codec codec = {};
    failureTrap_t trap = {};
};

using Decoder = OwnedCodec<jpeg_decompress_struct>;
using Encoder = OwnedCodec<jpeg_compress_struct>;

bool ReadHeader(Decoder& decoder, std::span<uint8_t> file) {
    if (setjmp(decoder.trap.exit)) return false;

    jpeg_create_decompress(&decoder.codec);
    jpeg_mem_src(&decoder.codec, file.data(), file.size());
    jpeg_read_header(&decoder.codec, TRUE);
    // Reading the header sets a default colour space, so this has to follow it. The dimensions are
    // then worked out without decoding, for Decode to check before it allocates.
    decoder.codec.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&decoder.codec);
    return true;
}

// The RGB pixels lie at the start of the row, so the widening runs backwards.
void WidenToRgba(uint8_t* row, size_t width) {
    // For two pixels, the second is read from bytes 3 to 5 and stored in 4 to 7, then the first
    // goes from 0 to 2 into 0 to 3. Forwards, the first pixel's alpha would overwrite the second
    // one's red.
    for (size_t x = width; x-- > 0;) {
        const uint8_t* rgb = row + x * RGB_BYTES;
        Bytes_Store(row + x * RGBA_BYTES, rgba_t{rgb[0], rgb[1], rgb[2], UINT8_MAX});
    }
}

bool ReadPixels(Decoder& decoder, std::span<uint8_t> pixels) {
    // The jump target set in ReadHeader died with that call, so each step sets its own.
    if (setjmp(decoder.trap.exit)) return false;

    jpeg_decompress_struct& codec = decoder.codec;
    jpeg_start_decompress(&codec);
    while (codec.output_scanline < codec.output_height) {
        // The library writes three bytes a pixel into a row with room for four, and advances
        // output_scanline itself.
        JSAMPROW row = &pixels[RGBA_BYTES * codec.output_width * codec.output_scanline];
        jpeg_read_scanlines(&codec, &row, 1);
        WidenToRgba(row, codec.output_width);
    }
    jpeg_finish_decompress(&codec);
    return true;
}

picture_t Decode(Decoder& decoder, const char* name, std::span<uint8_t> file) {
    if (!ReadHeader(decoder, file)) return {};

    const auto width = static_cast<int>(decoder.codec.output_width);
    const auto height = static_cast<int>(decoder.codec.output_height);
    const uint64_t count = uint64_t{decoder.codec.output_width} * decoder.codec.output_height;
    if (count == 0 || count > MAX_PIXELS || decoder.codec.output_components != RGB_BYTES) {
        Com_Error(ERROR_DROP, "LoadJPG: %s has an invalid image format: %dx%d*4=%d, components: %d", name, width,
                  height, static_cast<int>(count * RGBA_BYTES), decoder.codec.output_components);
    }

    // The vector belongs to this function, outside both setjmp calls, so a jump within ReadPixels
    // does not skip its destructor.
    picture_t picture = {width, height, std::vector<uint8_t>(count * RGBA_BYTES)};
    if (!ReadPixels(decoder, picture.pixels)) return {};
    return picture;
}

struct bufferDestination_t : jpeg_destination_mgr {
    size_t size;
};

bufferDestination_t DestinationOf(std::span<uint8_t> buffer) {
    bufferDestination_t destination = {};
    destination.size = buffer.size();
    destination.next_output_byte = buffer.data();
    destination.free_in_buffer = buffer.size();
    destination.init_destination = [](j_compress_ptr) {};
    destination.term_destination = [](j_compress_ptr) {};
    // The library calls this when the buffer is full. It cannot grow, so the encoding is given up.
    destination.empty_output_buffer = [](j_compress_ptr codec) -> boolean {
        failureTrap_t& trap = TrapOf(reinterpret_cast<j_common_ptr>(codec));
        Com_sprintf(trap.message, "Output buffer for encoded JPEG image has insufficient size of %zu bytes",
                    static_cast<bufferDestination_t*>(codec->dest)->size);
        std::longjmp(trap.exit, 1);
    };
    return destination;
}

struct rgbRows_t {
    const uint8_t* bottom;
    size_t stride;
    int width;
    int height;
};

bool Encode(Encoder& encoder, bufferDestination_t& destination, int quality, const rgbRows_t& rows) {
    if (setjmp(encoder.trap.exit)) return false;

    jpeg_compress_struct& codec = encoder.codec;
    jpeg_create_compress(&codec);
    // Creation clears the struct except for its error handler, so the destination can only be set
    // afterwards.
    codec.dest = &destination;
    codec.image_width = rows.width;
    codec.image_height = rows.height;
    codec.input_components = RGB_BYTES;
    codec.in_color_space = JCS_RGB;
    jpeg_set_defaults(&codec);
    jpeg_set_quality(&codec, quality, TRUE);
    // From quality 85 on, colour is stored at full resolution; up to 84 the default of the library
    // halves it in both directions.
    if (quality > BEST_SUBSAMPLED_QUALITY) codec.comp_info[0].h_samp_factor = codec.comp_info[0].v_samp_factor = 1;

    jpeg_start_compress(&codec, TRUE);
    while (codec.next_scanline < codec.image_height) {
        // The pixels start with the bottom row, while a JPEG starts with the top: of 3 rows, the
        // first one written is row 2. The cast is needed because the library's row type is not
        // const, though it only reads here.
        auto* row = const_cast<JSAMPROW>(rows.bottom + (codec.image_height - 1 - codec.next_scanline) * rows.stride);
        jpeg_write_scanlines(&codec, &row, 1);
    }
    jpeg_finish_compress(&codec);
    return true;
}

}  // namespace

picture_t LoadJPG(const char* name) {
    const FileBuffer file = FS_ReadFile(name);
    if (!file) return {};

    Decoder decoder;
    picture_t picture = Decode(decoder, name, file.Bytes());
    if (picture.pixels.empty()) Com_Printf("Error: %s, loading file %s\n", decoder.trap.message, name);
    return picture;
}

size_t SaveJPGToBuffer(std::span<uint8_t> buffer, int quality, int width, int height, std::span<const uint8_t> pixels,
                       int rowPadding) {
    const rgbRows_t rows = {pixels.data(), width * RGB_BYTES + rowPadding, width, height};
    // The last row may lack its padding. A width of 2 with padding 2 has a stride of 8, so 3 rows
    // need 22 bytes and not 24.
    if (buffer.empty() || width <= 0 || height <= 0 || pixels.size() + rowPadding < rows.stride * height) {
        Com_Printf("Error: no room or no pixels for a JPEG image of %dx%d\n", width, height);
        return 0;
    }

    Encoder encoder;
    bufferDestination_t destination = DestinationOf(buffer);
    // The library counts free_in_buffer down as it writes, so the difference is the size of the
    // image.
    if (Encode(encoder, destination, quality, rows)) return buffer.size() - destination.free_in_buffer;

    Com_Printf("Error: %s\n", encoder.trap.message);
    return 0;
}

// Twice the pixel bytes is six to a pixel without padding: 100x100 takes 30000 bytes and gets a
// buffer of 62048. If the encoding fails, its size is 0 and no file is written.
bool SaveJPG(const char* name, int quality, int width, int height, std::span<const uint8_t> pixels, int rowPadding) {
    // Noise at the best quality comes out at a little over four bytes to the pixel.
    const TempBlock buffer{2 * pixels.size() + HEADER_ROOM};
    const size_t size = SaveJPGToBuffer(buffer.Bytes(), quality, width, height, pixels, rowPadding);
    return size > 0 && FS_WriteFile(name, buffer.Bytes().first(size));
}
