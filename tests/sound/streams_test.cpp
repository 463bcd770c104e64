/*
 * Feeds the two kinds of stream, raw samples queued by the caller and music read from files, and
 * checks the exact samples that the device plays. Neither goes through s_volume: raw samples take
 * the volume of their call, and music takes s_musicvolume.
 */
#include <gmock/gmock.h>

#include "base/bytes.h"
#include "sound/support/test_sound.h"

namespace {

using testing::Each;
using testing::HasSubstr;

TEST(RawSamples, ConvertsEachLayoutAndQueuesInOrder) {
    const TestSound sound;
    const uint8_t bytes[] = {129, 127, 128, 130};
    S_Front_RawSamples(Bytes_OfArray(samples_t{1, 2, 3, 4, 5, 6, 7, 8}), 44100, 2, 2, 1);
    S_Front_RawSamples(Bytes_OfArray(samples_t{100}), 11025, 2, 1, 0.5f);
    // A width of 3 and a rate of 0 queue nothing. The last call gives two 8-bit stereo frames,
    // where 128 is silence and 129 becomes 256. Two frames from each call that counts make six,
    // and the seventh is silent.
    S_Front_RawSamples(bytes, 22050, 3, 1, 1);
    S_Front_RawSamples(bytes, 0, 1, 1, 1);
    S_Front_RawSamples(bytes, 22050, 1, 2, 1);
    EXPECT_EQ(sound.Play(7), (samples_t{1, 2, 5, 6, 50, 50, 50, 50, 256, -256, 0, 512, 0, 0}));
}

// As a film does when it starts, so that its sound is in step with its pictures.
TEST(RawSamples, ARestartDropsWhatIsQueuedAndGoesOnAtOnce) {
    const TestSound sound;
    S_Front_RawSamples(Bytes_OfArray(samples_t(2 * 1000, 5)), 22050, 2, 2, 1);
    S_Front_RestartRawStream();
    S_Front_RawSamples(Bytes_OfArray(samples_t{7, 8, 7, 8}), 22050, 2, 2, 1);
    EXPECT_EQ(sound.Play(3), (samples_t{7, 8, 7, 8, 0, 0}));
}

TEST(Music, GoesFromIntroToLoopWithoutAGap) {
    const TestSound sound{{}, "+set s_musicvolume 1 +set s_volume 0"};
    const samples_t intro = Test_Noise(2 * 20011, 1);
    const samples_t loop = Test_Noise(2 * 3001, 2);
    std::vector<uint8_t> introFile = Test_MakeWav(intro, 2);
    // These bytes lie after the data chunk, so playing them would show up as noise between intro
    // and loop.
    Bytes_Append(introFile, Bytes_OfText("LIST and more that is no sound"));
    sound.AddFile("intro.wav", introFile);
    sound.AddFile("loop.wav", Test_MakeWav(loop, 2));

    Test_Run("music intro loop.wav");
    samples_t played;
    // 48000 frames cover the intro's 20011 and more than nine turns of the loop, with the joins at
    // odd places within a step.
    for (int i = 0; i < 12; ++i) {
        for (const int16_t sample : sound.Play(4000)) played.push_back(sample);
    }
    samples_t expected = intro;
    while (expected.size() < played.size()) expected.insert(expected.end(), loop.begin(), loop.end());
    expected.resize(played.size());
    EXPECT_TRUE(played == expected);

    EXPECT_THAT(Test_Run("s_info; stopmusic"), HasSubstr("Background file: loop.wav"));
    EXPECT_THAT(sound.Play(100), Each(0));
}

TEST(Music, WaitsAtVolumeZeroAndRepeatsALoneIntro) {
    const TestSound sound{{}, "+set s_musicvolume 0"};
    sound.AddFile("a.wav", Test_MakeWav({1, 2, 3}));
    S_Front_StartBackgroundTrack("a.wav", nullptr);
    EXPECT_THAT(sound.Play(100), Each(0));

    Test_Run("s_musicvolume 1");
    // The music begins at its first sample, so none of it was used up while the volume was 0.
    EXPECT_EQ(sound.Play(4), (samples_t{1, 1, 2, 2, 3, 3, 1, 1}));
}

// Deliberate, see docs/choices.md: a loop without frames closes the stream.
TEST(Music, EndsWithTheIntroWhenTheLoopIsEmptyOrMissing) {
    const TestSound sound{{}, "+set s_musicvolume 1"};
    sound.AddFile("a.wav", Test_MakeWav({7}));
    sound.AddFile("empty.wav", Test_MakeWav({}));
    for (const char* loop : {"empty.wav", "missing.wav"}) {
        S_Front_StartBackgroundTrack("a.wav", loop);
        EXPECT_EQ(sound.Play(2), (samples_t{7, 7, 0, 0}));
        EXPECT_THAT(Test_Run("s_info"), HasSubstr("No background file."));
    }
}

}  // namespace
