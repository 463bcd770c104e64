/*
 * Plays sounds through the S_Front calls into the ring of a test device and compares what comes
 * out with numbers worked out here. Where voices are mixed, a test describes them twice, once as
 * calls and once as voice_t for Reference, and the results must agree to the last bit. The other
 * tests cover the ring's formats, the test tone, doppler, muting, capture, the clock and a missing
 * device. The device, s_mixer, com and snd_hooks are global, so a test has one TestSound at a
 * time.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "base/bytes.h"
#include "common/state.h"
#include "sound/state.h"
#include "sound/support/test_sound.h"

namespace {

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr int MASTER = 204;  // s_volume 0.8
constexpr vector3_t LEFT = {0, 50, 0};
constexpr vector3_t AHEAD = {50, 0, 0};

// The plainest mixer there can be.
struct voice_t {
    samples_t samples;
    int channels;
    int volumes[2];
    int start;  // below 0 for a loop
};

// Sample i belongs to frame i / 2 and side i % 2; a mono voice gives its one sample to both sides.
// The order of the shifts matters: each voice is rounded down after the master volume, and the sum
// again at the end, so one shift by 16 would differ in the last bit. The largest product, 32768 *
// 254 * 204, still fits an int.
samples_t Reference(const std::vector<voice_t>& voices, int frames) {
    samples_t mixed;
    for (int i = 0; i < frames * 2; ++i) {
        int sum = 0;
        for (const voice_t& voice : voices) {
            const int length = static_cast<int>(voice.samples.size()) / voice.channels;
            const int frame = voice.start < 0 ? i / 2 % length : i / 2 - voice.start;
            if (frame < 0 || frame >= length) continue;
            sum += voice.samples[frame * voice.channels + i % 2 % voice.channels] * voice.volumes[i % 2] * MASTER >> 8;
        }
        mixed.push_back(static_cast<int16_t>(std::clamp(sum >> 8, -32768, 32767)));
    }
    return mixed;
}

TEST(Mixer, EqualsAPlainMixerAcrossChunksBlocksAndTheRingsEnd) {
    const TestSound sound;
    // A local sound has 127 on both sides, and one at LEFT has 127 and 0. The real loop's 90 is
    // halved straight ahead, and the two loops at LEFT merge into 127 + 127 = 254.
    const std::vector<voice_t> voices = {{Test_Noise(20001, 1), 1, {127, 127}, 0},
                                         {Test_Noise(2 * 9000, 2), 2, {127, 0}, 5000},
                                         {Test_Noise(2 * 777, 3), 2, {45, 45}, -1},
                                         {Test_Noise(3000, 4), 1, {254, 0}, -1}};
    std::vector<soundHandle_t> handles;
    for (const voice_t& voice : voices)
        handles.push_back(sound.Register((std::to_string(handles.size()) + ".wav").c_str(),
                                         Test_MakeWav(voice.samples, voice.channels)));

    S_Front_StartLocalSound(handles[0], 0);
    S_Front_AddRealLoopingSound(2, AHEAD, {}, handles[2]);
    samples_t played;
    for (const int frames : {1, 1023, 3976, 6000, 7, 8191, 4096, 700}) {
        // The first three steps make 1 + 1023 + 3976 = 5000 frames, the start given to this voice
        // above.
        if (played.size() == 2 * 5000) S_Front_StartSound(&LEFT, 1, 0, handles[1]);
        S_Front_ClearLoopingSounds(false);
        S_Front_AddLoopingSound(3, LEFT, {}, handles[3]);
        S_Front_AddLoopingSound(900, LEFT, {}, handles[3]);
        S_Front_Respatialize(0, {}, AXIS_IDENTITY, false);
        for (const int16_t sample : sound.Play(frames)) played.push_back(sample);
    }
    EXPECT_TRUE(played == Reference(voices, static_cast<int>(played.size() / 2)));
}

TEST(Mixer, WritesEveryFormat) {
    const auto play = [](const testDevice_t& device) {
        const TestSound sound{device};
        // Volume 2 turns 0x1234 into 0x2468, whose high byte plus 0x80 is 0xa4 at 8 bits. 30000
        // doubles to 60000 and is cut to 32767. The third frame played has nothing queued and
        // shows each format's silence.
        const samples_t stereo = {0x1234, -0x100, 30000, -30000};
        S_Front_RawSamples(Bytes_OfArray(stereo), device.rate, 2, 2, 2);
        return sound.PlayBytes(3);
    };
    const auto bytesOf = [](const auto& samples) {
        return testing::ElementsAreArray(Bytes_OfArray(samples).data(), Bytes_OfArray(samples).size());
    };

    EXPECT_THAT(play({.bits = 8}), ElementsAre(0xa4, 0x7e, 0xff, 0x00, 0x80, 0x80));
    EXPECT_THAT(play({.channels = 1}), bytesOf(samples_t{0x2468, 32767, 0}));
    constexpr float UNIT = 3.0518509e-05f;
    EXPECT_THAT(play({.bits = 32}),
                bytesOf(std::vector<float>{0x2468 * UNIT, -0x200 * UNIT, 32767 * UNIT, -32767 * UNIT, 0, 0}));
}

TEST(Mixer, ThePlayCommandStartsEachSoundThatLoads) {
    const TestSound sound;
    const std::vector<voice_t> voices = {{Test_Noise(3000, 7), 1, {127, 127}, 0},
                                         {Test_Noise(2 * 2000, 8), 2, {127, 127}, 0}};
    sound.AddFile("a.wav", Test_MakeWav(voices[0].samples));
    sound.AddFile("b.wav", Test_MakeWav(voices[1].samples, 2));
    Test_Run("play a.wav missing.wav b");
    EXPECT_TRUE(sound.Play(4000) == Reference(voices, 4000));
}

TEST(Mixer, TheTestToneTakesThePlaceOfAllElse) {
    const TestSound sound{{}, "+set s_testsound 1"};
    S_Front_StartLocalSound(0, 0);
    const samples_t played = sound.Play(300);
    for (int i = 0; i < 300; ++i) {
        // The tone peaks at 20000 * 256 before the mixer drops the low 8 bits: at i = 1 it is
        // 511147, which gives 1996. The floor also rounds negative values down, as a shift does.
        const double painted = std::floor(std::sin(i * 0.1) * 5120000);
        ASSERT_EQ(played[2 * i], std::floor(painted / 256)) << i;
        ASSERT_EQ(played[2 * i + 1], played[2 * i]);
    }
}

// Deliberate, see docs/choices.md: the doppler window steps by whole frames.
TEST(Mixer, DopplerAveragesWholeFramesAndStaysInsideTheSound) {
    const TestSound sound;
    samples_t leftOnly;
    for (int frame = 0; frame < 700; ++frame) leftOnly.insert(leftOnly.end(), {static_cast<int16_t>(frame * 40), 0});
    const soundHandle_t handle = sound.Register("a.wav", Test_MakeWav(leftOnly, 2));

    // Factors of 0.01, which is ignored, 2.25, and 102, which is cut to 50.
    for (const auto& [speed, factor] : {std::pair{1e-3f, 1.0}, {700.0f, 2.25}, {5000.0f, 50.0}}) {
        // The factor is the squared distance after adding the speed, over 100 times the squared
        // distance now: 750 * 750 / (100 * 50 * 50) = 2.25. Playing 700 frames, the length of the
        // sound, lets each speed begin at frame 0 again.
        S_Front_AddLoopingSound(1, AHEAD, {speed, 0, 0}, handle);
        S_Front_Respatialize(0, {}, AXIS_IDENTITY, false);
        const samples_t played = sound.Play(700);
        for (int i = 0; i < 700; ++i) {
            // At 2.25, i = 1 averages frames 2 and 3, while i = 3 averages frames 6, 7 and 8.
            const int from = static_cast<int>(i * factor), to = static_cast<int>((i + 1) * factor);
            double sum = 0;
            for (int frame = from; frame < to; ++frame) sum += frame % 700 * 40;
            ASSERT_NEAR(played[2 * i], sum / (to - from) * 63 * MASTER / 65536, 1) << factor << " at " << i;
            ASSERT_EQ(played[2 * i + 1], 0);
        }
    }
}

// Deliberate, see docs/choices.md: a muted 8-bit ring holds 0x80.
TEST(Mixer, MutingSilencesTheRingWhileTimeGoesOn) {
    const TestSound sound{{.bits = 8}};
    S_Front_StartLocalSound(sound.Register("a.wav", Test_MakeWav(samples_t(400, 20000))), 0);
    EXPECT_THAT(sound.PlayBytes(100), Each(Not(0x80)));

    com.windowFocused = false;
    EXPECT_THAT(sound.PlayBytes(100), Each(0x80));
    // A minimized window goes by s_muteWhenMinimized even though it is also unfocused, so the
    // sound is back. The muted 100 frames still counted: 100 + 100 + 200 use up its 400.
    com.windowMinimized = true;
    Test_Run("s_muteWhenMinimized 0");
    EXPECT_THAT(sound.PlayBytes(200), Each(Not(0x80)));
    EXPECT_THAT(sound.PlayBytes(100), Each(0x80));
}

// Deliberate, see docs/choices.md: the capture gets each frame once; the clock only moves forward.
TEST(Mixer, CaptureGetsEachFrameOnceEvenWhenMuted) {
    static std::vector<uint8_t> captured;
    for (const char* pictures : {"2", "4", "23.5"}) {  // more than a ring, more than a block, and a fraction
        const TestSound sound;
        const voice_t voice{Test_Noise(40000, 5), 1, {127, 127}, 0};
        captured.clear();
        snd_hooks = {[] { return true; }, [](std::span<const uint8_t> bytes) { Bytes_Append(captured, bytes); }};
        Cvar_Set("cl_aviFrameRate", pictures);
        com.windowFocused = false;

        S_Front_StartLocalSound(sound.Register("a.wav", Test_MakeWav(voice.samples)), 0);
        for (int i = 0; i < 5; ++i) S_Front_Update(1);
        const int frames = static_cast<int>(captured.size() / 4);
        // At 23.5 pictures a second an update is worth 938.3 frames. Dropping the fraction each
        // time would give 4690 instead of 4691.5, which is outside the tolerance.
        EXPECT_NEAR(frames, 5 * 22050 / std::atof(pictures), 1);
        EXPECT_TRUE(std::ranges::equal(captured, Bytes_OfArray(Reference({voice}, frames)))) << pictures;

        // Back on the device's clock, which has stood still meanwhile.
        const int capturedTime = s_mixer.soundTime;
        snd_hooks = {};
        S_Front_Update(1);
        EXPECT_GE(s_mixer.soundTime, capturedTime);
    }
}

TEST(Mixer, AnErrorOfTheCaptureGivesTheRingBack) {
    const TestSound sound;
    snd_hooks = {[] { return true; }, [](std::span<const uint8_t>) { Com_Error(ERROR_DROP, "disk full"); }};
    // The test device aborts if painting begins while an earlier bracket is still open, so the
    // error must not leave it open.
    EXPECT_EQ(Test_ErrorOf([] { S_Front_Update(1); }), "disk full");
    S_Front_StopAllSounds();
}

// Deliberate, see docs/choices.md: nothing is mixed before a channel's first sample.
TEST(Mixer, MixesNothingBeforeAChannelsFirstSample) {
    const TestSound sound{{}, "+set developer 1 +set s_mixOffset 0.1"};
    // An offset of 0.1 seconds starts the sound 2205 frames ahead, and 10 of them are played
    // before the offset goes. Mixing then resumes before the channel's start, where it must give
    // silence.
    const voice_t voice{Test_Noise(1000, 6), 1, {127, 127}, 2205 - 10};
    S_Front_StartLocalSound(sound.Register("a.wav", Test_MakeWav(voice.samples)), 0);
    sound.Play(10);
    Cvar_Set("s_mixOffset", "0");
    EXPECT_TRUE(sound.Play(4000) == Reference({voice}, 4000));
}

TEST(Mixer, TheClockStartsAgainBeforeItOverflows) {
    const TestSound sound;
    s_mixer.soundTime = MAX_SOUND_TIME - 8192;
    for (int i = 0; i < 4; ++i) sound.Play(5000);
    EXPECT_LT(s_mixer.soundTime, 8192);

    S_Front_StartLocalSound(0, 0);
    // Sound 0 is 100 frames long, so it fills exactly what is played here.
    EXPECT_THAT(sound.Play(100), Each(Not(0)));
}

// Deliberate, see docs/choices.md: without a device nothing is mixed.
TEST(Mixer, EveryCallIsHarmlessWithoutADevice) {
    // Uses S_Front_Update and not Play, which would divide by a frameCount of 0. S_Shutdown runs
    // here and again in the destructor, so a second call must do no harm.
    const auto useEverything = [](const TestSound& sound) {
        EXPECT_EQ(sound.Register("a.wav", Test_MakeWav(samples_t(10))), 0);
        Test_Run("play a.wav; music a.wav; s_list; s_info; s_stop");
        S_Front_AddLoopingSound(1, {}, {}, 0);
        S_Front_RawSamples(Bytes_OfText("abcd"), 22050, 2, 2, 1);
        S_Front_Respatialize(0, {}, AXIS_IDENTITY, false);
        S_Front_Update(10);
        S_Shutdown();
    };
    useEverything(TestSound{{}, "+set s_initsound 0"});
    useEverything(TestSound{{.frameCount = 0}});

    const TestSound lost{{}, "+set s_khz 32"};
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("must be one of (11, 22, 44, 48), setting to '22'"));
    lost.LoseDevice();
    useEverything(lost);
}

}  // namespace
