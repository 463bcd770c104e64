/*
 * Feeds small files, built in memory and then damaged at chosen bytes, to the PNG, TGA, BMP and
 * PCX decoders. The decoders fail in different ways, and the tests hold them to it: PNG and PCX
 * return a picture without pixels, with or without a printed line, while TGA and BMP raise an
 * error whose text Test_ErrorOf returns. Most checks on good files compare red values alone, in
 * the order of the decoded rows.
 */
#include "renderer/images/readers.h"

#include <gmock/gmock.h>

#include "images/support/image_files.h"
#include "renderer_fixture/test_renderer.h"

namespace {

using testing::HasSubstr;

class Readers : public testing::Test {
protected:
    // Output from start-up is thrown away, because the tests compare what a decoder prints as a
    // whole.
    Readers() {
        test.StartWithoutDevice();
        Test_TakeOutput();
    }

    TestRenderer test;
};

// Works on its own copy, so one good file can serve many cases. An offset past the end throws
// instead of writing outside the file.
fileBytes_t With(fileBytes_t file, size_t offset, uint8_t value) {
    file.at(offset) = value;
    return file;
}

// The count must not exceed the file's size, or the unsigned subtraction wraps to a huge length.
fileBytes_t Cut(fileBytes_t file, size_t count) {
    file.resize(file.size() - count);
    return file;
}

fileBytes_t RedsOf(picture_t picture) {
    fileBytes_t reds;
    for (const rgba_t pixel : Picture_Pixels(picture)) reds.push_back(pixel.r);
    return reds;
}

// Deliberate, see docs/choices.md: sizes are 64-bit and checked before allocating.
TEST_F(Readers, BadPNGFilesGiveNoPicture) {
    const fileBytes_t good = Test_MakePNG({.rows = {0, 100}});
    EXPECT_EQ(R_DecodePNG("a", good).pixels, (fileBytes_t{100, 100, 100, 255}));

    // The end chunk is 12 bytes, so cutting 12 removes it whole and cutting 1 leaves its checksum
    // short. Filters run from 0 to 4, a palette holds at most 256 * 3 = 768 bytes, and a colour
    // key for RGB takes 6. The 8192 square needs about 67 million bytes, far beyond what deflate
    // can pack into so short a stream.
    const std::pair<const char*, fileBytes_t> FILES[] = {
        {"signature", With(good, 1, 'Q')},
        {"no end chunk", Cut(good, 12)},
        {"chunk past the end", Cut(good, 1)},
        {"filter", Test_MakePNG({.rows = {5, 100}})},
        {"too little data", Test_MakePNG({.height = 2, .rows = {0, 100}})},
        {"too much data", Test_MakePNG({.rows = fileBytes_t(1 << 20)})},
        {"more than any stream that short holds", Test_MakePNG({.width = 8192, .height = 8192, .rows = {0, 100}})},
        {"depth", Test_MakePNG({.depth = 4, .colorType = 2, .rows = {0, 1, 2}})},
        {"no palette", Test_MakePNG({.colorType = 3, .rows = {0, 0}})},
        {"long palette", Test_MakePNG({.colorType = 3, .chunks = {{"PLTE", fileBytes_t(771)}}, .rows = {0, 0}})},
        {"short colour key", Test_MakePNG({.colorType = 2, .chunks = {{"tRNS", {0, 0}}}, .rows = {0, 1, 2, 3}})},
    };
    for (const auto& [flaw, file] : FILES) EXPECT_TRUE(R_DecodePNG("a", file).pixels.empty()) << flaw;
    EXPECT_EQ(Test_TakeOutput(), "");

    // Multiplied in 32 bits, 0xffffffff by itself wraps to 1, which would pass for a tiny picture.
    for (const uint32_t side : {0u, 20000u, 0xffffffffu}) {
        EXPECT_TRUE(R_DecodePNG("a", Test_MakePNG({.width = side, .height = side})).pixels.empty());
        EXPECT_EQ(Test_TakeOutput(), "a: invalid image size\n");
    }
}

// Deliberate, see docs/choices.md: the top-down flag is ignored, as stored textures expect.
TEST_F(Readers, RowsRunFromTheBottomWhateverTheHeaderSays) {
    // The file holds rows 1, 2 and 3, 4, and the second comes out first even with the top-down bit
    // 0x20 set. In the run-length file, 0x82 repeats red 7 three times and 0x05 announces six
    // pixels where one is left, so the rows are 7, 7 and 7, 9.
    const fileBytes_t tga = Test_MakeTGA(3, 2, 2, 8, {1, 2, 3, 4});
    EXPECT_EQ(RedsOf(R_DecodeTGA("a", With(tga, 17, 0x20))), (fileBytes_t{3, 4, 1, 2}));

    // The first packet crosses a row's end, and the second is longer than what is left.
    EXPECT_EQ(RedsOf(R_DecodeTGA("a", Test_MakeTGA(10, 2, 2, 24, {0x82, 0, 0, 7, 0x05, 0, 0, 9}))),
              (fileBytes_t{7, 9, 7, 7}));

    // The height of -2 counts as 2 without turning the rows round. The last row, 0x7c20, has red
    // 31 and green 1, which become 248 and 8 by a shift of three.
    EXPECT_EQ(R_DecodeBMP("a", Test_MakeBMP(1, -2, 16, {0x1f, 0x00, 0, 0, 0x20, 0x7c, 0, 0})).pixels,
              (fileBytes_t{248, 8, 0, 255, 0, 0, 248, 255}));
}

// Deliberate, see docs/choices.md: BMP and PCX padding is honoured.
TEST_F(Readers, RowPaddingIsSkippedWhereTheFileHasIt) {
    // A row of one 24-bit pixel takes 3 bytes and is padded to 4. The next check gives the same
    // rows in 9 bytes, too few for padding, and expects the same picture.
    EXPECT_EQ(RedsOf(R_DecodeBMP("a", Test_MakeBMP(1, 3, 24, {0, 0, 1, 9, 0, 0, 2, 9, 0, 0, 3, 9}))),
              (fileBytes_t{3, 2, 1}));
    EXPECT_EQ(RedsOf(R_DecodeBMP("a", Test_MakeBMP(1, 3, 24, {0, 0, 1, 0, 0, 2, 0, 0, 3}))), (fileBytes_t{3, 2, 1}));
    // 0xc3 is a run of three 7s: the third pixel, the padding byte and the first pixel of the next
    // row. The 9 is padding as well.
    EXPECT_EQ(RedsOf(R_DecodePCX("a", Test_MakePCX(3, 2, 4, {1, 2, 0xc3, 7, 4, 5, 9}))),
              (fileBytes_t{1, 2, 7, 7, 4, 5}));
}

TEST_F(Readers, BadTGAAndBMPFilesAreDropErrors) {
    // The files are 18 + 3 = 21 and 54 + 4 = 58 bytes long, which the cases rely on: an id of 4
    // bytes would need 22, pixels at offset 59 lie past the end, and a second BMP row needs 4
    // bytes more.
    const fileBytes_t tga = Test_MakeTGA(2, 1, 1, 24, {1, 2, 3});
    const fileBytes_t bmp = Test_MakeBMP(1, 1, 32, {1, 2, 3, 4});
    const struct {
        picture_t (*decode)(const char*, std::span<const uint8_t>);
        fileBytes_t file;
        const char* message;
    } CASES[] = {
        {R_DecodeTGA, Cut(tga, 4), "header too short (a)"},
        {R_DecodeTGA, With(tga, 0, 4), "header too short (a)"},
        {R_DecodeTGA, With(tga, 2, 1), "Only type 2"},
        {R_DecodeTGA, With(tga, 1, 1), "colormaps not supported"},
        {R_DecodeTGA, With(tga, 16, 8), "Only 32 or 24 bit"},
        {R_DecodeTGA, With(tga, 12, 0), "a has an invalid image size"},
        {R_DecodeTGA, Test_MakeTGA(3, 1, 1, 16, {1, 2}), "illegal pixel_size '16' in file 'a'"},
        {R_DecodeTGA, Cut(tga, 1), "file truncated (a)"},
        {R_DecodeTGA, Test_MakeTGA(10, 3, 1, 24, {0x81, 1, 2, 3}), "file truncated (a)"},
        {R_DecodeBMP, With(bmp, 28, 8), "header too short (a)"},
        {R_DecodeBMP, With(bmp, 10, 59), "invalid offset value"},
        {R_DecodeBMP, With(bmp, 0, 'A'), "only Windows-style"},
        {R_DecodeBMP, Cut(bmp, 1), "does not match file size (58 vs. 57) (a)"},
        {R_DecodeBMP, With(bmp, 30, 1), "only uncompressed"},
        {R_DecodeBMP, With(bmp, 28, 4), "monochrome and 4-bit"},
        {R_DecodeBMP, With(bmp, 28, 40), "illegal pixel_size '40'"},
        {R_DecodeBMP, Test_MakeBMP(1, INT32_MIN, 32, {}), "a has an invalid image size"},
        {R_DecodeBMP, With(bmp, 22, 2), "file truncated (a)"},
    };
    for (const auto& row : CASES) EXPECT_THAT(Test_ErrorOf([&] { row.decode("a", row.file); }), HasSubstr(row.message));
}

TEST_F(Readers, BadPCXFilesAreReported) {
    // The file is 128 + 2 + 769 bytes, so the palette's marker is at offset 130. With one data
    // byte missing, the marker itself is taken for the second pixel and 768 bytes are left, one
    // too few.
    const fileBytes_t good = Test_MakePCX(2, 1, 2, {1, 2});
    const std::pair<fileBytes_t, const char*> CASES[] = {
        {fileBytes_t(127), "PCX truncated: a\n"},
        {Test_MakePCX(0, 1, 0, {}), "Bad or unsupported pcx file a (0x1@8)\n"},
        {Test_MakePCX(1024, 1, 1024, {}), "Bad or unsupported pcx file a (1024x1@8)\n"},
        {Cut(good, 770), "PCX file truncated: a\n"},
        {With(good, 130, 11), "PCX missing palette: a\n"},
        {Test_MakePCX(2, 1, 2, {1}), "PCX missing palette: a\n"},
    };
    for (const auto& [file, message] : CASES) {
        EXPECT_TRUE(R_DecodePCX("a", file).pixels.empty());
        EXPECT_EQ(Test_TakeOutput(), message);
    }
}

}  // namespace
