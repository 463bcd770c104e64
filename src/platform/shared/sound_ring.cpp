/*
 * Carries mixed sound from the main thread to a device's thread through a ring of bytes.
 * SoundRing_FrameCount picks the size, and SoundRing_Open lays the ring out before any thread
 * reads it. From then on painting and reading shut each other out through the ring's mutex, and
 * SoundRing_Read moves the read position.
 */
#include "platform/shared/sound_ring.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "common/cvar.h"

namespace {

int RequestedRate() {
    switch (Cvar_GetIntegerValue("s_khz")) {
    case 11: return 11025;
    case 44: return 44100;
    case 48: return 48000;
    // Any other setting, 22 included, ends up here.
    default: return 22050;
    }
}

}  // namespace

outputFormat_t SNDDMA_RequestedFormat() {
    return {.rate = RequestedRate(), .channels = 2, .bits = 16, .encoding = ENCODING_INTEGER};
}

sound_dma_t SNDDMA_Describe(const outputFormat_t& format, int frameCount, const char* driverName) {
    // `samples` counts each channel by itself: 1024 stereo frames are 2048 samples.
    return {.channels = format.channels,
            .samples = frameCount * format.channels,
            .frameCount = frameCount,
            .submission_chunk = 1,
            .samplebits = format.bits,
            .floatSamples = format.encoding == ENCODING_FLOAT,
            .speed = format.rate,
            .driverName = driverName};
}

int SoundRing_FrameCount(int deviceFrames, const outputFormat_t& format) {
    constexpr int DEVICE_BUFFERS_PER_RING = 8;
    // For 16-bit stereo, 65536 bytes at 4 per frame hold 16384 frames. The format must have a
    // frame size above zero.
    const int mostFrames = SOUND_RING_BYTES / format.BytesPerFrame();
    if (deviceFrames > mostFrames) return 0;

    // Eight device buffers, rounded up to a power of two: 480 frames want 3840 and get 4096. For
    // 3000 the result would be 32768, so the capacity of 16384 is taken.
    const auto wanted = static_cast<unsigned>(std::max(DEVICE_BUFFERS_PER_RING * deviceFrames, 2));
    return std::min(static_cast<int>(std::bit_ceil(wanted)), mostFrames);
}

sound_dma_t SoundRing_Open(soundRing_t& ring, const outputFormat_t& format, int frameCount, const char* driverName) {
    sound_dma_t output = SNDDMA_Describe(format, frameCount, driverName);
    // Points into the ring itself, so the ring must outlive this description.
    output.buffer = ring.bytes.data();

    ring.frameCount = frameCount;
    ring.bytesPerFrame = format.BytesPerFrame();
    ring.readFrame = 0;
    ring.bytes.fill(output.SilentByte());
    return output;
}

void SoundRing_BeginPainting(soundRing_t& ring) {
    // The flag makes a repeated call skip the lock, as a thread must not lock a std::mutex that it
    // already holds.
    if (!std::exchange(ring.painting, true)) ring.mutex.lock();
}

void SoundRing_EndPainting(soundRing_t& ring) {
    if (std::exchange(ring.painting, false)) ring.mutex.unlock();
}

void SoundRing_Read(soundRing_t& ring, std::span<uint8_t> frames) {
    // Held for the whole copy, so the device's thread waits here while the main thread paints.
    const std::scoped_lock lock{ring.mutex};
    const auto ringBytes = static_cast<size_t>(ring.frameCount) * static_cast<size_t>(ring.bytesPerFrame);

    auto offset = static_cast<size_t>(ring.readFrame) * static_cast<size_t>(ring.bytesPerFrame);
    while (!frames.empty()) {
        // Each piece stops at the ring's end, and the remainder below wraps to its start. With
        // 16384 bytes, a read of 1000 at offset 16000 copies 384 and then 616, and the next one
        // begins at byte 616, which is frame 154 of 4 bytes.
        const size_t count = std::min(frames.size(), ringBytes - offset);
        std::copy_n(&ring.bytes[offset], count, frames.begin());
        frames = frames.subspan(count);
        offset = (offset + count) % ringBytes;
    }
    ring.readFrame = static_cast<int>(offset) / ring.bytesPerFrame;
}
