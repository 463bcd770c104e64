/*
 * Checks the video commands from the console down to the files: when recording is allowed, how
 * long a captured frame lasts, and which names the videos get.
 */
#include <gmock/gmock.h>

#include "client/capture/capture.h"
#include "client/client.h"
#include "client/state.h"
#include "client_fixture/test_client.h"
#include "common/cvar.h"

using testing::HasSubstr;

namespace {

TEST(CaptureCommands, VideosAreNamedAndTimedAndOnlyMadeOfDemos) {
    const TestClient client;
    EXPECT_THAT(Test_Run("video"), HasSubstr("The video command can only be used when playing back demos"));
    EXPECT_FALSE(CL_VideoRecording());

    connection.playback.active = true;
    Cvar_Set("cl_forceavidemo", "1");
    Cvar_Set("cl_aviFrameRate", "30");
    Test_Run("video");
    EXPECT_TRUE(CL_VideoRecording());
    EXPECT_TRUE(CL_NoDelay());
    Test_TakeCalls();
    std::vector<int> times;
    for (int i = 0; i < 6; ++i) times.push_back(CL_CaptureFrameTime(10));
    // At 30 pictures a second a frame lasts 33.33 ms. The fraction is carried over, so every third
    // frame is 34 and three together make 100.
    EXPECT_EQ(times, (std::vector{33, 33, 34, 33, 33, 34}));
    EXPECT_THAT(Test_TakeCalls(), HasSubstr("CaptureVideoFrame 640 480 1"));
    EXPECT_EQ(CL_CaptureFrameTime(0), 0);

    Test_Run("stopvideo");
    EXPECT_FALSE(CL_VideoRecording());
    // The second recording finds the first file's name taken and goes on to number 0001.
    Test_Run("video");
    Test_Run("stopvideo");
    for (const char* name : {"videos/video0000.avi", "videos/video0001.avi"})
        EXPECT_TRUE(std::filesystem::exists(client.GamePath() / name)) << name;
    EXPECT_EQ(CL_CaptureFrameTime(10), 10);
}

}  // namespace
