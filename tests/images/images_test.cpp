/*
 * Runs pictures through texture preparation, the scaling filters, the colour tables and the image
 * lookup of a renderer started without a device, and compares exact sizes, texels and listings.
 * Much of what steers the results is global: console variables, vk_caps and video.config. The
 * colour tests therefore set these first, call R_BuildColorTables, and then look at texels or
 * bytes. The image table is shared in the same way, so the slot numbers in the expected listing
 * depend on the images that start-up has already created.
 */
#include <gmock/gmock.h>

#include "base/bytes.h"
#include "base/text.h"
#include "images/support/image_files.h"
#include "renderer/images/color_tables.h"
#include "renderer/images/texels.h"
#include "renderer/state.h"
#include "renderer/vulkan/device.h"
#include "renderer_fixture/test_renderer.h"

namespace {

using testing::HasSubstr;

class Images : public testing::Test {
protected:
    Images() { test.StartWithoutDevice(); }

    TestRenderer test;
};

// The height is an integer division, so width must be nonzero and divide the count: 8 values at
// width 4 make 2 rows. The value also fills the alpha byte.
picture_t Greys(int width, const fileBytes_t& values) {
    picture_t picture = {width, static_cast<int>(values.size()) / width};
    for (const uint8_t value : values) picture.pixels.insert(picture.pixels.end(), BYTES_PER_PIXEL, value);
    return picture;
}

TEST_F(Images, SizesFollowTheFlagsAndVariables) {
    const struct {
        int width, height;
        uint32_t flags;
        int roundDown, picmip, nomip;
        std::array<uint32_t, 3> sizeAndLevels;
    } CASES[] = {
        {100, 60, 0, 0, 1, 0, {128, 64, 1}},
        {100, 60, IMAGE_PICMIP | IMAGE_MIPMAP, 0, 1, 0, {64, 32, 7}},
        {100, 60, IMAGE_PICMIP | IMAGE_MIPMAP, 1, 1, 0, {32, 16, 6}},
        {100, 60, IMAGE_PICMIP, 1, 1, 1, {64, 32, 1}},
        {100, 60, IMAGE_KEEP_SIZE | IMAGE_MIPMAP, 1, 0, 0, {100, 60, 7}},
        {64, 2, IMAGE_PICMIP, 1, 3, 0, {8, 1, 1}},
        {8192, 1, IMAGE_MIPMAP, 1, 0, 0, {2048, 1, 12}},
    };
    // Rounded up, 100 by 60 is 128 by 64; r_picmip 1 halves that to 64 by 32, and going from 64 to
    // 1 takes 7 levels. Rounded down it starts at 64 by 32 and ends at 32 by 16. A side of 2
    // reduced three times stops at 1, and 8192 is brought down to 2048.
    for (const auto& row : CASES) {
        Cvar_SetInteger("r_roundImagesDown", row.roundDown);
        Cvar_SetInteger("r_picmip", row.picmip);
        Cvar_SetInteger("r_nomip", row.nomip);
        const auto [desc, texels] = R_PrepareTexture(Picture_New(row.width, row.height), row.flags);
        EXPECT_EQ((std::array{desc.width, desc.height, desc.levels}), row.sizeAndLevels);

        // Levels are stored back to back: 64 by 32 with 7 levels is 2048 + 512 + 128 + 32 + 8 + 2
        // + 1 = 2731 texels. Without the max, a side shifted to 0 would drop its level from the
        // sum.
        size_t size = 0;
        for (uint32_t level = 0; level < desc.levels; ++level)
            size += std::max(1u, desc.width >> level) * std::max(1u, desc.height >> level) * BYTES_PER_PIXEL;
        EXPECT_EQ(texels.size(), size);
    }
}

// Deliberate, see docs/choices.md: halving keeps each side at least 1.
TEST(Pictures, AreScaledByTheirFilters) {
    // The blocks are columns 0-1 and 2-3 of both rows: (0 + 4 + 8 + 8) / 4 = 5 and (8 + 8 + 200 +
    // 0) / 4 = 54.
    EXPECT_EQ(R_HalveImage(Greys(4, {0, 4, 8, 8, 8, 8, 200, 0}), HALVE_BOX).pixels, Greys(2, {5, 54}).pixels);
    // A width of 1 cannot be halved, so the rows are averaged in pairs, rounding down: 31 / 2
    // gives 15.
    EXPECT_EQ(R_HalveImage(Greys(1, {10, 21, 0, 2}), HALVE_BOX).pixels, Greys(1, {15, 1}).pixels);
    EXPECT_EQ(ResampleTexture(Greys(3, {0, 100, 200}), 2, 1).pixels, Greys(2, {50, 150}).pixels);

    // One bright corner lies inside the first block and, wrapping, beside the others.
    fileBytes_t corner(16);
    // The weights are 1, 2, 2, 1 along each axis, 36 in total. The corner weighs 4 in its own
    // block, 2 in the two it wraps to along one axis and 1 in the diagonal one: 180 * 4 / 36 = 20,
    // then 10, 10 and 5.
    corner[0] = 180;
    EXPECT_EQ(R_HalveImage(Greys(4, corner), HALVE_TENT).pixels, Greys(2, {20, 10, 10, 5}).pixels);
}

TEST_F(Images, SixteenBitTexelsKeepAlphaOnlyWhereThereIsSome) {
    Cvar_Set("r_texturebits", "16");
    const auto texelOf = [](rgba_t color) {
        const textureData_t data = R_PrepareTexture(Picture_Filled(1, 1, color), 0);
        return std::pair{data.desc.format, int{Bytes_Load<uint16_t>(data.texels.data())}};
    };
    // Opaque texels get one bit of alpha and five per colour, rounded to nearest: 5 * 31 / 255 is
    // 0.6 and becomes 1, while 4 gives 0.49 and becomes 0. An alpha of 136 needs the four-bit
    // format, where it is stored as 8.
    EXPECT_EQ(texelOf({255, 5, 4, 255}), std::pair(VK_FORMAT_A1R5G5B5_UNORM_PACK16, 0xfc20));
    EXPECT_EQ(texelOf({17, 34, 255, 136}), std::pair(VK_FORMAT_B4G4R4A4_UNORM_PACK16, 0xf218));
    EXPECT_EQ(R_PrepareTexture(Picture_New(1, 1), IMAGE_FULL_DEPTH).desc.format, VK_FORMAT_R8G8B8A8_UNORM);
}

// Deliberate, see docs/choices.md: off-screen screenshots pass through the gamma table.
TEST_F(Images, GammaIsAppliedOnceOnTheWayToTheScreen) {
    Cvar_Set("r_gamma", "2");
    Cvar_Set("r_intensity", "2");
    Cvar_Set("r_overBrightBits", "1");
    const auto stored = [](uint32_t flags) { return int{R_PrepareTexture(Greys(1, {32}), flags).texels[0]}; };
    const auto readBack = [](uint8_t value) {
        R_ApplyGammaToBytes({&value, 1});
        return int{value};
    };

    // Here gamma goes into the texels: intensity doubles 32 to 64, and 255 * sqrt(64 / 255) rounds
    // to 128. Without IMAGE_MIPMAP the value stays 32.
    R_BuildColorTables();
    EXPECT_EQ(colorState.identityLightByte, 255);
    EXPECT_EQ(stored(IMAGE_MIPMAP), 128);
    EXPECT_EQ(stored(IMAGE_MIPMAP | IMAGE_NO_COLOR_CORRECTION), 32);
    EXPECT_EQ(stored(0), 32);
    EXPECT_EQ(readBack(16), 16);

    vk_caps.offscreen = true;
    // Off screen the texels get the intensity alone, 64, and the rest is applied on reading back:
    // 16 becomes 64 by gamma and 128 by the overbright bit.
    R_BuildColorTables();
    EXPECT_EQ(colorState.identityLightByte, 127);
    EXPECT_EQ(stored(IMAGE_MIPMAP), 64);
    EXPECT_EQ(readBack(16), 128);
    vk_caps.has_capture_image = true;
    EXPECT_EQ(readBack(16), 16);
}

TEST_F(Images, TheDisplaysRampCarriesOverbrightOnlyWhenItIsOurs) {
    // Static, so that the lambda can write to it without a capture.
    static int rampAt16;
    test.imports.GLW_SetGammaRamp = [](gammaTable_t red, gammaTable_t, gammaTable_t) { rampAt16 = red[16]; };
    test.StartWithoutDevice();
    video.config.supports_hardware_gamma = true;

    // The ramp entry is 16 shifted left by the bits in effect. A window ignores 1 but obeys -1,
    // and full screen limits 5 to 2, which gives 64.
    for (const auto& [bits, fullscreen, expected] : {std::array{1, 0, 16}, {-1, 0, 32}, {1, 1, 32}, {5, 1, 64}}) {
        Cvar_SetInteger("r_overBrightBits", bits);
        video.config.is_fullscreen = fullscreen;
        R_BuildColorTables();
        EXPECT_EQ(rampAt16, expected) << bits;
    }
}

TEST_F(Images, LightingKeepsItsHueWhenItSaturates) {
    Cvar_Set("r_mapOverBrightBits", "2");
    EXPECT_EQ(R_ShiftLightingColor({10, 20, 30, 7}), (rgba_t{40, 80, 120, 7}));
    // Shifted by two bits this is 800, 400, 0; scaling by 255 / 800 keeps the ratio and gives 255,
    // 127, 0. Clamping each channel alone would give 255, 255, 0.
    EXPECT_EQ(R_ShiftLightingColor({200, 100, 0, 7}), (rgba_t{255, 127, 0, 7}));
    Cvar_Set("r_mapGreyScale", "-1");
    EXPECT_EQ(R_ShiftLightingColor({50, 0, 0, 7}), (rgba_t{42, 42, 42, 7}));
}

TEST_F(Images, AreFoundUnderAnyExtensionAndLoadedOnce) {
    Cvar_Set("developer", "1");
    test.core.AddFile("art/a.png", "not a picture");
    test.core.AddFile("art/a.bmp", Test_MakeBMP(1, 1, 32, {1, 2, 3, 4}));
    test.AddImage("maps/m/lm_0", 6, 3, [](int, int) { return RGBA_WHITE; });
    test.AddImage("maps/lm_0", 6, 3, [](int, int) { return RGBA_WHITE; });

    const texImage_t* image = R_FindImageFile("art/a.tga", 0);
    // Must stop here on null, or the comparison below would also pass for two failed lookups.
    ASSERT_TRUE(image);
    EXPECT_EQ(R_FindImageFile("ART/A.tga", IMAGE_MIPMAP), image);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("reused image ART/A.tga with mixed flags (0 vs 1)"));
    EXPECT_FALSE(R_FindImageFile("art/a.gif", 0));

    // Under maps/m/ the 6 by 3 picture keeps its size, 72 bytes in the listing, while the same
    // picture directly under maps/ is reduced to 4 by 2.
    const texImage_t* lightmap = R_FindImageFile("maps/m/lm_0", 0);
    EXPECT_EQ(R_FindImageFile("maps/m/lm_0.jpg", 0), lightmap);
    R_FindImageFile("maps/lm_0.tga", 0);

    R_PrintImageList();
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("   5   256    32 RGBA    32kb *fog\n"
                                             "   6     1     1 RGBA     4b  art/a.tga => ^3a.bmp\n"
                                             "   7     6     3 RGBA    72b  maps/m/lm_0 => ^3lm_0.tga\n"
                                             "   8     4     2 RGBA    32b  maps/lm_0.tga\n"));
}

TEST_F(Images, TheTableAndNamesHaveLimits) {
    // The fill loop below names each image after the current count, so no name repeats and the
    // table grows by one each time round.
    const auto create = [](const std::string& name) { R_CreateImage(name.c_str(), nullptr, {}, 1, 1, 0); };
    EXPECT_THAT(Test_ErrorOf([&] { create(std::string(64, 'a')); }), HasSubstr("is too long"));
    while (R_Images().size() < MAX_DRAWIMAGES) create(std::to_string(R_Images().size()));
    EXPECT_EQ(Test_ErrorOf([&] { create("more"); }), "R_CreateImage: MAX_DRAWIMAGES hit");
}

}  // namespace
