// One update with every channel busy: a fifth of a second of 192 voices.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "sound/channels.h"
#include "sound/support/test_sound.h"

namespace {

constexpr int RATE = 48000;
// 9600 frames, so the plain loop mixes the same fifth of a second.
constexpr int MIXED_FRAMES = RATE / 5;
constexpr int SOUND_FRAMES = RATE / 2;
constexpr int VOICES = 2 * MAX_CHANNELS;

void Mixer(benchmark::State& state) {
    const TestSound sound{{.rate = RATE, .frameCount = 16384}};
    std::vector<soundHandle_t> handles;
    for (int i = 0; i < VOICES; ++i)
        handles.push_back(
            sound.Register((std::to_string(i) + ".wav").c_str(), Test_MakeWav(Test_Noise(SOUND_FRAMES, i), 1, RATE)));

    // The first half of the handles are sounds that play once, the second half are loops. Each
    // entity from 1 up gets one of both kinds.
    for (int i = 0; i < MAX_CHANNELS; ++i) {
        S_Front_StartSound(nullptr, i + 1, 0, handles[i]);
        S_Front_AddRealLoopingSound(i + 1, {100, static_cast<float>(i), 0}, {}, handles[MAX_CHANNELS + i]);
    }

    // The device moves by one frame, so that no sound nears its end.
    for (auto _ : state) {
        S_Front_Respatialize(0, {}, AXIS_IDENTITY, false);
        sound.Advance(1);
        S_Front_Update(0);
    }
}
// The device moves 500 frames in all, out of the 24000 that a sound lasts.
BENCHMARK(Mixer)->Iterations(500);

void PlainLoop(benchmark::State& state) {
    std::vector<samples_t> sounds;
    for (int i = 0; i < VOICES; ++i) sounds.push_back(Test_Noise(SOUND_FRAMES, i));
    std::vector<int32_t> sum(2 * MIXED_FRAMES);
    samples_t ring(sum.size());
    int left = 9000;
    int right = 7000;
    // Hides the volumes from the compiler, which could otherwise build the constants into the
    // multiplications.
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(right);

    for (auto _ : state) {
        std::ranges::fill(sum, 0);
        for (const samples_t& samples : sounds) {
            for (int i = 0; i < MIXED_FRAMES; ++i) {
                // A sample of 1000 adds 1000 * 9000 >> 8 = 35156, which the last shift turns into
                // 137. Even 192 voices of full 16-bit samples stay near 221 million, well within
                // the sum's 32 bits.
                sum[2 * i] += samples[i] * left >> 8;
                sum[2 * i + 1] += samples[i] * right >> 8;
            }
        }
        for (size_t i = 0; i < sum.size(); ++i) ring[i] = static_cast<int16_t>(std::clamp(sum[i] >> 8, -32768, 32767));
        benchmark::DoNotOptimize(ring.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlainLoop)->Iterations(500);

}  // namespace
