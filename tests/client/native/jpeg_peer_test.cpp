// JPEG both ways against ImageMagick.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/bytes.h"
#include "client/jpeg.h"
#include "support/test_core.h"

namespace {

// The width is odd, so a row of 37 three-byte pixels is 111 bytes, which no common alignment
// divides.
constexpr int WIDTH = 37;
constexpr int HEIGHT = 22;
// With padding a row takes 113 bytes, so a writer that ignored the padding would shift every row
// after the first.
constexpr int PADDING = 2;

// Red tells the columns apart and green the rows. The largest values, 36 * 6 = 216 and 21 * 10 =
// 210, still fit a byte.
rgba_t PixelAt(int x, int y) {
    return {static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 10), 200, 255};
}

void Shell(const TestCore& core, const std::string& line) {
    ASSERT_EQ(std::system(("cd '" + core.GamePath().string() + "' && " + line).c_str()), 0) << line;
}

// JPEG loses detail, so each byte may be off by 4. Byte 150, for example, belongs to pixel 37,
// which is x 0, y 1, and is its blue, 200.
void ExpectPicture(const std::vector<uint8_t>& rgba) {
    ASSERT_EQ(rgba.size(), WIDTH * HEIGHT * sizeof(rgba_t));
    for (size_t i = 0; i < rgba.size(); ++i) {
        const int pixel = static_cast<int>(i / 4);
        ASSERT_NEAR(rgba[i], Bytes_OfRecord(PixelAt(pixel % WIDTH, pixel / WIDTH))[i % 4], 4) << "byte " << i;
    }
}

TEST(JpegPeer, ReadsWhatWeWrite) {
    const TestCore core;
    std::vector<uint8_t> rows;
    // SaveJPG takes the bottom row first, while the decoded file is checked from the top.
    for (int y = HEIGHT - 1; y >= 0; --y) {
        for (int x = 0; x < WIDTH; ++x) Bytes_Append(rows, Bytes_OfRecord(PixelAt(x, y)).first(3));
        rows.resize(rows.size() + PADDING, 0xee);
    }
    // 84 and 85 lie on either side of the change from halved to full colour sampling.
    for (const int quality : {84, 85, 98})
        ASSERT_TRUE(SaveJPG((std::to_string(quality) + ".jpg").c_str(), quality, WIDTH, HEIGHT, rows, PADDING));

    Shell(core, "convert 98.jpg -depth 8 rgba:pixels");
    ExpectPicture(Test_ReadFile(core.GamePath() / "pixels"));
    Shell(core, "identify -format '%Q %[jpeg:sampling-factor] ' 84.jpg 85.jpg > facts");
    EXPECT_EQ(Test_ReadText(core.GamePath() / "facts"), "84 2x2,1x1,1x1 85 1x1,1x1,1x1 ");
    EXPECT_TRUE(Test_ReadText(core.GamePath() / "85.jpg").ends_with("\xff\xd9"));
}

TEST(JpegPeer, WritesWhatWeRead) {
    const TestCore core;
    std::vector<uint8_t> rgba;
    for (int i = 0; i < WIDTH * HEIGHT; ++i) Bytes_AppendRecord(rgba, PixelAt(i % WIDTH, i / WIDTH));
    core.AddFile("pixels", rgba);

    for (const std::string options : {"", "-interlace Plane"}) {
        Shell(core, "convert -size 37x22 -depth 8 rgba:pixels -quality 98 " + options + " theirs.jpg");
        const picture_t picture = LoadJPG("theirs.jpg");
        EXPECT_EQ(picture.width, WIDTH);
        ExpectPicture(picture.pixels);
    }

    Shell(core, "convert -size 1x1 xc:gray50 grey.jpg");
    EXPECT_EQ(LoadJPG("grey.jpg").pixels, (std::vector<uint8_t>{127, 127, 127, 255}));
}

}  // namespace
