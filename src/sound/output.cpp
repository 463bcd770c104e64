/*
 * Paints the mix in blocks, converts it to the device's sample format and copies it into the
 * device's ring, with a copy to the video capture where wanted. S_MixToOutput moves the shared
 * painted time on as it goes, and the ring is held throughout by a PaintedRing. The block buffers
 * are shared, so a converted block lasts until the next one.
 */
#include "sound/output.h"

#include <algorithm>
#include <array>

#include "base/bytes.h"
#include "base/scalar.h"
#include "common/state.h"
#include "sound/paint.h"
#include "sound/sound.h"

namespace {

constexpr int BLOCK_FRAMES = 4096;

struct {
    std::array<paintFrame_t, BLOCK_FRAMES> block;
    // Room for the largest format, stereo float.
    std::array<uint8_t, BLOCK_FRAMES * 2 * sizeof(float)> converted;
    bool muted = false;
} output;

// Holds the device's ring, also while an error of the video capture unwinds.
class PaintedRing {
public:
    PaintedRing() : held_{SNDDMA_BeginPainting()} {}
    PaintedRing(const PaintedRing&) = delete;
    PaintedRing& operator=(const PaintedRing&) = delete;
    ~PaintedRing() {
        if (held_) SNDDMA_EndPainting();
    }

    // Empty when the device would not give it.
    std::span<uint8_t> Bytes() const {
        const sound_dma_t& device = SNDDMA_Output();
        return held_ ? std::span{device.buffer, static_cast<size_t>(device.samples * device.BytesPerSample())}
                     : std::span<uint8_t>{};
    }

    void Silence() const { std::ranges::fill(Bytes(), SNDDMA_Output().SilentByte()); }

private:
    bool held_;
};

int16_t ToSigned16(int32_t painted) {
    return Math_ClampSignedShort(painted >> PAINT_FRACTION_BITS);
}

uint8_t ToUnsigned8(int32_t painted) {
    // The high byte runs from -128 to 127 and is shifted to 0 to 255, so silence is 128.
    return static_cast<uint8_t>((ToSigned16(painted) >> 8) - INT8_MIN);
}

float ToFloat(int32_t painted) {
    // -32768 is raised to -32767 first, so that the result stays within -1 to 1.
    return static_cast<float>(std::max<int>(ToSigned16(painted), -INT16_MAX)) * (1.0f / INT16_MAX);
}

// A mono device gets the left side.
template <auto TO_SAMPLE>
std::span<const uint8_t> ConvertTo(std::span<const paintFrame_t> block, bool stereo) {
    uint8_t* next = output.converted.data();
    const auto store = [&](int32_t painted) {
        Bytes_Store(next, TO_SAMPLE(painted));
        next += sizeof TO_SAMPLE(painted);
    };
    for (const paintFrame_t& frame : block) {
        store(frame.left);
        if (stereo) store(frame.right);
    }
    return {output.converted.data(), next};
}

std::span<const uint8_t> Convert(std::span<const paintFrame_t> block, const sound_dma_t& device) {
    const bool stereo = device.channels == 2;
    if (device.floatSamples) return ConvertTo<ToFloat>(block, stereo);
    return device.BytesPerSample() == 1 ? ConvertTo<ToUnsigned8>(block, stereo) : ConvertTo<ToSigned16>(block, stereo);
}

void CopyIntoRing(std::span<uint8_t> ring, size_t offset, std::span<const uint8_t> bytes) {
    // After the first piece the copy goes on at the ring's start: 1000 bytes at offset 65000 of
    // 65536 go in as 536 and 464.
    for (; !bytes.empty(); offset = 0) {
        const size_t count = std::min(bytes.size(), ring.size() - offset);
        std::copy_n(bytes.begin(), count, &ring[offset]);
        bytes = bytes.subspan(count);
    }
}

bool IsMuted() {
    // A minimized window is judged by its own setting alone, whatever the focus.
    if (com.windowMinimized) return Cvar_IsOn(s_mixer.muteWhenMinimized);
    return !com.windowFocused && Cvar_IsOn(s_mixer.muteWhenUnfocused);
}

}  // namespace

void S_MixToOutput(int end, int captureEnd) {
    const PaintedRing ring;
    // Without the ring the painted time stays where it is.
    if (ring.Bytes().empty()) return;
    // What was mixed ahead before the change would otherwise still be heard after muting.
    if (IsMuted() != output.muted) ring.Silence();
    output.muted = IsMuted();

    const sound_dma_t& device = SNDDMA_Output();
    const size_t bytesPerFrame = static_cast<size_t>(device.channels) * device.BytesPerSample();
    // A reference, so each block moves the mixer's own clock.
    int& time = s_mixer.paintedTime;
    while (time < end) {
        const int count = std::min(end - time, BLOCK_FRAMES);
        const auto block = std::span{output.block}.first(count);
        S_PaintBlock(block, time);

        const auto bytes = Convert(block, device);
        // While muted the copy is skipped, but painting, time and capture go on.
        if (!output.muted) CopyIntoRing(ring.Bytes(), time % device.frameCount * bytesPerFrame, bytes);
        if (time < captureEnd)
            snd_hooks.writeAudioFrame(bytes.first(std::min(captureEnd - time, count) * bytesPerFrame));
        time += count;
    }
}

void S_SilenceOutput() {
    // The temporary holds the ring until the fill is done; if the device refuses it, there are no
    // bytes to fill.
    PaintedRing{}.Silence();
}
