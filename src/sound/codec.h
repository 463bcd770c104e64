// Sound files, read through the codec that their extension names. A failure is printed and is no error of the engine.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.h"
#include "common/hunk.h"
#include "filesystem/files.h"

// The rate that the game's sounds are made for.
constexpr int NATIVE_SOUND_RATE = 22050;

// Interleaved samples: unsigned when one byte wide, signed when two.
struct soundFormat_t {
    int rate = 0;
    int width = 0;
    int channels = 0;

    int BytesPerFrame() const { return width * channels; }
};

// Whether the mixer can take such samples.
bool S_IsSupportedFormat(const soundFormat_t& format);

// One sample of such data, widened to 16 bits.
inline int16_t S_SampleAt(std::span<const uint8_t> data, int width, size_t index) {
    constexpr int UNSIGNED_ZERO = 0x80;
    constexpr int WIDENING = 0x100;
    if (width == 1) return static_cast<int16_t>((data[index] - UNSIGNED_ZERO) * WIDENING);
    return Bytes_Load<int16_t>(&data[index * sizeof(int16_t)]);
}

struct soundData_t {
    soundFormat_t format;
    int frames = 0;
    TempBlock samples;
};

struct soundCodec_t;

struct soundStream_t {
    const soundCodec_t* codec = nullptr;
    File file;
    soundFormat_t format;
    int bytesLeft = 0;  // of whole frames
};

struct soundCodec_t {
    const char* extension;
    std::optional<soundData_t> (*load)(const char* name);
    std::optional<soundStream_t> (*open)(const char* name);
    int (*read)(soundStream_t& stream, std::span<uint8_t> buffer);
};

extern const soundCodec_t WAV_CODEC;

void S_RegisterCodecs();
void S_UnregisterCodecs();

// A name without a codec's extension is tried with each of them behind it.
std::optional<soundData_t> S_LoadSoundData(const char* name);
std::optional<soundStream_t> S_OpenSoundStream(const char* name);

// Returns the number of bytes read: 0 at the end.
int S_ReadSoundStream(soundStream_t& stream, std::span<uint8_t> buffer);

// For codecs: the opened file, as yet without a format.
std::optional<soundStream_t> S_CreateFileStream(const char* name, const soundCodec_t& codec);
