/*
 * Plays small hand-made RoQ videos through the real client and checks how they end, which handles
 * they take, and what reaches the renderer and the sound system. The videos come from roqWriter_t
 * and are added as game files, then started by the console command or by CIN_PlayCinematic. Time
 * is a counter that the fixture puts behind `cin_clock`; Pictures moves it on and runs client
 * frames. The codebook tests call the decoder directly and need no client.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "abi/keys.h"
#include "base/text.h"
#include "client/cinematics/cinematics.h"
#include "client/cinematics/roq.h"
#include "client/state.h"
#include "client_fixture/test_client.h"
#include "client_media_capture/roq_writer.h"
#include "common/cvar.h"

using testing::HasSubstr;

namespace {

constexpr uint16_t SOUND_MONO = 0x1020;
constexpr uint16_t CODEBOOK = 0x1002;
constexpr uint16_t VQ_FRAME = 0x1011;
// Slightly more than the 33.3 ms of a picture at 30 a second, so that each step passes the next
// picture's time.
constexpr int FRAME_MSEC = 34;

int clockTime = 0;

// Each reading of the clock moves it on, so that a video waiting for its first picture gets there.
class Cinematics : public testing::Test {
protected:
    Cinematics() {
        cin_clock = [] { return clockTime += 2; };
    }
    // The videos are closed while the test's clock is still in place, and the global clock is put
    // back for later tests.
    ~Cinematics() override {
        CIN_CloseAllVideos();
        cin_clock = CL_ScaledMilliseconds;
    }

    void AddVideo(const char* name, const roqWriter_t& video) const { client.AddFile(name, video.bytes); }

    // Frames that move the videos' clock on by a picture each.
    static void Pictures(int count) {
        for (int i = 0; i < count; ++i) {
            clockTime += FRAME_MSEC;
            Test_Frames(1);
        }
    }

    TestClient client;
};

// A picture of 16 x 16 has four blocks of 8 x 8, hence the 4 for each frame.
roqWriter_t Good(int pictures) {
    roqWriter_t video;
    video.Info(16, 16).GreyCodebook(100);
    for (int i = 0; i < pictures; ++i) video.PlainFrame(4);
    return video;
}

// Deliberate, see docs/choices.md: a video that breaks a bound ends, and always gives its handle back.
TEST_F(Cinematics, BrokenVideosEndAndGiveBackTheirHandles) {
    // The video is taken by value, so cutting its end leaves the caller's copy whole.
    const auto cut = [](roqWriter_t video, size_t bytes) {
        video.bytes.resize(video.bytes.size() - bytes);
        return video;
    };
    const struct {
        const char* fault;
        roqWriter_t video;
    } VIDEOS[] = {
        {"too wide", roqWriter_t{}.Info(528, 16).GreyCodebook(1).PlainFrame(264)},
        {"no whole macroblocks", roqWriter_t{}.Info(24, 16).GreyCodebook(1).PlainFrame(6)},
        {"a block moved from outside", Good(1).Chunk(VQ_FRAME, 0, {0x00, 0x40, 0xff})},
        {"a picture cut short", Good(1).Chunk(VQ_FRAME, 0, {0xaa, 0xaa, 0})},
        {"a codebook cut short", roqWriter_t{}.Info(16, 16).Chunk(CODEBOOK, 0x0101, {1, 2, 3}).PlainFrame(4)},
        {"a chunk beyond the end", cut(Good(1).Chunk(SOUND_MONO, 0, std::vector<uint8_t>(100)), 50)},
        {"an unknown chunk", roqWriter_t{}.Info(16, 16).Chunk(0x2000, 0, {})},
        {"a first chunk too large to hold", roqWriter_t{}.Chunk(SOUND_MONO, 0, std::vector<uint8_t>(70000))},
        {"a picture before the size", roqWriter_t{}.GreyCodebook(1).PlainFrame(4).Info(16, 16)},
        {"no picture at all", roqWriter_t{}.Info(16, 16).Chunk(SOUND_MONO, 0, {1, 2, 3})},
    };
    for (const auto& [fault, video] : VIDEOS) {
        AddVideo("video/broken.roq", video);
        Test_Run("cinematic broken.roq 2");
        Pictures(3);
        EXPECT_EQ(cls.state, CONN_DISCONNECTED) << fault;
    }

    AddVideo("video/good.roq", Good(1));
    // Handles are given out from 0 upwards. That every one can still be had shows that none of the
    // broken videos above has kept its own.
    for (int i = 0; i < MAX_CINEMATICS; ++i) EXPECT_EQ(CIN_PlayCinematic("good.roq", 0, 0, 1, 1, CIN_SYSTEM), i);
    EXPECT_THAT(Test_ErrorOf([] { CIN_PlayCinematic("good.roq", 0, 0, 1, 1, CIN_SYSTEM); }),
                HasSubstr("CIN_HandleForVideo: none free"));
    CIN_CloseAllVideos();
    EXPECT_EQ(CIN_PlayCinematic("good.roq", 0, 0, 1, 1, 0), 0);
    // The same video under its full path gets handle 0 again, although nothing was closed in
    // between: a video that already runs is found and reused.
    EXPECT_EQ(CIN_PlayCinematic("video/good.roq", 0, 0, 1, 1, 0), 0);
    EXPECT_EQ(CIN_PlayCinematic("missing.roq", 0, 0, 1, 1, 0), -1);
}

// One cell, and room for the blocks that follow it.
std::vector<uint8_t> CodebookBody(int blocks) {
    // A cell is four brightness bytes and two colour bytes, where 128 is neutral. Each block is
    // four cell numbers, left at 0, so they all point to this cell. With 3 blocks the body has 6 +
    // 12 = 18 bytes, with 256 it has 1030.
    std::vector<uint8_t> body = {200, 200, 200, 200, 128, 128};
    body.resize(body.size() + size_t{4} * blocks);
    return body;
}

// Deliberate, see docs/choices.md: a count of 0 blocks is 256 when the chunk holds exactly 256.
TEST(Codebooks, NoBlocksCountAsAllWhereTheChunkHoldsThem) {
    constexpr uint16_t ONE_CELL_NO_BLOCKS = 0x0100;
    const auto full = std::make_unique<roqDecoder_t>();
    ASSERT_TRUE(RoQ_ReadCodebook(*full, CodebookBody(256), ONE_CELL_NO_BLOCKS));
    EXPECT_GT(full->cells[0][0], 0);
    // The last block is filled as well, and its first bytes come from cell 0.
    EXPECT_TRUE(std::ranges::equal(std::span{full->blocks[255]}.first(4), std::span{full->cells[0]}.first(4)));

    const auto few = std::make_unique<roqDecoder_t>();
    ASSERT_TRUE(RoQ_ReadCodebook(*few, CodebookBody(3), ONE_CELL_NO_BLOCKS));
    EXPECT_GT(few->cells[0][0], 0);
    // With room for 3 blocks the count of 0 is taken as it stands, and the block keeps the zero it
    // was created with.
    EXPECT_EQ(few->blocks[0][0], 0);
}

TEST_F(Cinematics, TheEndHoldsItsLastPictureUntilEscapeAndOthersRunTheNextMap) {
    AddVideo("video/end.roq", Good(3));
    Test_Run("cinematic end.roq");
    // Ten pictures' time is well past the end of a video of three.
    Pictures(10);
    EXPECT_EQ(cls.state, CONN_CINEMATIC);
    Test_TakeCalls();
    Test_Frames(1);
    EXPECT_THAT(Test_TakeCalls(), HasSubstr("StretchRaw 0 0 640 480 16 16 0 0"));
    Test_Tap(K_ESCAPE);
    EXPECT_EQ(cls.state, CONN_DISCONNECTED);

    // This video has the same content and is started in the same way. The name end.roq is what
    // makes the other one hold.
    AddVideo("video/once.roq", Good(3));
    Cvar_Set("nextmap", "echo the next map");
    Test_Run("cinematic once.roq");
    Pictures(10);
    EXPECT_EQ(cls.state, CONN_DISCONNECTED);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("the next map"));
    // The variable is emptied when it is used, so the next video does not run it again.
    EXPECT_STREQ(Cvar_GetStringValue("nextmap"), "");
}

// The last chunk is shorter than a chunk's header.
TEST_F(Cinematics, EveryWholeChunkIsHandledAndMonoSoundFillsBothChannels) {
    AddVideo("video/sound.roq", Good(1).Chunk(SOUND_MONO, 1000, {1, 2, 129, 0}));
    Test_TakeRawSamples();
    Test_Run("cinematic sound.roq");
    Pictures(5);

    // The chunk's argument, 1000, is the starting value. Each byte adds the square of its low
    // seven bits, or subtracts it when the high bit is set: 1 gives 1001, 2 gives 1005, 129 gives
    // 1004, and 0 leaves it there. Each value appears twice, for left and right.
    const std::vector<int16_t> expected = {1001, 1001, 1005, 1005, 1004, 1004, 1004, 1004};
    const std::vector<uint8_t> samples = Test_TakeRawSamples();
    std::vector<int16_t> got(samples.size() / 2);
    std::memcpy(got.data(), samples.data(), samples.size());
    EXPECT_EQ(got, expected);
}

TEST_F(Cinematics, AWallVideoStandsStillWithoutInGameVideo) {
    AddVideo("video/wall.roq", Good(20));
    Cvar_Set("r_inGameVideo", "0");
    const int handle = CIN_PlayCinematic("wall.roq", 0, 0, 16, 16, CIN_SHADER | CIN_LOOP | CIN_SILENT);
    Test_TakeCalls();
    for (int i = 0; i < 10; ++i) {
        clockTime += FRAME_MSEC;
        CIN_RunCinematic(handle);
        CIN_UploadCinematic(handle);
    }
    const std::string calls = Test_TakeCalls();
    const auto count = [&](const std::string& line) {
        size_t found = 0;
        for (size_t at = calls.find(line); at != std::string::npos; at = calls.find(line, at + 1)) ++found;
        return found;
    };
    // The last number tells whether the picture is new. Ten steps of the clock would bring about
    // ten new pictures if the video played; here just two are marked so, and the rest repeat a
    // picture already uploaded.
    EXPECT_EQ(count(Str_Format("UploadCinematic 16 16 %d 1", handle)), 2u) << calls;
    EXPECT_GE(count(Str_Format("UploadCinematic 16 16 %d 0", handle)), 5u) << calls;
}

}  // namespace
