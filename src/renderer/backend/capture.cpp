/*
 * Turns drawn frames into screenshot files, a clipboard bitmap, level shots and frames for the
 * video writer. The commands and RE_CaptureVideoFrame fill slots in `requests`, one for each kind
 * of shot and one for video. R_WriteCaptures empties the slots and, for each that was filled,
 * reads the pixels back, applies gamma and hands them to the kind's writer. Between these steps an
 * rgbImage_t only views the pixels, so the buffer behind it must outlive it.
 */
#include "renderer/backend/capture.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/scalar.h"
#include "base/text.h"
#include "renderer/frame.h"
#include "renderer/images/color_tables.h"
#include "renderer/imports.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/frame.h"
#include "renderer/world/world.h"

namespace {

constexpr int RGB_BYTES = 3;
constexpr int RGB_BITS = 24;
// A bitmap's rows, in the file as on the clipboard, begin at multiples of 4 bytes.
constexpr int DIB_ROW_ALIGNMENT = 4;
constexpr int MAX_NAME_SUFFIX = 999;

// A level shot's pixel is the mean of this many samples across and up.
constexpr int LEVEL_SHOT_SIDE = 128;
constexpr int SAMPLES_ACROSS = 4;
constexpr int SAMPLES_UP = 3;

// The order is that of WRITERS in R_WriteCaptures, and of EXTENSIONS for the first three. A level
// shot needs no extension there, as its name is made whole in R_LevelShot.
enum shotKind_t { SHOT_TGA, SHOT_JPEG, SHOT_BMP, SHOT_LEVEL, SHOT_KINDS };

constexpr const char* EXTENSIONS[] = {"tga", "jpg", "bmp"};

struct shotRequest_t {
    std::string name;  // empty for the clipboard
    bool silent;
};

struct videoRequest_t {
    int width;
    int height;
    std::span<uint8_t> captureBuffer;
    std::span<uint8_t> encodeBuffer;
    bool motionJpeg;
};

// A slot holds one request, so a frame yields at most one shot of each kind.
struct requests_t {
    std::array<std::optional<shotRequest_t>, SHOT_KINDS> shots;
    std::optional<videoRequest_t> video;
} requests;

// Rows from the bottom up, without padding.
struct rgbImage_t {
    int width;
    int height;
    std::span<const uint8_t> pixels;
};

// The bytes of a row, rounded up to the alignment: a width of 5 gives 15 bytes, or 16 when aligned
// to 4.
size_t RowBytes(int width, int alignment = 1) {
    return Math_RoundUp(static_cast<size_t>(width) * RGB_BYTES, alignment);
}

rgbImage_t ReadFrame(std::span<uint8_t> buffer, int width, int height) {
    // The buffer may be larger than the frame, as a video's can be. Cutting it to size keeps gamma
    // from touching bytes beyond the pixels.
    buffer = buffer.first(RowBytes(width) * height);
    vk_read_pixels(buffer, width, height);
    R_ApplyGammaToBytes(buffer);
    return {width, height, buffer};
}

// The last frame shown; none when only the end of the next frame can be read.
std::optional<rgbImage_t> ReadShownFrame(std::vector<uint8_t>& buffer) {
    const int width = video.readbackWidth, height = video.readbackHeight;
    // The buffer belongs to the caller because the image returned points into it.
    buffer.resize(RowBytes(width) * height);
    if (!vk_read_shown_frame(buffer, width, height)) return std::nullopt;
    R_ApplyGammaToBytes(buffer);
    return rgbImage_t{width, height, buffer};
}

// Blue first, and each row filled up with zeros.
void StoreBgr(const rgbImage_t& image, int rowAlignment, std::span<uint8_t> dest) {
    const size_t rowBytes = RowBytes(image.width);
    const size_t stride = RowBytes(image.width, rowAlignment);
    for (int y = 0; y < image.height; ++y) {
        const std::span from = image.pixels.subspan(y * rowBytes, rowBytes);
        const std::span to = dest.subspan(y * stride, stride);
        // Reversing each group of three bytes turns red, green, blue into blue, green, red.
        for (size_t x = 0; x < rowBytes; x += RGB_BYTES) std::reverse_copy(&from[x], &from[x] + RGB_BYTES, &to[x]);
        // With a width of 5 and an alignment of 4 this clears the one byte after the 15 of the
        // row. With an alignment of 1 there is nothing to clear.
        std::fill(to.begin() + static_cast<ptrdiff_t>(rowBytes), to.end(), 0);
    }
}

void AppendBgr(std::vector<uint8_t>& file, const rgbImage_t& image, int rowAlignment) {
    const size_t start = file.size();
    file.resize(start + RowBytes(image.width, rowAlignment) * image.height);
    // The span is made after the resize, which may have moved the vector's bytes.
    StoreBgr(image, rowAlignment, std::span{file}.subspan(start));
}

bool R_WriteTGA(const rgbImage_t& image, const std::string& name) {
    constexpr uint8_t UNCOMPRESSED_TRUE_COLOR = 2;
    struct header_t {
        uint8_t idLength, hasColorMap, imageType, colorMap[5];
        uint16_t left, bottom, width, height;
        uint8_t bitsPerPixel, descriptor;
    };
    // The struct is written as it lies in memory, so it may have no padding. The five bytes of
    // colorMap bring the 16-bit fields to offset 8, where they are aligned.
    static_assert(sizeof(header_t) == 18);

    std::vector<uint8_t> file;
    Bytes_AppendRecord(file, header_t{.imageType = UNCOMPRESSED_TRUE_COLOR,
                                      .width = static_cast<uint16_t>(image.width),
                                      .height = static_cast<uint16_t>(image.height),
                                      .bitsPerPixel = RGB_BITS});
    AppendBgr(file, image, 1);
    return ri.FS_WriteFile(name.c_str(), file);
}

bool R_WriteJPEG(const rgbImage_t& image, const std::string& name) {
    return ri.SaveJPG(name.c_str(), r_screenshotJpegQuality->intValue, image.width, image.height, image.pixels, 0);
}

bool R_WriteBMP(const rgbImage_t& image, const std::string& name) {
    constexpr int32_t PIXELS_PER_METRE = 3780;
    struct fileHeader_t {
        uint32_t fileSize, reserved, pixelOffset;
    };
    struct infoHeader_t {
        uint32_t size = sizeof(infoHeader_t);
        int32_t width, height;
        uint16_t planes = 1, bitsPerPixel = RGB_BITS;
        uint32_t compression = 0, imageSize;
        int32_t resolution[2] = {PIXELS_PER_METRE, PIXELS_PER_METRE};
        uint32_t colorsUsed = 0, importantColors = 0;
    };
    static_assert(sizeof(infoHeader_t) == 40);

    // The size counts the padding: an image 5 wide and 2 high takes 2 * 16 = 32 bytes.
    const auto imageSize = static_cast<uint32_t>(RowBytes(image.width, DIB_ROW_ALIGNMENT) * image.height);
    // The two letters stay outside fileHeader_t, because the compiler would pad a struct that had
    // them before its 32-bit fields. The information header thus begins at 2 + 12 = 14, and the
    // pixels at 14 + 40 = 54.
    std::vector<uint8_t> file = {'B', 'M'};
    const size_t infoOffset = file.size() + sizeof(fileHeader_t);
    const auto pixelOffset = static_cast<uint32_t>(infoOffset + sizeof(infoHeader_t));
    Bytes_AppendRecord(file, fileHeader_t{pixelOffset + imageSize, 0, pixelOffset});
    Bytes_AppendRecord(file, infoHeader_t{.width = image.width, .height = image.height, .imageSize = imageSize});
    AppendBgr(file, image, DIB_ROW_ALIGNMENT);

    // An empty name marks the clipboard, which is given the information header and the pixels
    // without the 14 bytes before them.
    if (!name.empty()) return ri.FS_WriteFile(name.c_str(), file);
    ri.Sys_SetClipboardBitmap(std::span{file}.subspan(infoOffset));
    return true;
}

// Samples lie on a grid of 512 by 384 points stretched over the image, whatever its size. In an
// image of 1024 by 768, pixel (1, 1) takes columns 8, 10, 12 and 14 of rows 6, 8 and 10. In a
// smaller image neighbouring samples may fall on the same pixel. The sum is at most 12 * 255 =
// 3060, and its mean is rounded down.
uint8_t MeanOfSamples(const rgbImage_t& image, int x, int y, int channel) {
    int sum = 0;
    for (int j = y * SAMPLES_UP; j < (y + 1) * SAMPLES_UP; ++j) {
        const size_t row = image.height * j / (LEVEL_SHOT_SIDE * SAMPLES_UP);
        for (int i = x * SAMPLES_ACROSS; i < (x + 1) * SAMPLES_ACROSS; ++i) {
            const size_t column = image.width * i / (LEVEL_SHOT_SIDE * SAMPLES_ACROSS);
            sum += image.pixels[row * RowBytes(image.width) + column * RGB_BYTES + channel];
        }
    }
    return static_cast<uint8_t>(sum / (SAMPLES_ACROSS * SAMPLES_UP));
}

// Rows are made from the bottom up, as in the source, so the result can go to R_WriteTGA as an
// rgbImage_t like any other.
bool WriteLevelShot(const rgbImage_t& image, const std::string& name) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < LEVEL_SHOT_SIDE; ++y)
        for (int x = 0; x < LEVEL_SHOT_SIDE; ++x)
            for (int channel = 0; channel < RGB_BYTES; ++channel) pixels.push_back(MeanOfSamples(image, x, y, channel));
    return R_WriteTGA({LEVEL_SHOT_SIDE, LEVEL_SHOT_SIDE, pixels}, name);
}

void Report(bool written, const shotRequest_t& shot) {
    // A write that fails is not reported here, whether the shot is silent or not.
    if (written && !shot.silent) ri.Printf(PRINTLEVEL_ALL, "Wrote %s\n", shot.name.c_str());
}

// Taken at once, so that a change of level that follows at once does not lose it.
void R_LevelShot() {
    if (!renderer.world) return;
    // The name is fixed now, from the world that is loaded at the time of the command.
    const shotRequest_t shot = {Str_Format("levelshots/%s.tga", renderer.world->shortName), false};

    std::vector<uint8_t> buffer;
    if (const std::optional<rgbImage_t> image = ReadShownFrame(buffer))
        return Report(WriteLevelShot(*image, shot.name), shot);
    // The shown frame could not be read, so the shot waits for R_WriteCaptures like the others.
    requests.shots[SHOT_LEVEL] = shot;
}

void R_WriteVideoFrame(const videoRequest_t& request) {
    const rgbImage_t image = ReadFrame(request.captureBuffer, request.width, request.height);

    // Uncompressed frames fill exactly this many bytes. For JPEG it is the room offered to the
    // encoder, and the span is then cut to the size it returns.
    std::span frame = request.encodeBuffer.first(RowBytes(image.width, DIB_ROW_ALIGNMENT) * image.height);
    if (request.motionJpeg) {
        frame = frame.first(
            ri.SaveJPGToBuffer(frame, r_aviMotionJpegQuality->intValue, image.width, image.height, image.pixels, 0));
    } else {
        StoreBgr(image, DIB_ROW_ALIGNMENT, frame);
    }
    ri.CL_WriteAVIVideoFrame(frame);
}

// Names a shot by the local time to the second. When that name is taken, -1, -2 and so on up to
// -999 are tried before the extension, and the last is used without a further look.
std::string AutomaticName(const char* extension) {
    constexpr int FIRST_YEAR = 1900;
    localTime_t now;
    ri.Com_LocalTime(&now);
    const std::string stem = Str_Format("screenshots/shot-%04d%02d%02d-%02d%02d%02d", FIRST_YEAR + now.yearsSince1900,
                                        now.month + 1, now.dayOfMonth, now.hour, now.minute, now.second);

    std::string name = Str_Format("%s.%s", stem.c_str(), extension);
    for (int suffix = 1; suffix <= MAX_NAME_SUFFIX && ri.FS_HomeFileExists(name.c_str()); ++suffix)
        name = Str_Format("%s-%d.%s", stem.c_str(), suffix, extension);
    return name;
}

// The file system refuses a name that leaves the game directory.
shotRequest_t RequestFromArguments(shotKind_t kind) {
    const char* argument = ri.Cmd_Argv(1);
    // Only the BMP command knows the clipboard; for the others the word is an ordinary file name.
    // The request is silent since there is no name to print.
    if (kind == SHOT_BMP && Str_Equal(argument, "clipboard")) return {"", true};

    const bool silent = Str_Equal(argument, "silent");
    // The count includes the command itself, so 2 means exactly one argument. With none, or with
    // several, the name is made from the time.
    if (silent || ri.Cmd_Argc() != 2) return {AutomaticName(EXTENSIONS[kind]), silent};
    return {Str_Format("screenshots/%s.%s", argument, EXTENSIONS[kind]), false};
}

}  // namespace

void R_Screenshot_f() {
    if (ri.CL_IsMinimized() && !RE_CanRenderMinimized()) {
        ri.Printf(PRINTLEVEL_WARNING,
                  "WARNING: unable to take screenshot when minimized because FBO is not available/enabled.\n");
        return;
    }
    // Comes before the kind is chosen, so each of the three commands takes a level shot when given
    // this argument.
    if (Str_Equal(ri.Cmd_Argv(1), "levelshot")) return R_LevelShot();

    const shotKind_t kind = Str_EqualNoCase(ri.Cmd_Argv(0), "screenshotJPEG")  ? SHOT_JPEG
                            : Str_EqualNoCase(ri.Cmd_Argv(0), "screenshotBMP") ? SHOT_BMP
                                                                               : SHOT_TGA;
    // The first request of a kind in a frame stands; a later one is dropped, even with another
    // name.
    if (!requests.shots[kind]) requests.shots[kind] = RequestFromArguments(kind);
}

void RE_CaptureVideoFrame(int width, int height, std::span<uint8_t> captureBuffer, std::span<uint8_t> encodeBuffer,
                          bool motionJpeg) {
    if (!renderer.isRegistered || width <= 0 || height <= 0) return;
    if (captureBuffer.size() < RowBytes(width) * height) return;
    // The encode buffer is measured with padded rows, also for JPEG, because R_WriteVideoFrame
    // takes that many bytes of it in either case.
    if (encodeBuffer.size() < RowBytes(width, DIB_ROW_ALIGNMENT) * height) return;

    // Only the spans are kept, so both buffers must live until the frame is written or the request
    // cancelled. A later call replaces the earlier request.
    requests.video = {width, height, captureBuffer, encodeBuffer, motionJpeg};
}

bool R_CaptureIsRequested() {
    return requests.video ||
           std::any_of(requests.shots.begin(), requests.shots.end(), [](const auto& shot) { return shot.has_value(); });
}

void R_WriteCaptures() {
    constexpr std::array WRITERS = {R_WriteTGA, R_WriteJPEG, R_WriteBMP, WriteLevelShot};
    // The slots are emptied before anything is written, so a request that arrives while these are
    // served is kept for the next frame.
    const requests_t served = std::exchange(requests, {});

    for (int kind = 0; kind < SHOT_KINDS; ++kind) {
        const std::optional<shotRequest_t>& shot = served.shots[kind];
        if (!shot) continue;

        std::vector<uint8_t> buffer(RowBytes(video.readbackWidth) * video.readbackHeight);
        // Each shot reads the frame anew into its own buffer, since gamma is applied in place and
        // must be applied just once.
        const rgbImage_t image = ReadFrame(buffer, video.readbackWidth, video.readbackHeight);
        Report(WRITERS[kind](image, shot->name), *shot);
    }
    if (served.video) R_WriteVideoFrame(*served.video);
}

void R_CancelCaptures() {
    requests = {};
}

void R_CancelLevelCaptures() {
    // The shot bears the name of the level it was asked in, so it must not be made from another.
    requests.shots[SHOT_LEVEL].reset();
    requests.video.reset();
}

void R_CancelVideoCapture() {
    requests.video.reset();
}
