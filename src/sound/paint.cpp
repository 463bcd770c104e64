#include "sound/paint.h"

#include <algorithm>
#include <cmath>

#include "base/scalar.h"
#include "sound/entities.h"
#include "sound/raw_stream.h"

namespace {

constexpr float MASTER_SCALE = 255;

// A volume times the master volume: a sample times this just fits 32 bits.
struct gains_t {
    int left;
    int right;
};

gains_t GainsOf(channelVolumes_t volumes) {
    const int master = Math_FloatToInt(s_mixer.volume->floatValue * MASTER_SCALE);
    return {volumes.left * master, volumes.right * master};
}

bool CanMix(const sfx_t* sound, channelVolumes_t volumes) {
    return sound && volumes.IsAudible() && !sound->chunks.empty();
}

// The rest of the chunk from this frame.
std::span<const int16_t> SamplesFrom(const sfx_t& sound, int frame) {
    const size_t index = static_cast<size_t>(frame) * sound.channelCount;
    return std::span{*sound.chunks[index / CHUNK_SAMPLES]}.subspan(index % CHUNK_SAMPLES);
}

// Splitting the gain keeps both products at 16 by 16 bits, which processors do eight at a time. The sum is exact.
int32_t Scale(int16_t sample, int gain) {
    const auto whole = static_cast<int16_t>(gain >> PAINT_FRACTION_BITS);
    const auto fraction = static_cast<int16_t>(gain & ((1 << PAINT_FRACTION_BITS) - 1));
    return sample * whole + (sample * fraction >> PAINT_FRACTION_BITS);
}

// The stride and the size of a group are constants so that the compiler vectorises the loop.
template <size_t CHANNELS>
size_t MixRun(std::span<paintFrame_t> frames, std::span<const int16_t> samples, gains_t gains) {
    constexpr size_t GROUP = 8;
    const size_t count = std::min(frames.size(), samples.size() / CHANNELS);
    const auto mix = [=](size_t i) {
        frames[i].left += Scale(samples[i * CHANNELS], gains.left);
        frames[i].right += Scale(samples[i * CHANNELS + CHANNELS - 1], gains.right);
    };

    const size_t grouped = count / GROUP * GROUP;
    for (size_t i = 0; i < grouped; ++i) mix(i);
    for (size_t i = grouped; i < count; ++i) mix(i);
    return count;
}

// The sound must have a frame for each of `frames`.
void S_MixChannel16(std::span<paintFrame_t> frames, const sfx_t& sound, int sourceFrame, gains_t gains) {
    while (!frames.empty()) {
        const auto samples = SamplesFrom(sound, sourceFrame);
        const size_t count =
            sound.channelCount == 1 ? MixRun<1>(frames, samples, gains) : MixRun<2>(frames, samples, gains);
        frames = frames.subspan(count);
        sourceFrame += static_cast<int>(count);
    }
}

// Each frame is the mean of the next `factor` frames of the sound, which goes round as often as that takes.
void MixWithDoppler(std::span<paintFrame_t> frames, const sfx_t& sound, int sourceFrame, gains_t gains, float factor) {
    double windowEnd = 0;
    int taken = 0;
    for (paintFrame_t& frame : frames) {
        windowEnd += factor;
        const int count = std::max(Math_FloatToInt(windowEnd) - taken, 1);
        taken += count;

        int64_t left = 0;
        int64_t right = 0;
        for (int i = 0; i < count; ++i) {
            const auto samples = SamplesFrom(sound, sourceFrame);
            left += samples[0];
            right += samples[sound.channelCount - 1];
            if (++sourceFrame == sound.length) sourceFrame = 0;
        }
        frame.left += static_cast<int32_t>(left * gains.left / (count << PAINT_FRACTION_BITS));
        frame.right += static_cast<int32_t>(right * gains.right / (count << PAINT_FRACTION_BITS));
    }
}

void PaintChannel(std::span<paintFrame_t> block, int start, const mixChannel_t& channel) {
    const int from = std::max(start, channel.firstSample);
    const int to = std::min(start + static_cast<int>(block.size()), channel.firstSample + channel.sound->length);
    if (from < to)
        S_MixChannel16(block.subspan(from - start, to - from), *channel.sound, from - channel.firstSample,
                       GainsOf(channel.volumes));
}

// A loop has no start of its own: it is always in step with the sound time.
void PaintLoop(std::span<paintFrame_t> block, int start, const loopChannel_t& loop) {
    const sfx_t& sound = *loop.sound;
    const gains_t gains = GainsOf(loop.volumes);
    for (int sourceFrame = start % sound.length; !block.empty(); sourceFrame = 0) {
        const auto frames = block.first(std::min<size_t>(block.size(), sound.length - sourceFrame));
        if (loop.dopplerFactor == 1) {
            S_MixChannel16(frames, sound, sourceFrame, gains);
        } else {
            MixWithDoppler(frames, sound, sourceFrame, gains, loop.dopplerFactor);
        }
        block = block.subspan(frames.size());
    }
}

void PaintTestTone(std::span<paintFrame_t> block, int start) {
    constexpr double RADIANS_PER_FRAME = 0.1;
    constexpr double AMPLITUDE = 20000 << PAINT_FRACTION_BITS;
    for (paintFrame_t& frame : block)
        frame.left = frame.right = Math_FloatToInt(std::floor(std::sin(start++ * RADIANS_PER_FRAME) * AMPLITUDE));
}

}  // namespace

void S_PaintBlock(std::span<paintFrame_t> block, int start) {
    if (Cvar_IsOn(s_mixer.testSound)) return PaintTestTone(block, start);

    std::ranges::fill(block, paintFrame_t{});
    S_PaintRawStream(block, start);
    for (const mixChannel_t& channel : S_MixChannels()) {
        if (CanMix(channel.sound, channel.volumes)) PaintChannel(block, start, channel);
    }
    for (const loopChannel_t& loop : S_LoopChannels()) {
        if (CanMix(loop.sound, loop.volumes)) PaintLoop(block, start, loop);
    }
}
