/*
 * Saves a one-pixel JPEG, then loads it and altered copies of it, checking which failures raise an
 * error and which only print one and give an empty picture.
 */
#include "client/jpeg.h"

#include <gmock/gmock.h>

#include "support/test_core.h"

using testing::HasSubstr;

TEST(Jpeg, FailuresAreReportedAndLeaveNothingBehind) {
    const TestCore core;
    const std::vector<uint8_t> pixel = {200, 100, 50};
    uint8_t small[64];
    EXPECT_EQ(SaveJPGToBuffer(small, 90, 1, 1, pixel, 0), 0u);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("insufficient size of 64 bytes"));

    ASSERT_TRUE(SaveJPG("dot.jpg", 100, 1, 1, pixel, 0));
    // JPEG is lossy even at quality 100, hence the tolerance.
    EXPECT_NEAR(LoadJPG("dot.jpg").pixels.at(0), 200, 2);

    // The frame header: marker, length, precision, height, width. Then the scan's, whose first component follows.
    const std::string good = Test_ReadText(core.GamePath() / "dot.jpg");
    // 0xf001 is 61441; offset 5 passes two bytes of marker, two of length and one of precision.
    core.AddFile("huge.jpg", std::string{good}.replace(good.find("\xff\xc0") + 5, 4, "\xf0\x01\xf0\x01"));
    EXPECT_THAT(Test_ErrorOf([] { LoadJPG("huge.jpg"); }), HasSubstr("invalid image format: 61441x61441"));

    core.AddFile("text.jpg", "no picture");
    // Offset 6 is the component's table selector; 0x33 picks tables 3 and 3, which the file lacks.
    core.AddFile("tableless.jpg", std::string{good}.replace(good.find("\xff\xda") + 6, 1, "\x33"));
    for (const std::string name : {"text.jpg", "tableless.jpg"}) {
        EXPECT_TRUE(LoadJPG(name.c_str()).pixels.empty());
        EXPECT_THAT(Test_TakeOutput(), HasSubstr(", loading file " + name));
    }
    // Failed loads must give back their file buffers too.
    EXPECT_EQ(FS_LoadStackDepth(), 0);
}
