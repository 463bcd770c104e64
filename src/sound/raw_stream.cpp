/*
 * Queues streamed sound in a ring indexed by sound time, converted on arrival to the output's rate
 * and the scale of the mix. S_RawSamples writes at rawEnd and moves it on; S_PaintRawStream adds
 * to the mix what lies between the block's start and rawEnd. S_RawRoom tells a producer how much
 * it can queue before new frames land on unplayed ones.
 */
#include "sound/raw_stream.h"

#include <algorithm>
#include <array>

#include "base/print.h"
#include "base/scalar.h"

namespace {

constexpr int UNIT_VOLUME = 1 << PAINT_FRACTION_BITS;

// Leaves room in a painted frame for every channel at its loudest.
constexpr int MAX_VOLUME = 16 * UNIT_VOLUME;

struct {
    std::array<paintFrame_t, RAW_RING_FRAMES> ring;
    int rawEnd = 0;  // the sound time behind the last queued frame
} raw;

paintFrame_t& FrameAt(int time) {
    return raw.ring[time % RAW_RING_FRAMES];
}

}  // namespace

void S_RawSamples(std::span<const uint8_t> samples, const soundFormat_t& format, float volume) {
    if (raw.rawEnd < s_mixer.soundTime) {
        Com_DevPrintf("S_RawSamples: resetting minimum: %i < %i\n", raw.rawEnd, s_mixer.soundTime);
        raw.rawEnd = s_mixer.soundTime;
    }
    if (!S_IsSupportedFormat(format)) return;

    // A volume of 0.5 gives a gain of 128, so a sample of 1000 becomes 128000, which is 500 with 8
    // fraction bits below it.
    const int gain = std::clamp(Math_FloatToInt(volume * UNIT_VOLUME), 0, MAX_VOLUME);
    // Source frames per output frame: 22050 Hz into 44100 Hz gives 0.5, so each source frame is
    // used about twice.
    const float scale = static_cast<float>(format.rate) / static_cast<float>(SNDDMA_Output().speed);
    const size_t frames = samples.size() / format.BytesPerFrame();
    for (int written = 0; raw.rawEnd < INT32_MAX; ++written) {
        const auto source = static_cast<size_t>(Math_FloatToInt(static_cast<float>(written) * scale));
        if (source >= frames) break;

        const size_t left = source * format.channels;
        // Equals `left` for one channel, so mono goes to both sides.
        const size_t right = left + format.channels - 1;
        FrameAt(raw.rawEnd++) = {S_SampleAt(samples, format.width, left) * gain,
                                 S_SampleAt(samples, format.width, right) * gain};
    }

    if (S_RawRoom() < 0) Com_DevPrintf("S_RawSamples: overflowed %i > %i\n", raw.rawEnd, s_mixer.soundTime);
}

void S_RawSamplesChecked(std::span<const uint8_t> samples, int rate, int width, int channels, float volume) {
    if (S_IsPlaying()) S_RawSamples(samples, {rate, width, channels}, volume);
}

int S_RawRoom() {
    raw.rawEnd = std::max(raw.rawEnd, s_mixer.soundTime);
    return RAW_RING_FRAMES - (raw.rawEnd - s_mixer.soundTime);
}

void S_ClearRawStream() {
    raw.rawEnd = 0;
}

void S_RestartRawStream() {
    raw.rawEnd = s_mixer.soundTime;
}

void S_PaintRawStream(std::span<paintFrame_t> block, int start) {
    // Zero or less when the queue ends before the block, and then nothing is added. With rawEnd
    // 1000, start 900 and a block of 512, it is 100.
    const int count = std::min(static_cast<int>(block.size()), raw.rawEnd - start);
    for (int i = 0; i < count; ++i) {
        block[i].left += FrameAt(start + i).left;
        block[i].right += FrameAt(start + i).right;
    }
}
