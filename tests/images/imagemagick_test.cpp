/*
 * Compares the engine's image readers with ImageMagick's convert, which must be installed. Each
 * test puts files in the game folder, either built from random PNG rows or saved by convert, and
 * gives their names to ExpectSamePixels. There convert decodes them all into one raw file, which
 * is walked through in the order of the names. The expected pixels are thus convert's reading of
 * the same files that the engine reads.
 */
#include <gtest/gtest.h>

#include <random>

#include "base/bytes.h"
#include "base/text.h"
#include "images/support/image_files.h"
#include "renderer/images/readers.h"
#include "renderer_fixture/test_renderer.h"

namespace {

class ImageMagick : public testing::Test {
protected:
    ImageMagick() { test.StartWithoutDevice(); }

    void Run(const std::string& command) const {
        // ASSERT_EQ leaves only this function, so after a failed command the caller goes on.
        ASSERT_EQ(std::system(("cd '" + test.core.GamePath().string() + "' && " + command).c_str()), 0) << command;
    }

    // One run of the program reads them all. Of a 16-bit sample the engine keeps the high byte.
    void ExpectSamePixels(const std::vector<std::string>& names) const {
        std::string command = "convert";
        for (const std::string& name : names) command += ' ' + name;
        Run(command + " -auto-orient -depth 16 -endian MSB rgba:all.raw");
        const fileBytes_t all = Test_ReadFile(test.core.GamePath() / "all.raw");

        size_t next = 0;
        for (const std::string& name : names) {
            const picture_t picture = R_LoadPicture(name).picture;
            ASSERT_FALSE(picture.pixels.empty()) << name;
            fileBytes_t expected;
            // Samples are 16 bits wide with the high byte first, so every second byte is taken: 37
            // by 29 pixels are 4292 values from 8584 bytes. If convert wrote too few bytes, at
            // throws; the check after the loop finds any left over.
            for (size_t i = 0; i < picture.pixels.size(); ++i, next += 2) expected.push_back(all.at(next));
            ASSERT_EQ(picture.pixels, expected) << name;
        }
        EXPECT_EQ(next, all.size());
    }

    TestRenderer test;
};

// Any bytes are a filtered row. Few values make ties in the predictions, and transparent pixels, likely.
fileBytes_t RandomRows(const pngFields_t& png, int channels, std::mt19937& random) {
    using pass_t = std::array<uint32_t, 4>;
    // The seven passes of PNG's interlacing: first column, first row, then the steps across and
    // down.
    const std::vector<pass_t> adam7 = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    fileBytes_t rows;
    for (const auto [left, top, across, down] : png.interlaced ? adam7 : std::vector<pass_t>{{0, 0, 1, 1}}) {
        size_t bits = 0;
        for (uint32_t x = left; x < png.width; x += across) bits += channels * png.depth;
        // A pass without pixels has no rows, not even filter bytes: at a width of 3 the second
        // pass, which starts at column 4, adds nothing.
        for (uint32_t y = top; y < png.height && bits > 0; y += down) {
            rows.push_back(random() % 5);
            // Rounds up to whole bytes: 37 pixels of 1 bit take 5.
            for (size_t bit = 0; bit < bits; bit += 8) rows.push_back(random() % 4 ? random() % 2 : random());
        }
    }
    return rows;
}

TEST_F(ImageMagick, ReadsEveryKindOfPNGAlike) {
    const struct {
        uint8_t colorType;
        int channels;
        std::vector<uint8_t> depths;
    } KINDS[] = {{0, 1, {1, 2, 4, 8, 16}}, {2, 3, {8, 16}}, {3, 1, {1, 2, 4, 8}}, {4, 2, {8, 16}}, {6, 4, {8, 16}}};
    const pngFields_t SHAPES[] = {{.width = 37, .height = 29},
                                  {.width = 37, .height = 29, .interlaced = true},
                                  {.width = 3, .height = 2, .interlaced = true}};

    std::mt19937 random;
    std::vector<std::string> names;
    for (const auto& [colorType, channels, depths] : KINDS) {
        for (const uint8_t depth : depths) {
            for (pngFields_t png : SHAPES) {
                png.colorType = colorType;
                png.depth = depth;
                png.rows = RandomRows(png, channels, random);
                if (colorType == 3) {
                    // A full palette, 3 bytes for each of 1 << depth entries, so any random index
                    // is valid. The single alpha value belongs to entry 0; the other entries are
                    // opaque.
                    png.chunks = {{"PLTE", fileBytes_t(3 << depth)}, {"tRNS", {7}}};
                    for (uint8_t& value : png.chunks[0].data) value = random();
                } else if (channels % 2 == 1 && png.interlaced) {
                    // PNG allows a transparent colour only in kinds without alpha, and stores it
                    // as 16-bit samples: grey 1, or red 0, green 1, blue 0.
                    png.chunks = {{"tRNS", channels == 1 ? fileBytes_t{0, 1} : fileBytes_t{0, 0, 0, 1, 0, 0}}};
                }
                names.push_back(Str_Format("type%i-depth%i-%zu.png", colorType, depth, names.size()));
                test.core.AddFile(names.back(), Test_MakePNG(png));
            }
        }
    }
    ExpectSamePixels(names);
}

TEST_F(ImageMagick, ItsFilesOfOddWidthsAreReadAlike) {
    const std::pair<const char*, const char*> FORMATS[] = {
        {"-alpha off -compress none", "rgb.tga"},
        {"-alpha off -compress RLE", "packed.tga"},
        {"-compress RLE", "alpha.tga"},
        {"-alpha off -colorspace Gray -depth 8 -compress none", "grey.tga"},
        {"-alpha off -type TrueColor -define bmp:format=bmp3", "rgb.bmp"},
        {"-alpha off -colors 200 -type Palette -compress none -define bmp:format=bmp3", "palette.bmp"},
        {"-alpha off -colors 200 -type Palette", "palette.pcx"},
    };
    // Colours run for three pixels, which gives RLE something to pack. There are 11 by 9, or 99,
    // of them, fewer than the 200 that the palettes allow. The odd width makes BMP pad its rows:
    // 93 bytes become 96.
    test.AddImage("source", 31, 9, [](int x, int y) {
        return rgba_t{uint8_t(x / 3 * 20), uint8_t(y * 28), uint8_t(x / 3 * y), uint8_t(255 - y * 9)};
    });

    std::vector<std::string> names;
    for (const auto& [options, name] : FORMATS) {
        Run(Str_Format("convert source.tga -type TrueColorAlpha %s %s", options, name));
        names.push_back(name);
    }
    ExpectSamePixels(names);
}

}  // namespace
