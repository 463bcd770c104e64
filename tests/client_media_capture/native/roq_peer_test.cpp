/*
 * Compares the RoQ decoder with ffmpeg's, which must be installed. MakeClip has ffmpeg encode a
 * test clip and decode it again to raw files. The test then plays the same clip through the
 * cinematics code, steps the clock from picture to picture, and compares what reaches the renderer
 * and the sound system. Pictures may differ a little, but the sound must match byte for byte.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>

#include "base/scalar.h"
#include "base/text.h"
#include "client/cinematics/cinematics.h"
#include "client_fixture/test_client.h"

namespace {

int clockTime = 0;

struct clip_t {
    std::vector<uint8_t> pictures;  // RGBA
    std::vector<uint8_t> sound;     // 16-bit, of the clip's channels
};

// A clip that ffmpeg encodes, and ffmpeg's own decoding of it.
clip_t MakeClip(const TestClient& client, int side, int channels) {
    const std::string folder = client.GamePath().string();
    const std::string line = Str_Format(
        "cd '%s' && mkdir -p video && ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=%dx%d:rate=30:duration=1 "
        "-f lavfi -i 'aevalsrc=0.4*sin(400*t)+0.2*sin(2900*t):s=22050:d=1' -ac %d -c:v roqvideo -c:a roq_dpcm "
        "video/clip.roq && ffmpeg -nostdin -v fatal -y -i video/clip.roq -f rawvideo -pix_fmt rgba pictures.raw "
        "-f s16le sound.raw",
        folder.c_str(), side, side, channels);
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    return {Test_ReadFile(client.GamePath() / "pictures.raw"), Test_ReadFile(client.GamePath() / "sound.raw")};
}

// The second span must be at least as long as the first, whose length sets the loop.
int LargestDifference(std::span<const uint8_t> ours, std::span<const uint8_t> theirs) {
    int largest = 0;
    for (size_t i = 0; i < ours.size(); ++i) largest = std::max(largest, std::abs(ours[i] - theirs[i]));
    return largest;
}

// Deliberate, see docs/choices.md: sound clips at 16 bits.
TEST(RoqPeer, PicturesAndSoundOfFfmpegClipsDecodeAsFfmpegDecodesThem) {
    const TestClient client;
    // This clock moves only when the test sets it, so each picture can be asked for at an exact
    // time.
    cin_clock = [] { return clockTime; };
    for (const auto& [side, channels] : {std::pair{256, 2}, {128, 1}}) {
        const clip_t clip = MakeClip(client, side, channels);
        const size_t pictureBytes = size_t{4} * side * side;
        ASSERT_EQ(clip.pictures.size() % pictureBytes, 0u);

        Test_TakeRawSamples();
        const int start = clockTime;
        const int handle = CIN_PlayCinematic("clip.roq", 0, 0, 640, 480, 0);
        ASSERT_GE(handle, 0);
        CIN_RunCinematic(handle);

        const size_t pictures = clip.pictures.size() / pictureBytes;
        // The times after the start are 34, 67 and 100 ms for the first three pictures. Rounding
        // up from the start each time keeps the error below 1 ms however long the clip is.
        for (size_t n = 0; n < pictures; ++n) {
            // Just after the picture is due at 30 a second.
            clockTime = start + Math_FloatToInt(std::ceil((n + 1) * 100.0 / 3));
            ASSERT_EQ(CIN_RunCinematic(handle), CIN_STATUS_PLAY) << n;
            CIN_DrawCinematic(handle);
            const std::vector<uint8_t> ours = Test_RawPicture();
            ASSERT_EQ(ours.size(), pictureBytes);
            // A difference of up to 3 in a colour byte is allowed, which leaves room for rounding
            // in the colour conversion.
            EXPECT_LE(LargestDifference(ours, std::span{clip.pictures}.subspan(n * pictureBytes, pictureBytes)), 3)
                << "picture " << n << " of " << side;
        }
        // The clip gets up to ten steps of 100 ms to notice its end, so a video that never stops
        // fails the check below and does not hang the test.
        for (int i = 0; i < 10 && CIN_RunCinematic(handle) == CIN_STATUS_PLAY; ++i) clockTime += 100;
        EXPECT_NE(CIN_RunCinematic(handle), CIN_STATUS_PLAY);

        // The raw stream has two channels always.
        const std::vector<uint8_t> ours = Test_TakeRawSamples();
        std::vector<uint8_t> expected;
        // Samples are two bytes each. A mono sample is written 3 - 1 = 2 times, and a stereo one 3
        // - 2 = 1 time, as its channels already alternate.
        for (size_t i = 0; i + 1 < clip.sound.size(); i += 2)
            for (int copy = 0; copy < 3 - channels; ++copy)
                expected.insert(expected.end(), {clip.sound[i], clip.sound[i + 1]});
        EXPECT_EQ(ours.size(), expected.size());
        EXPECT_TRUE(ours == expected) << side;
    }
    cin_clock = CL_ScaledMilliseconds;
}

}  // namespace
