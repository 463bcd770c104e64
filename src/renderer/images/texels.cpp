/*
 * Turns a picture into the texels of a texture, working on RGBA pixels until the last step.
 * R_PrepareTexture settles the size, shifts lighting, applies picmip and colour correction,
 * appends the smaller levels and only then packs to 16 bits where that format is chosen. The order
 * matters: smaller levels are halved from corrected pixels, and packed texels could not be halved.
 */
#include "renderer/images/texels.h"

#include <algorithm>
#include <array>
#include <bit>

#include "base/bytes.h"
#include "renderer/images/color_tables.h"
#include "renderer/state.h"
#include "renderer/variables.h"

namespace {

constexpr int SHORT_TEXEL_BITS = 16;

struct extent_t {
    int width, height;
};

// A side of 300 becomes 256 or 512, and a power of two stays as it is.
int RoundSide(int side) {
    const auto length = static_cast<unsigned>(side);
    return static_cast<int>(r_roundImagesDown->intValue ? std::bit_floor(length) : std::bit_ceil(length));
}

extent_t Shrink(extent_t size, int halvings) {
    return {std::max(1, size.width >> halvings), std::max(1, size.height >> halvings)};
}

// The device's limit holds even with IMAGE_KEEP_SIZE. With rounding up and a limit of 2048, 3000 x
// 100 becomes 4096 x 128 and then 2048 x 64. The limit counts as at least 1, because sides stop
// shrinking there and the loop would not end.
extent_t ScaledSize(const picture_t& picture, uint32_t flags) {
    extent_t size = {picture.width, picture.height};
    if (!(flags & IMAGE_KEEP_SIZE)) size = {RoundSide(size.width), RoundSide(size.height)};
    while (std::max(size.width, size.height) > std::max(1, video.config.max_texture_size)) size = Shrink(size, 1);
    return size;
}

bool HasSize(const picture_t& picture, extent_t size) {
    return picture.width == size.width && picture.height == size.height;
}

picture_t Halve(const picture_t& picture) {
    return R_HalveImage(picture, r_simpleMipMaps->intValue ? HALVE_BOX : HALVE_TENT);
}

// Returns whether the picture became smaller.
bool ApplyPicmip(picture_t& picture, uint32_t flags) {
    if (!(flags & IMAGE_PICMIP) || (r_nomip->intValue && !renderer.worldLoadInProgress)) return false;

    // The loop below ends only on exactly this size, so Shrink and R_HalveImage have to round
    // alike. With r_picmip at 2, 256 x 2 goes to 128 x 1 and then 64 x 1.
    const extent_t size = Shrink({picture.width, picture.height}, r_picmip->intValue);
    const bool shrinks = !HasSize(picture, size);
    while (!HasSize(picture, size)) picture = Halve(picture);
    return shrinks;
}

void ApplyTable(picture_t& picture, const colorTable_t& table) {
    for (rgba_t& pixel : Picture_Pixels(picture)) pixel = {table[pixel.r], table[pixel.g], table[pixel.b], pixel.a};
}

void CorrectColors(picture_t& picture, uint32_t flags) {
    if (flags & IMAGE_NO_COLOR_CORRECTION) return;
    if (flags & IMAGE_MIPMAP) ApplyTable(picture, colorState.intensity);
    // Gamma is looked up with the result of the intensity table, so the order counts. It is left
    // out here when it is applied last, or it would act twice.
    if (!R_GammaIsAppliedLast()) ApplyTable(picture, colorState.gamma);
}

// For r_colorMipLevels.
picture_t Tinted(picture_t picture, uint32_t smallerLevel) {
    constexpr std::array<rgba_t, 6> TINTS = {
        {{255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}}};
    const rgba_t tint = TINTS[smallerLevel % TINTS.size()];
    // About a quarter of the tint plus a quarter of the channel: 255 with 255 gives 65025 >> 9 =
    // 127.
    const auto mix = [](int color, int channel) { return static_cast<uint8_t>((color * 128 + channel * 127) >> 9); };
    for (rgba_t& pixel : Picture_Pixels(picture))
        pixel = {mix(tint.r, pixel.r), mix(tint.g, pixel.g), mix(tint.b, pixel.b), pixel.a};
    return picture;
}

void AppendSmallerLevels(picture_t level, textureData_t& texture) {
    for (; !HasSize(level, {1, 1}); ++texture.desc.levels) {
        // The untinted level is the one that gets halved, so tints do not build up from level to
        // level.
        level = Halve(level);
        if (r_colorMipLevels->intValue)
            Bytes_Append(texture.texels, Tinted(level, texture.desc.levels - 1).pixels);
        else
            Bytes_Append(texture.texels, level.pixels);
    }
}

VkFormat ChooseFormat(std::span<const rgba_t> pixels, uint32_t flags) {
    const int bits = r_texturebits->intValue;
    if (bits < 1 || bits > SHORT_TEXEL_BITS || (flags & IMAGE_FULL_DEPTH)) return VK_FORMAT_R8G8B8A8_UNORM;

    // A single pixel that is not opaque is enough to give up colour bits for four bits of alpha.
    const bool opaque = std::ranges::all_of(pixels, [](rgba_t pixel) { return pixel.a == OPAQUE_ALPHA; });
    return opaque ? VK_FORMAT_A1R5G5B5_UNORM_PACK16 : VK_FORMAT_B4G4R4A4_UNORM_PACK16;
}

VkSamplerAddressMode ChooseWrap(uint32_t flags) {
    if (flags & IMAGE_CLAMP_TO_BORDER) return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    return flags & IMAGE_CLAMP_TO_EDGE ? VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE : VK_SAMPLER_ADDRESS_MODE_REPEAT;
}

// The channel rounded to so many bits, and moved to its place in a texel.
int Field(uint8_t channel, int bits, int firstBit) {
    // Adding 127 before the division rounds to the nearest value: 128 in 5 bits is (3968 + 127) /
    // 255 = 16. The shift comes last.
    return (channel * ((1 << bits) - 1) + UINT8_MAX / 2) / UINT8_MAX << firstBit;
}

uint16_t PackTexel(rgba_t pixel, VkFormat format) {
    if (format == VK_FORMAT_A1R5G5B5_UNORM_PACK16)
        return Field(OPAQUE_ALPHA, 1, 15) | Field(pixel.r, 5, 10) | Field(pixel.g, 5, 5) | Field(pixel.b, 5, 0);
    return Field(pixel.b, 4, 12) | Field(pixel.g, 4, 8) | Field(pixel.r, 4, 4) | Field(pixel.a, 4, 0);
}

}  // namespace

textureData_t R_PrepareTexture(picture_t picture, uint32_t flags) {
    const extent_t size = ScaledSize(picture, flags);
    if (!HasSize(picture, size)) picture = ResampleTexture(picture, size.width, size.height);
    if (flags & IMAGE_SHIFT_LIGHTING) {
        for (rgba_t& pixel : Picture_Pixels(picture)) pixel = R_ShiftLightingColor(pixel);
    }

    // Menu pictures and lightmaps, which have one level of full size, keep their exact colours.
    if (ApplyPicmip(picture, flags) || (flags & IMAGE_MIPMAP)) CorrectColors(picture, flags);

    textureData_t texture = {.desc = {.width = static_cast<uint32_t>(picture.width),
                                      .height = static_cast<uint32_t>(picture.height),
                                      .format = ChooseFormat(Picture_Pixels(picture), flags),
                                      .wrap = ChooseWrap(flags)},
                             .texels = picture.pixels};
    // `texels` already has its own copy of the full-size pixels, so the picture can be moved away.
    if (flags & IMAGE_MIPMAP) AppendSmallerLevels(std::move(picture), texture);
    R_ConvertUploadPixels(texture.texels, texture.desc.format);
    return texture;
}

void R_ConvertUploadPixels(std::vector<uint8_t>& pixels, VkFormat format) {
    if (R_BytesPerTexel(format) == BYTES_PER_PIXEL) return;

    const size_t count = pixels.size() / BYTES_PER_PIXEL;
    // Packing in place works only front to back: texel i goes to byte 2i and its pixel comes from
    // byte 4i, so no unread pixel is overwritten.
    for (size_t i = 0; i < count; ++i)
        Bytes_Store(&pixels[i * sizeof(uint16_t)], PackTexel(Bytes_Load<rgba_t>(&pixels[i * BYTES_PER_PIXEL]), format));
    pixels.resize(count * sizeof(uint16_t));
}

int R_BytesPerTexel(VkFormat format) {
    return format == VK_FORMAT_R8G8B8A8_UNORM ? BYTES_PER_PIXEL : sizeof(uint16_t);
}
