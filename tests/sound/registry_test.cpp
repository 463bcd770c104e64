/*
 * Follows a sound from its name to the samples kept for playing: registering, refusing,
 * resampling, paging out and reading WAV files. Most tests put a made-up file in place, register
 * it, and look at the handle, the printed message or the samples from SamplesOf. TestSound
 * registers the default sound first, so handle 0 is taken and a test's own first sound gets 1.
 */
#include <gmock/gmock.h>

#include <string>

#include "base/bytes.h"
#include "base/text.h"
#include "sound/registry.h"
#include "sound/support/test_sound.h"

namespace {

using testing::HasSubstr;

// The chunks are copied whole, though the last may be filled only in part, so the end is cut off
// by the sound's length, which counts frames and not samples.
samples_t SamplesOf(soundHandle_t handle) {
    const sfx_t& sound = *S_SoundForPlaying(handle, "test");
    samples_t samples;
    for (const soundChunk_t* chunk : sound.chunks) samples.insert(samples.end(), chunk->begin(), chunk->end());
    samples.resize(sound.length * sound.channelCount);
    return samples;
}

// Deliberate, see docs/choices.md: handle 0 is both a failure and a sound.
TEST(Registry, FindsNamesAndRefusesBadOnes) {
    const TestSound sound;
    EXPECT_EQ(sound.Register("sound/a.wav", Test_MakeWav({1})), 1);
    EXPECT_EQ(S_Front_RegisterSound("SOUND/A.WAV", false), 1);
    // The name without its extension finds the same file but counts as another name, so it gets a
    // handle of its own.
    EXPECT_EQ(S_Front_RegisterSound("sound/a", false), 2);
    EXPECT_EQ(S_Front_RegisterSound("sound/missing.wav", false), 0);
    EXPECT_EQ(sound.Register("sound/missing.wav", Test_MakeWav({1})), 0) << "a failure is remembered";
    // This is the default sound itself, so here 0 is its real handle.
    EXPECT_EQ(S_Front_RegisterSound("sound/feedback/hit.wav", false), 0);

    const std::pair<std::string, const char*> REFUSED[] = {
        {std::string(64, 'a'), "exceeds MAX_QPATH"}, {"", "NULL sound"}, {"*jump.wav", "player sound directly"}};
    for (const auto& [name, message] : REFUSED) {
        EXPECT_EQ(S_Front_RegisterSound(name.c_str(), false), 0);
        EXPECT_THAT(Test_TakeOutput(), HasSubstr(message));
    }
    EXPECT_THAT(Test_Run("s_list"), HasSubstr("25354176 bytes free sound buffer memory, 8256 total used"));
}

// Deliberate, see docs/choices.md: too many sounds stop only the module.
TEST(Registry, AModuleThatRegistersTooManySoundsIsStopped) {
    const TestSound sound;
    std::optional<engineError_t> error;
    constexpr int ROOM = 4096;  // names, the default sound's among them
    // The default sound has one of the names, so 4095 of these fit and the last one must fail.
    // None of the files exist, which shows that a name takes up room even when nothing loads.
    for (int name = 0; name < ROOM && !error; ++name)
        error = Test_Catch([name] { S_Front_RegisterSound(Str_Format("sound/%i.wav", name).c_str(), false); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERROR_DROP);
    EXPECT_EQ(error->message, "S_FindName: out of sfx_t");
    EXPECT_EQ(S_Front_RegisterSound("sound/7.wav", false), 0) << "a known name is found still";
}

// Deliberate, see docs/choices.md: resampling takes the nearest earlier sample.
TEST(Registry, ResamplesToTheNearestEarlierFrame) {
    const TestSound sound;
    // Doubling the rate repeats each sample, and halving it keeps frames 0 and 2, whole pairs of
    // left and right. The 8-bit values are multiples of 256, so they survive losing their low
    // byte.
    EXPECT_EQ(SamplesOf(sound.Register("a.wav", Test_MakeWav({1, 2, 3}, 1, 11025))), (samples_t{1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(SamplesOf(sound.Register("b.wav", Test_MakeWav({1, 2, 3, 4, 5, 6, 7, 8}, 2, 44100))),
              (samples_t{1, 2, 5, 6}));
    EXPECT_EQ(SamplesOf(sound.Register("c.wav", Test_MakeWav({-32768, 0, 32512}, 1, 22050, 8))),
              (samples_t{-32768, 0, 32512}));
}

// As a sound, as a loop with doppler, and as music.
// Deliberate, see docs/choices.md: stereo resamples by whole frames.
TEST(Registry, StereoKeepsItsSidesAtEveryRate) {
    samples_t leftOnly(2 * 1501);
    for (size_t i = 0; i < leftOnly.size(); i += 2) leftOnly[i] = 100;
    // Silence does not pass either: the right side must stay at 0 throughout and the left must be
    // heard at least once.
    const auto onlyLeftIsHeard = [](const samples_t& played) {
        bool heard = false;
        for (size_t i = 0; i < played.size(); i += 2) {
            if (played[i + 1] != 0) return false;
            heard |= played[i] != 0;
        }
        return heard;
    };

    for (const int output : {11025, 22050, 44100, 48000}) {
        const TestSound sound{{.rate = output}, "+set s_musicvolume 1"};
        for (const int rate : {8000, 11025, 22050, 32000, 44100, 48000}) {
            const std::string name = std::to_string(rate) + ".wav";
            const soundHandle_t handle = sound.Register(name.c_str(), Test_MakeWav(leftOnly, 2, rate));
            const samples_t samples = SamplesOf(handle);
            EXPECT_NEAR(static_cast<double>(samples.size() / 2), 1501.0 * output / rate, 1);
            for (size_t i = 0; i < samples.size(); ++i)
                ASSERT_EQ(samples[i], i % 2 ? 0 : 100) << rate << " to " << output;

            S_Front_StartLocalSound(handle, 0);
            EXPECT_TRUE(onlyLeftIsHeard(sound.Play(500))) << "a sound, " << rate << " to " << output;
            S_Front_StopAllSounds();
            // This speed gives a doppler factor of 2.25, so frames are averaged, and the sides
            // must not mix there either.
            S_Front_AddLoopingSound(1, {50, 0, 0}, {700, 0, 0}, handle);
            S_Front_Respatialize(0, {}, AXIS_IDENTITY, false);
            EXPECT_TRUE(onlyLeftIsHeard(sound.Play(500))) << "a loop, " << rate << " to " << output;
            S_Front_StopAllSounds();
            S_Front_StartBackgroundTrack(name.c_str(), nullptr);
            EXPECT_TRUE(onlyLeftIsHeard(sound.Play(500))) << "music, " << rate << " to " << output;
            S_Front_StopAllSounds();
        }
    }
}

TEST(Registry, EvictsTheLeastRecentlyUsedAndLoadsItAgain) {
    // 768 chunks, and sounds of 300.
    const TestSound sound{{.rate = 11025}, "+set com_soundMegs 1"};
    const auto add = [&](const char* name, size_t chunks) {
        // Moves the clock on so that no two sounds were last used at the same time, which decides
        // the one to be paged out.
        sound.Play(100);
        return sound.Register(name, Test_MakeWav(Test_Noise(chunks * CHUNK_SAMPLES, *name), 1, 11025));
    };
    const auto play = [&](soundHandle_t handle) {
        sound.Play(100);
        S_Front_StopAllSounds();
        S_Front_StartLocalSound(handle, 0);
        return sound.Play(3000);
    };
    const soundHandle_t a = add("a.wav", 300);
    const soundHandle_t b = add("b.wav", 300);
    const samples_t firstTime = play(b);
    play(a);
    // Three sounds of 300 chunks do not fit in 768. Since a was played after b, b has to go, and
    // playing it below must load the same samples again.
    add("c.wav", 300);
    EXPECT_THAT(Test_Run("s_list"), HasSubstr("a.wav[resident ]\n307200[16bit] : b.wav[paged out]"));
    EXPECT_TRUE(play(b) == firstTime);

    EXPECT_EQ(add("huge.wav", 769), 0);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("huge.wav is too long"));
    // Exactly as large as the whole pool, so even the default sound is paged out, while one chunk
    // more was refused.
    EXPECT_NE(add("all.wav", 768), 0);
    EXPECT_THAT(Test_Run("s_list"), HasSubstr("hit.wav[paged out]"));
}

// Deliberate, see docs/choices.md: chunks skip to their even end; data is clamped to the file.
TEST(Wav, SkipsOtherChunksAndClampsTheDataToTheFile) {
    const TestSound sound;
    using namespace std::string_view_literals;
    std::vector<uint8_t> wav = Test_MakeWav({1, 2, 3, 4, 5}, 2);
    const auto insert = [&](size_t offset, std::string_view bytes) {
        wav.insert(wav.begin() + offset, bytes.begin(), bytes.end());
    };
    // The edits run from the back of the file to the front so that the earlier offsets still hold.
    // The size claims far more than the 10 bytes there are, which make two whole stereo frames and
    // a rest that is dropped.
    Bytes_Store(&wav[40], INT32_MAX);
    // A length of 3 is odd, so the full stop is padding that must be skipped.
    insert(36, "odd \3\0\0\0abc."sv);
    wav[16] = 16 + 5;
    insert(36, "extra.");
    // The word "data" is the content of this chunk here and must not be taken for the header of
    // one.
    insert(12, "LIST\4\0\0\0data"sv);
    EXPECT_EQ(SamplesOf(sound.Register("a.wav", wav)), (samples_t{1, 2, 3, 4}));
}

// Deliberate, see docs/choices.md: what cannot be played is refused.
TEST(Wav, RefusesWhatCannotBePlayed) {
    const TestSound sound;
    // Each row overwrites two bytes of the 44-byte header that Test_MakeWav writes: 12 is the "fmt
    // " tag, 16 and 18 the halves of its length, 22 the channels, 24 and 26 the halves of the
    // rate, 34 the bits and 36 the "data" tag. A -1 in an upper half makes the whole number
    // negative.
    const struct {
        size_t offset;
        int16_t value;
        const char* message;
    } DAMAGE[] = {{12, 0, "Couldn't find \"fmt\""},
                  {16, 14, "Incorrect"},
                  {18, -1, "Negative chunk length"},
                  {22, 0, "Incorrect"},
                  {22, 3, "Incorrect"},
                  {24, 0, "Incorrect"},
                  {26, -1, "Incorrect"},
                  {34, 4, "Less than 8 bit"},
                  {34, 24, "Incorrect"},
                  {36, 0, "Couldn't find \"data\""}};
    for (const auto& [offset, value, message] : DAMAGE) {
        std::vector<uint8_t> wav = Test_MakeWav(samples_t(12));
        Bytes_Store(&wav[offset], value);
        EXPECT_EQ(sound.Register("bad.wav", wav), 0);
        EXPECT_THAT(Test_TakeOutput(), HasSubstr(message)) << offset;
    }
}

}  // namespace
