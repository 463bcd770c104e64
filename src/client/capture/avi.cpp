// The AVI file: a header that is written again with the final counts at the end, the pictures and sound as chunks of
// its "movi" list, and an index that is kept in a file of its own until it is appended.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/print.h"
#include "client/capture/capture.h"
#include "client/capture/naming.h"
#include "client/screen/video.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/cvar.h"
#include "filesystem/files.h"
#include "filesystem/paths.h"
#include "filesystem/search_path.h"
#include "sound/sound.h"

namespace {

// The bytes before the "movi" list: 12 for RIFF, 12 for the "hdrl" list's start, 64 for the main
// header and 124 for the video stream make 212. The audio stream adds 102, its 94 bytes and the 8
// before them. BuildHeader must write exactly this many.
constexpr uint32_t HEADER_WITHOUT_AUDIO = 212;
constexpr uint32_t HEADER_WITH_AUDIO = 314;
constexpr uint32_t MOVI_LIST_BYTES = 12;  // "LIST", its size and "movi"
constexpr uint32_t INDEX_ENTRY_BYTES = 16;
constexpr uint32_t CHUNK_MARGIN = 10;  // a chunk's header and its padding byte, rounded up
constexpr size_t AUDIO_BUFFER_BYTES = 44100;
constexpr int INDEX_COPY_BYTES = 2048;
constexpr int MAX_NAME_LENGTH = 63;
constexpr int MICROSECONDS = 1000000;
constexpr uint32_t UNKNOWN_QUALITY = 0xffffffff;

constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr uint32_t AVIF_ISINTERLEAVED = 0x100;
constexpr uint32_t AVIIF_KEYFRAME = 0x10;

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr int FLOAT_SAMPLE_BITS = 32;

constexpr uint32_t MAIN_HEADER_BYTES = 56;
constexpr uint32_t STREAM_HEADER_BYTES = 56;
// A list's size counts from its "strl" tag: 4, then 8 + 56 for the stream header, then 8 + 40 for
// the bitmap header. The audio list has 8 + 18 in place of the last part, which makes 94.
constexpr uint32_t VIDEO_LIST_BYTES = 116;
constexpr uint32_t AUDIO_LIST_BYTES = 94;
constexpr uint32_t BITMAP_HEADER_BYTES = 40;
constexpr uint32_t WAVE_FORMAT_BYTES = 18;
constexpr uint16_t BITMAP_PLANES = 1;
constexpr uint16_t BITMAP_BITS = 24;
constexpr int RGB_BYTES = 3;
constexpr int CAPTURE_SLACK = 15;  // the renderer aligns the start of what it reads back

// The state of the one capture that can run. Assigning {} to it puts it back to idle, which the
// code does on closing and on failure, so nothing carries over into the next file.
struct capture_t {
    bool fileOpen = false;
    bool pipe = false;
    File avi;
    File index;
    std::string fileName;

    // The next four are kept up only for a capture to a file. A pipe cannot be rewound to receive
    // them.
    uint32_t fileSize = 0;
    uint32_t moviOffset = 0;
    // Counts from the "movi" tag, so it starts at 4 and grows by each chunk with its header and
    // padding.
    uint32_t moviSize = 0;
    uint32_t indexEntries = 0;

    int frameRate = 0;
    int framePeriod = 0;  // in microseconds
    int width = 0;
    int height = 0;
    bool motionJpeg = false;

    bool audio = false;
    uint16_t audioFormat = WAVE_FORMAT_PCM;
    int channels = 0;
    int sampleRate = 0;
    int sampleBits = 0;
    int blockAlign = 0;
    // One picture's share of sound, and the fill level at which the buffer is written out.
    size_t audioBytesPerFrame = 0;

    int videoFrames = 0;
    int audioChunks = 0;
    uint32_t totalAudioBytes = 0;
    uint32_t largestFrame = 0;

    std::vector<uint8_t> audioBuffer;
};

capture_t capture;

// The renderer fills these at the end of the frame that asked, which may come after the capture closed; so they
// outlive it.
std::vector<uint8_t> captureBuffer;
std::vector<uint8_t> encodeBuffer;

// Builds headers in memory as little-endian bytes, as RIFF files need on any machine. The calls
// are chained, so their order is the order of the fields.
class byteWriter_t {
public:
    // The array type accepts just four characters and the ending zero, so a tag of another length
    // does not compile.
    byteWriter_t& Tag(const char (&fourcc)[5]) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(fourcc[i]));
        return *this;
    }
    byteWriter_t& U32(uint32_t value) { return Little(value, 4); }
    byteWriter_t& U16(uint32_t value) { return Little(value, 2); }
    byteWriter_t& Zeros(size_t count) {
        bytes_.resize(bytes_.size() + count);
        return *this;
    }
    std::span<const uint8_t> Bytes() const { return bytes_; }

private:
    byteWriter_t& Little(uint32_t value, int count) {
        // The lowest byte goes first: U32(314) gives 58, 1, 0, 0.
        for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    std::vector<uint8_t> bytes_;
};

uint32_t HeaderBytes() {
    return capture.audio ? HEADER_WITH_AUDIO : HEADER_WITHOUT_AUDIO;
}

void AddVideoStream(byteWriter_t& header) {
    const auto width = static_cast<uint32_t>(capture.width);
    const auto height = static_cast<uint32_t>(capture.height);
    // Names the codec, or gives four zero bytes for plain pictures. The stream header and the
    // bitmap header must agree on it.
    const auto handler = [&]() -> byteWriter_t& { return capture.motionJpeg ? header.Tag("MJPG") : header.U32(0); };
    header.Tag("LIST").U32(VIDEO_LIST_BYTES).Tag("strl");
    header.Tag("strh").U32(STREAM_HEADER_BYTES).Tag("vids");
    // A player divides the rate by the scale, here the frame rate by 1. The frame count and the
    // largest frame are 0 at first and right when the header is written again.
    handler().Zeros(8).U32(0).U32(1).U32(capture.frameRate).U32(0).U32(capture.videoFrames);
    header.U32(capture.largestFrame).U32(UNKNOWN_QUALITY).U32(0).U32(0).U16(width).U16(height);
    header.Tag("strf").U32(BITMAP_HEADER_BYTES).U32(BITMAP_HEADER_BYTES).U32(width).U32(height);
    header.U16(BITMAP_PLANES).U16(BITMAP_BITS);
    // The stated picture size. For 640 by 480 it is 921600 bytes as plain RGB and 307200 for
    // motion JPEG.
    handler().U32(capture.motionJpeg ? width * height : width * height * RGB_BYTES).Zeros(16);
}

void AddAudioStream(byteWriter_t& header) {
    const auto align = static_cast<uint32_t>(capture.blockAlign);
    const auto rate = static_cast<uint32_t>(capture.sampleRate);
    header.Tag("LIST").U32(AUDIO_LIST_BYTES).Tag("strl");
    header.Tag("strh").U32(STREAM_HEADER_BYTES).Tag("auds").Zeros(16);
    // Scale and rate both carry the block size, so their quotient is the sample rate. 16-bit
    // stereo at 44100 has blocks of 4 bytes and a rate of 176400, and 176400 / 4 = 44100. The
    // length is given in blocks, not in bytes.
    header.U32(align).U32(align * rate).U32(0).U32(capture.totalAudioBytes / align).U32(0).U32(UNKNOWN_QUALITY);
    header.U32(align).Zeros(8);
    header.Tag("strf").U32(WAVE_FORMAT_BYTES).U16(capture.audioFormat).U16(capture.channels).U32(rate);
    header.U32(align * rate).U16(align).U16(capture.sampleBits).U16(0);
}

// Up to and with the "movi" list's tag. The sizes and counts are 0 until the capture closes.
byteWriter_t BuildHeader(uint32_t riffSize) {
    const uint32_t headerBytes = HeaderBytes();
    byteWriter_t header;
    // The "hdrl" list's size leaves out the 12 bytes of the RIFF start and the 8 of its own tag
    // and size, so 212 becomes 192.
    header.Tag("RIFF").U32(riffSize).Tag("AVI ").Tag("LIST").U32(headerBytes - 20).Tag("hdrl");
    header.Tag("avih").U32(MAIN_HEADER_BYTES).U32(capture.framePeriod).U32(capture.largestFrame * capture.frameRate);
    // A pipe gets no index, so its header must not promise one.
    header.U32(0).U32(capture.pipe ? AVIF_ISINTERLEAVED : AVIF_ISINTERLEAVED | AVIF_HASINDEX);
    header.U32(capture.videoFrames).U32(0).U32(capture.audio ? 2 : 1).U32(capture.largestFrame);
    header.U32(capture.width).U32(capture.height).Zeros(16);
    AddVideoStream(header);
    if (capture.audio) AddAudioStream(header);
    header.Tag("LIST").U32(capture.moviSize).Tag("movi");
    return header;
}

// A capture that cannot write ends before the error unwinds.
void Write(fileHandle_t file, std::span<const uint8_t> bytes) {
    // Returns only when everything was written, so callers need no check of their own.
    if (bytes.empty() || FS_Write(bytes, file) == static_cast<int>(bytes.size())) return;
    capture = {};
    Com_Error(ERROR_DROP, "Failed to write avi file");
}

void WriteChunk(const char (&fourcc)[5], std::span<const uint8_t> data, uint32_t indexFlags) {
    // Index offsets count from the "movi" tag, 8 bytes into its list. The first chunk of a file
    // without sound starts at 224, and 224 - 212 - 8 gives 4. It must be worked out before the
    // file size grows.
    const uint32_t offset = capture.fileSize - capture.moviOffset - 8;
    const auto length = static_cast<uint32_t>(data.size());
    // Chunks start at even offsets, so an odd one is followed by a zero byte. The stored length
    // leaves that byte out, while the file and list sizes include it: 5 bytes of data take up 6.
    const uint32_t padded = length + (length & 1);
    Write(capture.avi, byteWriter_t{}.Tag(fourcc).U32(length).Bytes());
    Write(capture.avi, data);
    if (padded != length) Write(capture.avi, std::array<uint8_t, 1>{});
    // A pipe's header stays as first written and it has no index file, so there is nothing to
    // count.
    if (capture.pipe) return;

    capture.fileSize += padded + 8;
    capture.moviSize += padded + 8;
    // The index entry goes to the side file at once, so memory use does not grow with the length
    // of the capture.
    Write(capture.index, byteWriter_t{}.Tag(fourcc).U32(indexFlags).U32(offset).U32(length).Bytes());
    ++capture.indexEntries;
}

// Writes the collected sound as a single chunk. An empty buffer writes nothing, so this can be
// called at any time.
void WriteBufferedAudio() {
    if (capture.audioBuffer.empty()) return;
    ++capture.audioChunks;
    WriteChunk("01wb", capture.audioBuffer, 0);
    capture.totalAudioBytes += static_cast<uint32_t>(capture.audioBuffer.size());
    capture.audioBuffer.clear();
}

// Before a chunk of `bytes`: a file that it would take past the limit is closed, and the capture goes on in the next.
// False when that could not be opened.
bool MakeRoom(size_t bytes) {
    if (capture.pipe) return true;
    // Estimates the finished file: the new chunk, the sound still waiting, and the index with
    // entries for both and its own 8-byte header. The sum is in 64 bits, so it cannot wrap near
    // the limit of 32.
    const uint64_t size = uint64_t{capture.fileSize} + bytes + capture.audioBuffer.size() + CHUNK_MARGIN +
                          uint64_t{capture.indexEntries + 2} * INDEX_ENTRY_BYTES + 8;
    if (size <= cl_aviFileLimit) return true;

    const std::string next = CL_NextCaptureFileName();
    // Closing also writes the waiting sound into the old file and clears `capture`. The counts
    // then start from 0, so callers must change them after this call and not before.
    CL_CloseAVI();
    return CL_OpenAVIForWriting(next.c_str(), false);
}

// Refuses a format with one of these characters, a step to a parent folder or a double colon.
// OpenPipe then starts no encoder.
bool PipeFormatAllowed(std::string_view format) {
    return format.find_first_of("&>|") == std::string_view::npos && format.find("../") == std::string_view::npos &&
           format.find("..\\") == std::string_view::npos && format.find("::") == std::string_view::npos;
}

// No shell reads these: the format's words and the path are arguments as they stand.
std::vector<std::string> EncoderArguments(const std::string& osPath) {
    // The words before the format describe the input, an AVI from standard input. The format's
    // words come after it and so apply to the output, whose path must be last.
    std::vector<std::string> arguments = {"ffmpeg", "-f", "avi", "-i", "-", "-threads", "0", "-y"};
    const std::string format = cl_vars.aviPipeFormat->text;
    for (size_t start = format.find_first_not_of(" \t"); start != std::string::npos;) {
        const size_t end = format.find_first_of(" \t", start);
        // For the last word `end` is npos, so the substring runs to the end of the text, and the
        // search below then finds nothing and ends the loop. Runs of spaces or tabs give no empty
        // words.
        arguments.push_back(format.substr(start, end - start));
        start = format.find_first_not_of(" \t", end);
    }
    arguments.push_back(osPath);
    return arguments;
}

bool OpenPipe(const std::string& name) {
    // Checked before the encoder is started, so a refused format leaves nothing to undo.
    if (!PipeFormatAllowed(cl_vars.aviPipeFormat->text)) {
        Com_Printf("^3Invalid pipe format: %s\n", cl_vars.aviPipeFormat->text);
        return false;
    }
    const std::string osPath = FS_ComposeOSPath(FS_GetHomePath(), FS_GetCurrentGameDir(), name);
    capture.avi = FS_PipeOpenWrite(EncoderArguments(osPath), name.c_str(), (name + "-log.txt").c_str());
    capture.pipe = true;
    return capture.avi;
}

bool OpenFiles(const std::string& name) {
    capture.avi = FS_FOpenFileWrite(name.c_str());
    if (!capture.avi) return false;
    // The index grows beside the pictures and can only follow them once their number is known, so
    // it waits in this second file. If it cannot be opened, the first one is closed too.
    capture.index = FS_FOpenFileWrite((name + ".index.dat").c_str());
    if (!capture.index) {
        capture.avi.Close();
        return false;
    }
    // Set for files alone, so a pipe carries plain pictures and the encoder does the compressing.
    capture.motionJpeg = Cvar_IsOn(cl_vars.aviMotionJpeg);
    return true;
}

// Sound only while an output runs, which gives the format.
void TakeAudioFormat() {
    const std::optional<soundOutput_t> output = S_Front_Output();
    capture.audio = Cvar_GetIntegerValue("s_initsound") != 0 && output && output->rate > 0 && output->channels > 0 &&
                    output->bits > 0;
    if (!capture.audio) return;

    capture.audioFormat = output->bits == FLOAT_SAMPLE_BITS ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    capture.channels = output->channels;
    capture.sampleRate = output->rate;
    capture.sampleBits = output->bits;
    capture.blockAlign = output->channels * output->bits / 8;
    // In 64 bits, as the product of rate and block size is not bounded here.
    const int64_t bytesPerSecond = int64_t{capture.sampleRate} * capture.blockAlign;
    // Rounded up, so a picture's share is never too small: 44100 bytes a second at 24 pictures are
    // 1837.5, which gives 1838.
    capture.audioBytesPerFrame = static_cast<size_t>((bytesPerSecond + capture.frameRate - 1) / capture.frameRate);
    capture.audioBuffer.reserve(AUDIO_BUFFER_BYTES);
}

bool AppendIndex(const std::string& indexName) {
    const File index = FS_Home_FOpenFileRead(indexName.c_str());
    if (!index) return false;

    std::array<uint8_t, INDEX_COPY_BYTES> block;
    // Ends at the end of the file or at a read error. The file size grows with each block, as the
    // RIFF size must cover the index.
    for (int read; (read = FS_Read(block, index)) > 0;) {
        Write(capture.avi, std::span{block}.first(static_cast<size_t>(read)));
        capture.fileSize += static_cast<uint32_t>(read);
    }
    return true;
}

// The order matters: the index gets its size, is closed and appended, and only then is the total
// known that the header needs.
bool FinishFile() {
    const std::string indexName = capture.fileName + ".index.dat";
    // Skips the "idx1" tag. The size behind it was written as 0 when the file was opened.
    FS_Seek(capture.index, 4, FS_ORIGIN_START);
    Write(capture.index, byteWriter_t{}.U32(capture.indexEntries * INDEX_ENTRY_BYTES).Bytes());
    // Closed before AppendIndex opens it by name, so that what was written can be read back in
    // full.
    capture.index.Close();

    if (!AppendIndex(indexName)) {
        capture = {};
        return false;
    }
    FS_HomeRemove(indexName.c_str());

    FS_Seek(capture.avi, 0, FS_ORIGIN_START);
    // Writes over the first header, up to and with the "movi" list's size; the tag after it is
    // already right. The RIFF size leaves out its own tag and size, hence the 8.
    Write(capture.avi, BuildHeader(capture.fileSize - 8).Bytes().first(HeaderBytes() + 8));
    Com_DevPrintf("Wrote %d:%d frames to %s\n", capture.videoFrames, capture.audioChunks, capture.fileName.c_str());
    capture = {};
    return true;
}

}  // namespace

bool CL_OpenAVIForWriting(const char* name, bool pipe) {
    // One capture runs at a time, so an open one is finished properly before its state is cleared.
    if (capture.fileOpen) CL_CloseAVI();
    capture = {};
    capture.fileName = std::string{name}.substr(0, MAX_NAME_LENGTH);
    if (!(pipe ? OpenPipe(capture.fileName) : OpenFiles(capture.fileName))) {
        capture = {};
        return false;
    }

    capture.frameRate = std::max(cl_vars.aviFrameRate->intValue, 1);
    capture.framePeriod = MICROSECONDS / capture.frameRate;
    capture.width = cls.display.captureWidth;
    capture.height = cls.display.captureHeight;
    // Four bytes a pixel, the most a picture read back can need here, and room to align its start.
    captureBuffer.resize(size_t{static_cast<unsigned>(capture.width)} * capture.height * 4 + CAPTURE_SLACK);
    // Rows are rounded up to a multiple of 4 bytes: a width of 642 gives 1926 bytes, stored as
    // 1928.
    encodeBuffer.resize(size_t{(static_cast<unsigned>(capture.width) * RGB_BYTES + 3) & ~3u} *
                        static_cast<unsigned>(capture.height));
    TakeAudioFormat();

    // Comes after TakeAudioFormat, because sound moves the "movi" list from 212 to 314.
    capture.moviOffset = HeaderBytes();
    // This header has sizes and counts of 0. It takes up the right number of bytes, so FinishFile
    // can write the final one over it.
    Write(capture.avi, BuildHeader(0).Bytes());
    if (!pipe) {
        capture.fileSize = HeaderBytes() + MOVI_LIST_BYTES;
        Write(capture.index, byteWriter_t{}.Tag("idx1").U32(0).Bytes());
        // The "movi" tag itself is part of the list's size.
        capture.moviSize = 4;
    }
    // Set last, so that the writing functions do nothing until the headers are out.
    capture.fileOpen = true;
    return true;
}

bool CL_OpenAVIIfClosed(const char* name, bool pipe) {
    return !capture.fileOpen && CL_OpenAVIForWriting(name, pipe);
}

void CL_WriteAVIVideoFrame(std::span<const uint8_t> frame) {
    if (!capture.fileOpen || !MakeRoom(frame.size())) return;

    // Counted after MakeRoom, which may have begun a new file with counts of its own.
    ++capture.videoFrames;
    // Each picture stands alone, so the index marks it as a key frame.
    WriteChunk("00dc", frame, AVIIF_KEYFRAME);
    capture.largestFrame = std::max(capture.largestFrame, static_cast<uint32_t>(frame.size()));
}

// The buffer goes out before it would hold more than a picture's share, so that nothing need be cut from it.
void CL_WriteAVIAudioFrame(std::span<const uint8_t> samples) {
    if (!capture.audio || !capture.fileOpen) return;

    if (capture.audioBuffer.size() + samples.size() > capture.audioBytesPerFrame) {
        if (!MakeRoom(samples.size())) return;
        // Does nothing if MakeRoom changed files, as closing the old one wrote this sound already.
        WriteBufferedAudio();
    }
    // Reached when a single block, or a share of more than AUDIO_BUFFER_BYTES, is too large. The
    // part that fits is kept.
    if (capture.audioBuffer.size() + samples.size() > AUDIO_BUFFER_BYTES) {
        Com_Printf("^3WARNING: Audio capture buffer overflow -- truncating\n");
        samples = samples.first(AUDIO_BUFFER_BYTES - capture.audioBuffer.size());
    }
    capture.audioBuffer.insert(capture.audioBuffer.end(), samples.begin(), samples.end());
}

void CL_TakeVideoFrame() {
    // The renderer may lack this function, and then no pictures are taken.
    if (!capture.fileOpen || !re.RE_CaptureVideoFrame) return;
    re.RE_CaptureVideoFrame(capture.width, capture.height, captureBuffer, encodeBuffer, capture.motionJpeg);
}

bool CL_CloseAVI() {
    if (!capture.fileOpen) return false;

    // The waiting sound must go out while the capture is still open, before the index is finished
    // and the totals are written.
    WriteBufferedAudio();
    if (!capture.pipe) return FinishFile();

    // A pipe needs no last step: it has neither an index to append nor a header to go back to.
    Com_Printf("Wrote %d:%d frames to pipe:%s\n", capture.videoFrames, capture.audioChunks, capture.fileName.c_str());
    capture = {};
    return true;
}

bool CL_VideoRecording() {
    return capture.fileOpen;
}

// While a capture runs, the window may be minimized only if the renderer says it can still draw
// then. A renderer without that function counts as a no.
bool CL_CaptureAllowsMinimizing() {
    return !capture.fileOpen || (re.RE_CanRenderMinimized && re.RE_CanRenderMinimized());
}
