// The WAV codec. Music is too long to hold in memory, so the header is read from the open file, within its length.
#include <algorithm>
#include <string_view>

#include "base/print.h"
#include "base/scalar.h"
#include "sound/codec.h"

namespace {

constexpr int RIFF_HEADER_BYTES = 12;
constexpr int BITS_PER_BYTE = 8;

// Filled straight from the file's bytes, so the order and sizes of the fields are those of the
// format. A length of 2 GiB or more shows up as negative.
struct wavChunkHeader_t {
    char name[4];
    int32_t length;
};
static_assert(sizeof(wavChunkHeader_t) == 8);

struct wavFormatChunk_t {
    uint16_t tag;
    uint16_t channels;
    int32_t rate;
    uint32_t bytesPerSecond;
    uint16_t blockAlign;
    uint16_t bits;
};
static_assert(sizeof(wavFormatChunk_t) == 16);

// While the header is read, `bytesLeft` counts to the end of the file.
int WAV_ReadStream(soundStream_t& stream, std::span<uint8_t> buffer) {
    // Reading stops at bytesLeft, which is the end of the samples once the header is parsed, so
    // chunks behind them are never heard as sound.
    const int count = FS_Read(buffer.first(std::min<size_t>(buffer.size(), stream.bytesLeft)), stream.file);
    stream.bytesLeft -= count;
    return count;
}

// A short read gives false, which is how the search for a chunk ends at the end of the file.
bool ReadRecord(soundStream_t& stream, auto& record) {
    return WAV_ReadStream(stream, Bytes_OfWritableRecord(record)) == sizeof record;
}

void Skip(soundStream_t& stream, uint64_t count) {
    const auto skipped = static_cast<int>(std::min<uint64_t>(count, stream.bytesLeft));
    stream.bytesLeft -= skipped;
    // No seek is needed when nothing is left. Skipping 100 bytes with 40 left sets bytesLeft to 0,
    // and the next read then returns nothing.
    if (skipped > 0 && stream.bytesLeft > 0) FS_Seek(stream.file, skipped, FS_ORIGIN_CURRENT);
}

// RIFF pads a chunk of odd length with one byte that its length does not count: a length of 5
// takes up 6 bytes.
uint64_t PaddedLength(int length) {
    return Math_RoundUp(length, 2);
}

// Stops in front of the chunk's payload and returns its length.
std::optional<int> WAV_SeekChunk(soundStream_t& stream, std::string_view name) {
    // Only chunks that do not match are skipped. The search never goes back, so "fmt " has to
    // stand before "data" in the file.
    for (wavChunkHeader_t chunk; ReadRecord(stream, chunk); Skip(stream, PaddedLength(chunk.length))) {
        // Checked before the skip, where a negative length would turn into a huge unsigned count.
        if (chunk.length < 0) {
            Com_Printf("^3WARNING: Negative chunk length\n");
            break;
        }
        if (name == std::string_view{chunk.name, sizeof chunk.name}) return chunk.length;
    }
    return std::nullopt;
}

bool Refuse(const char* reason) {
    Com_Printf("^1ERROR: %s\n", reason);
    return false;
}

bool ReadFormat(soundStream_t& stream) {
    const auto length = WAV_SeekChunk(stream, "fmt ");
    if (!length) return Refuse("Couldn't find \"fmt\" chunk");

    wavFormatChunk_t chunk{};
    if (*length < static_cast<int>(sizeof chunk) || !ReadRecord(stream, chunk)) return false;
    if (chunk.bits < BITS_PER_BYTE) return Refuse("Less than 8 bit sound is not supported");
    // The format chunk may be longer than the record: of 18 bytes, 2 are skipped here. The length
    // check above keeps the subtraction from going below zero.
    Skip(stream, PaddedLength(*length) - sizeof chunk);

    stream.format = {.rate = chunk.rate, .width = chunk.bits / BITS_PER_BYTE, .channels = chunk.channels};
    // The width was rounded down, so the remainder has to be checked too: 12 bits would otherwise
    // pass as a width of 1.
    return chunk.bits % BITS_PER_BYTE == 0 && S_IsSupportedFormat(stream.format);
}

// Leaves the stream at the first sample.
bool WAV_ParseHeader(soundStream_t& stream) {
    stream.bytesLeft = std::max(stream.file.Length(), 0);
    Skip(stream, RIFF_HEADER_BYTES);
    if (!ReadFormat(stream)) return false;

    const auto length = WAV_SeekChunk(stream, "data");
    if (!length) return Refuse("Couldn't find \"data\" chunk");
    // A file cut short still plays as far as it goes.
    stream.bytesLeft = std::min(stream.bytesLeft, *length);
    // Drops an incomplete last frame: 1003 bytes at 4 per frame become 1000. It relies on the
    // format that ReadFormat has set.
    stream.bytesLeft -= stream.bytesLeft % stream.format.BytesPerFrame();
    return true;
}

std::optional<soundStream_t> WAV_OpenStream(const char* name) {
    auto stream = S_CreateFileStream(name, WAV_CODEC);
    // Returns either an empty result, when no stream could be made, or a stream that stands at its
    // first sample.
    if (!stream || WAV_ParseHeader(*stream)) return stream;

    Com_Printf("^1ERROR: Incorrect/unsupported format in \"%s\"\n", name);
    return std::nullopt;
}

std::optional<soundData_t> WAV_LoadFile(const char* name) {
    constexpr size_t BLOCK_OVERHEAD = 64;
    auto stream = WAV_OpenStream(name);
    if (!stream) return std::nullopt;

    // Running out of hunk would end the map, for the sake of one sound.
    const auto size = static_cast<size_t>(stream->bytesLeft);
    if (size + BLOCK_OVERHEAD > Hunk_MemoryRemaining()) {
        Com_Printf("^1ERROR: Out of memory reading \"%s\"\n", name);
        return std::nullopt;
    }

    soundData_t data{.format = stream->format, .samples = TempBlock{size}};
    // Counted from the bytes that were really read, so a short read gives a shorter sound.
    data.frames = WAV_ReadStream(*stream, data.samples.Bytes()) / data.format.BytesPerFrame();
    return data;
}

}  // namespace

// Loading goes through the same open and read functions as streaming, so both accept the same
// files.
const soundCodec_t WAV_CODEC = {
    .extension = "wav", .load = WAV_LoadFile, .open = WAV_OpenStream, .read = WAV_ReadStream};
