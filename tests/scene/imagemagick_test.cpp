// Screenshots as another program reads them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/text.h"
#include "client/jpeg.h"
#include "scene/test_rooms.h"

namespace {

// The converter writes headerless RGB, three bytes a pixel with the top row first, so width and
// height must come from the caller. A failed expectation does not stop the function: it still
// returns whatever pixels it read.
testFrame_t Decode(const std::filesystem::path& file, int width, int height) {
    const std::string raw = file.string() + ".raw";
    EXPECT_EQ(std::system(Str_Format("convert '%s' -auto-orient -depth 8 'rgb:%s'", file.c_str(), raw.c_str()).c_str()),
              0);

    testFrame_t frame = {width, height};
    const std::vector bytes = Test_ReadFile(raw);
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) frame.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    EXPECT_EQ(frame.pixels.size(), width * height) << file;
    return frame;
}

// Rows of this width need padding.
TEST(Screenshots, EveryFormatIsUpright) {
    // A row is 161 * 3 = 483 bytes, one short of the multiple of four that BMP rows fill.
    constexpr int WIDTH = 161, HEIGHT = 120;
    TestRenderer r{Str_Format("+set r_customwidth %i +set r_customheight %i", WIDTH, HEIGHT)};
    r.imports.SaveJPG = SaveJPG;
    Test_Enter(r, Test_Rooms());

    // Asked for before the frame is drawn, since these captures are taken from the next one.
    Test_Run("screenshot a; screenshotBMP a; screenshotJPEG a; screenshot levelshot");
    const testFrame_t frame = Test_Look(r, {{-100, -50, 100}});
    // Different paints at top and bottom make an upside-down file fail.
    ASSERT_EQ(frame.At(80, 2), Test_PaintOf({"4"}));
    ASSERT_EQ(frame.At(80, HEIGHT - 2), Test_PaintOf({"5"}));

    const std::filesystem::path folder = r.core.GamePath();
    EXPECT_EQ(Test_Distance(Decode(folder / "screenshots/a.tga", WIDTH, HEIGHT), frame), 0);
    EXPECT_EQ(Test_Distance(Decode(folder / "screenshots/a.bmp", WIDTH, HEIGHT), frame), 0);

    const testFrame_t jpeg = Decode(folder / "screenshots/a.jpg", WIDTH, HEIGHT);
    const testFrame_t thumbnail = Decode(folder / "levelshots/test.tga", 128, 128);
    // JPEG is lossy and gets a small tolerance; the thumbnail must match exactly. Frame pixel (80,
    // 60) maps to (63, 64) in it.
    for (const auto& [x, y] : {std::pair{80, 2}, {80, HEIGHT - 2}, {80, 60}, {158, 60}}) {
        EXPECT_LE(Test_Distance(jpeg.At(x, y), frame.At(x, y)), 6);
        EXPECT_EQ(thumbnail.At(x * 128 / WIDTH, y * 128 / HEIGHT), frame.At(x, y));
    }
}

}  // namespace
