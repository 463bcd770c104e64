/*
 * Records videos with the capture code and lets ffprobe and ffmpeg, which must be installed, read
 * them back. The fixture makes the client look as if it plays a demo, with a small picture and a
 * known sound format. WriteFrames feeds pictures and sound in step, and Probe turns a finished
 * file into one text with its size, frame count and sound length. A file has to be closed before
 * it is probed, since closing completes it.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

#include "base/text.h"
#include "client/capture/capture.h"
#include "client/jpeg.h"
#include "client/state.h"
#include "client_fixture/test_client.h"
#include "common/cvar.h"

using testing::HasSubstr;

namespace {

constexpr int WIDTH = 64;
constexpr int HEIGHT = 48;
constexpr int FRAME_RATE = 25;
constexpr int SOUND_RATE = 22050;
constexpr int SOUND_FRAME_BYTES = 4;  // two channels of 16 bits

// A client that plays a demo, as far as the capture can tell, into a window of 64 x 48 with a sound output.
class Capture : public testing::Test {
protected:
    // The capture size is set directly, although the client's window is 640 x 480. This has to
    // happen before a recording is opened.
    Capture() {
        cls.display.captureWidth = WIDTH;
        cls.display.captureHeight = HEIGHT;
        connection.playback.active = true;
        Test_SetSoundOutput(soundOutput_t{SOUND_RATE, 2, 16});
        Cvar_Set("s_initsound", "1");
        Cvar_Set("cl_aviFrameRate", std::to_string(FRAME_RATE).c_str());
    }
    // The recording is closed first, while its sound output is still there. The limit and the
    // output are globals, and would otherwise carry over into the next test.
    ~Capture() override {
        CL_CloseAVI();
        cl_aviFileLimit = UINT32_MAX;
        Test_SetSoundOutput(std::nullopt);
    }

    // Each picture comes with its share of sound, as the renderer and the mixer hand them over.
    static void WriteFrames(int count, bool motionJpeg) {
        std::vector<uint8_t> rgb(WIDTH * HEIGHT * 3);
        // Rows are padded to a multiple of 4 bytes. A row of 64 pixels has 192 bytes already, so a
        // picture takes 192 * 48 = 9216.
        std::vector<uint8_t> encoded(((WIDTH * 3 + 3) & ~3) * HEIGHT);
        // One picture's share is 22050 * 4 / 25 = 3528 bytes, or 40 ms. It divides evenly, so
        // sound and pictures do not drift apart.
        std::vector<uint8_t> sound(SOUND_RATE * SOUND_FRAME_BYTES / FRAME_RATE);
        for (int n = 0; n < count; ++n) {
            for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + n * 40);
            for (size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<uint8_t>(i * 13 + n);
            if (motionJpeg) {
                // The JPEG is shorter than the buffer, so only the part that was written is passed
                // on. A raw picture is the whole buffer, which stays zero.
                CL_WriteAVIVideoFrame(std::span{encoded}.first(SaveJPGToBuffer(encoded, 90, WIDTH, HEIGHT, rgb, 0)));
            } else {
                CL_WriteAVIVideoFrame(encoded);
            }
            CL_WriteAVIAudioFrame(sound);
        }
    }

    // The width, height and frame count of the video, and the length of its sound.
    std::string Probe(const std::string& name) const {
        const std::filesystem::path path = client.GamePath() / name;
        const std::string report = (client.RootPath() / "probe.txt").string();
        // The first program writes the report and the second adds the number of sound bytes as
        // another line. The single quotes keep the shell from expanding anything in the file's
        // name.
        const std::string line =
            Str_Format("ffprobe -v error -count_frames -select_streams v -show_entries "
                       "stream=width,height,nb_read_frames -of csv=p=0 "
                       "'%s' > '%s' && ffmpeg -nostdin -v error -i '%s' -vn -f s16le -ac 2 -ar %d - | wc -c >> '%s'",
                       path.c_str(), report.c_str(), path.c_str(), SOUND_RATE, report.c_str());
        EXPECT_EQ(std::system(line.c_str()), 0) << line;
        std::string text = Test_ReadText(report);
        // The search starts before the final line break, so it finds the one ahead of the byte
        // count. For "64,48,10" and then "35280", the count becomes 35280 * 1000 / 88200 = 400 ms.
        const size_t last = text.rfind('\n', text.size() - 2) + 1;
        const long bytes = std::stol(text.substr(last));
        return text.substr(0, last) + std::to_string(bytes * 1000 / (SOUND_RATE * SOUND_FRAME_BYTES)) + " ms";
    }

    TestClient client;
};

TEST_F(Capture, EachKindOfCaptureHasItsSizeFramesAndSoundAsFfprobeFindsThem) {
    const struct {
        const char* name;
        bool pipe, motionJpeg;
        const char* videoCodec;
    } KINDS[] = {
        {"videos/raw.avi", false, false, "rawvideo"},
        {"videos/jpeg.avi", false, true, "mjpeg"},
        {"videos/piped.mkv", true, false, "mpeg4"},
    };
    Cvar_Set("cl_aviPipeFormat", "-c:v mpeg4 -c:a flac");
    for (const auto& [name, pipe, motionJpeg, codec] : KINDS) {
        Cvar_Set("cl_aviMotionJpeg", motionJpeg ? "1" : "0");
        ASSERT_TRUE(CL_OpenAVIForWriting(name, pipe)) << name;
        WriteFrames(10, motionJpeg);
        ASSERT_TRUE(CL_CloseAVI());
        EXPECT_EQ(Probe(name), "64,48,10\n400 ms") << name << " " << codec;
        EXPECT_FALSE(std::filesystem::exists(client.GamePath() / (std::string{name} + ".index.dat")));
    }
}

// Deliberate, see docs/choices.md: the chunk that splits goes to the new file, after the sound.
TEST_F(Capture, AFullFileGoesOnInTheNextWithNothingLost) {
    // Twenty pictures with their sound take 20 * (9216 + 3528) = 254880 bytes, more than two files
    // of this limit can hold, so a third is needed.
    cl_aviFileLimit = 100000;
    Cvar_Set("cl_aviMotionJpeg", "0");
    Test_Run("video split");
    WriteFrames(20, false);
    Test_Run("stopvideo");

    int frames = 0;
    int milliseconds = 0;
    for (const char* name : {"videos/split.avi", "videos/split-01.avi", "videos/split-02.avi"}) {
        ASSERT_TRUE(std::filesystem::exists(client.GamePath() / name)) << name;
        EXPECT_LE(std::filesystem::file_size(client.GamePath() / name), cl_aviFileLimit);
        int count = 0, ms = 0;
        ASSERT_EQ(std::sscanf(Probe(name).c_str(), "64,48,%d\n%d ms", &count, &ms), 2);
        frames += count;
        milliseconds += ms;
    }
    EXPECT_EQ(frames, 20);
    // The lengths of the parts have to add up to 20 pictures of 40 ms.
    EXPECT_EQ(milliseconds, 800);
}

// Nothing that a name or the format holds reaches a shell.
// Deliberate, see docs/choices.md: the encoder starts from an argument list, never a shell.
TEST_F(Capture, ThePipeRunsTheEncoderAndNothingElse) {
    const std::filesystem::path marker = client.RootPath() / "ran";
    // A shell that expanded this text would create the marker file. `${IFS}` stands in for the
    // space, so that the text stays one word where the format is split.
    const std::string touch = "$(touch${IFS}" + marker.string() + ")";
    Cvar_Set("cl_aviPipeFormat", ("-c:v mpeg4 -c:a flac -metadata title=" + touch).c_str());
    Test_Run("video-pipe \"" + touch + ".mkv\"");
    ASSERT_TRUE(CL_VideoRecording());
    WriteFrames(3, false);
    Test_Run("stopvideo");
    // The marker is looked for before Probe starts a shell of its own.
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_THAT(Probe("videos/" + touch + ".mkv"), HasSubstr("64,48,3\n"));

    Cvar_Set("cl_aviPipeFormat", "-c:v mpeg4 | touch ran");
    EXPECT_THAT(Test_Run("video-pipe refused"), HasSubstr("Invalid pipe format: -c:v mpeg4 | touch ran"));
    EXPECT_FALSE(CL_VideoRecording());
}

}  // namespace
