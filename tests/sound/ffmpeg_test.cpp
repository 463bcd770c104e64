/*
 * Has ffmpeg write WAV files in several formats and checks that S_LoadSoundData and S_SampleAt
 * give the same 16-bit samples as ffmpeg's own decoding. It needs a shell and ffmpeg on the path.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/text.h"
#include "sound/codec.h"
#include "sound/support/test_sound.h"

namespace {

// ffmpeg writes a LIST chunk, and above 48 kHz the extensible format.
TEST(Wav, FilesOfFfmpegDecodeToItsOwnSamples) {
    const TestSound sound;
    const TempFolder folder;
    const struct {
        const char* samples;
        int channels, rate;
    } FORMATS[] = {{"u8", 1, 11025}, {"u8", 2, 22050}, {"s16le", 1, 44100}, {"s16le", 2, 96000}};

    for (const auto& [samples, channels, rate] : FORMATS) {
        // The first run writes a.wav from 0.1 seconds of noise and a sine, and the second turns
        // that file into raw 16-bit samples. Both names are used again for each format, so -y is
        // needed to overwrite them.
        const std::string command =
            Str_Format("cd '%s' && ffmpeg -nostdin -v error -y -f lavfi -i 'aevalsrc=random(0)-0.5|sin(3000*t):d=0.1' "
                       "-ac %d -ar %d "
                       "-c:a pcm_%s a.wav && ffmpeg -nostdin -v error -y -i a.wav -f s16le a.pcm",
                       folder.Path().c_str(), channels, rate, samples);
        ASSERT_EQ(std::system(command.c_str()), 0);
        sound.AddFile("a.wav", Test_ReadFile(folder.Path() / "a.wav"));

        const auto data = S_LoadSoundData("a.wav");
        ASSERT_TRUE(data);
        EXPECT_EQ(std::pair(data->format.channels, data->format.rate), std::pair(channels, rate));
        std::vector<uint8_t> decoded;
        for (int i = 0; i < data->frames * channels; ++i)
            Bytes_AppendRecord(decoded, S_SampleAt(data->samples.Bytes(), data->format.width, i));
        EXPECT_TRUE(decoded == Test_ReadFile(folder.Path() / "a.pcm")) << command;
    }
}

}  // namespace
