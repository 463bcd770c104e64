// The ring between the mixer and a device's own thread, and the formats that it can have.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <span>

#include "platform/sound_device.h"

constexpr int SOUND_RING_BYTES = 65536;

enum sampleEncoding_t { ENCODING_UNKNOWN, ENCODING_INTEGER, ENCODING_FLOAT };

struct outputFormat_t {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    sampleEncoding_t encoding = ENCODING_UNKNOWN;

    int BytesPerFrame() const { return channels * bits / 8; }
};

// What every device is asked for: 16-bit stereo at the rate of s_khz.
outputFormat_t SNDDMA_RequestedFormat();

// The description of a ring with this many frames, less its buffer.
sound_dma_t SNDDMA_Describe(const outputFormat_t& format, int frameCount, const char* driverName);

// The frames of a ring for a device that takes `deviceFrames` at a time; 0 when not even those fit.
int SoundRing_FrameCount(int deviceFrames, const outputFormat_t& format);

struct soundRing_t {
    int frameCount = 0;
    int bytesPerFrame = 0;
    std::atomic<int> readFrame = 0;
    std::mutex mutex;
    bool painting = false;  // the main thread holds the mutex
    alignas(float) std::array<uint8_t, SOUND_RING_BYTES> bytes;
};

// Sizes and silences the ring, while no thread reads it, and describes it.
sound_dma_t SoundRing_Open(soundRing_t& ring, const outputFormat_t& format, int frameCount, const char* driverName);

// For the main thread. Either may be repeated, as it is when a crash has cut the painting short.
void SoundRing_BeginPainting(soundRing_t& ring);
void SoundRing_EndPainting(soundRing_t& ring);

// For the device's thread: fills `frames` from the read position and advances that.
void SoundRing_Read(soundRing_t& ring, std::span<uint8_t> frames);
