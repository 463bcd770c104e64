/*
 * Paints the renderer's built-in pictures in memory and registers them under names that begin with
 * an asterisk. Paint asks a function for the colour of each pixel, and Create hands the result
 * over with its flags. Only the default image may come from a file instead, as r_defaultImage
 * decides.
 */
#include "renderer/images/standard_images.h"

#include "base/color.h"
#include "renderer/images/color_tables.h"
#include "renderer/images/image.h"
#include "renderer/images/picture.h"
#include "renderer/shaders/fog.h"
#include "renderer/variables.h"

namespace {

constexpr int DEFAULT_SIDE = 16;
constexpr int PLAIN_SIDE = 8;
constexpr int LIGHT_SIDE = 16;
constexpr int FOG_WIDTH = 256;
constexpr int FOG_HEIGHT = 32;

texImage_t* Create(const char* name, const picture_t& picture, uint32_t flags) {
    return R_CreateImage(name, nullptr, picture.pixels, picture.width, picture.height, flags);
}

texImage_t* CreatePlain(const char* name, rgba_t color) {
    return Create(name, Picture_Filled(PLAIN_SIDE, PLAIN_SIDE, color), 0);
}

template <class Painter>
picture_t Paint(int width, int height, Painter colorAt) {
    picture_t picture = Picture_New(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) Picture_Row(picture, y)[x] = colorAt(x, y);
    }
    return picture;
}

rgba_t FramedSquareAt(int x, int y) {
    constexpr rgba_t INSIDE = {32, 32, 32, 32};
    // The frame is one pixel wide: the smaller coordinate is 0 on the top and left edges, the
    // larger is 15 on the other two.
    return std::min(x, y) == 0 || std::max(x, y) == DEFAULT_SIDE - 1 ? RGBA_WHITE : INSIDE;
}

// The brightness falls with the square of the distance from the middle, and ends well inside the edges.
rgba_t LightSpotAt(int x, int y) {
    constexpr float MIDDLE = (LIGHT_SIDE - 1) / 2.0f;
    constexpr float STRENGTH = 4000;
    constexpr float DIMMEST = 75;
    const vector3_t offset = {MIDDLE - static_cast<float>(x), MIDDLE - static_cast<float>(y), 0};
    // The middle, 7.5, lies between pixels, so the squared distance is at least 0.5 and never
    // zero. There 8000 is capped at 255, while x 0, y 7 gives 4000 / 56.5, about 70, which is
    // below DIMMEST and turns black.
    const float brightness = std::min<float>(STRENGTH / Vec3_LengthSquared(offset), UINT8_MAX);
    const auto grey = static_cast<uint8_t>(brightness < DIMMEST ? 0 : brightness);
    return {grey, grey, grey, OPAQUE_ALPHA};
}

rgba_t FogAt(int x, int y) {
    // Density is taken at pixel centres, so the first column stands for 0.5 / 256. It has to lie
    // within 0 to 1 to fit the alpha byte.
    const float density =
        R_FogDensityAt((static_cast<float>(x) + 0.5f) / FOG_WIDTH, (static_cast<float>(y) + 0.5f) / FOG_HEIGHT);
    return {UINT8_MAX, UINT8_MAX, UINT8_MAX, static_cast<uint8_t>(UINT8_MAX * density)};
}

// r_defaultImage may give a colour or name a file.
texImage_t* MakeDefaultImage() {
    const char* choice = r_defaultImage->text;
    if (std::array<uint8_t, 3> rgb; Color_ParseHex(choice, rgb)) {
        const rgba_t color = {rgb[0], rgb[1], rgb[2], OPAQUE_ALPHA};
        return Create("*default", Picture_Filled(DEFAULT_SIDE, DEFAULT_SIDE, color), IMAGE_MIPMAP);
    }
    // Text that is no colour is tried as a file name, and if no image comes of it the framed
    // square is used.
    if (texImage_t* image = R_FindImageFile(choice, IMAGE_MIPMAP | IMAGE_PICMIP)) return image;
    return Create("*default", Paint(DEFAULT_SIDE, DEFAULT_SIDE, FramedSquareAt), IMAGE_MIPMAP);
}

}  // namespace

void R_MakeStandardImages() {
    const uint8_t light = colorState.identityLightByte;
    standardImages = {
        .missing = MakeDefaultImage(),
        .black = CreatePlain("*black", {}),
        .white = CreatePlain("*white", RGBA_WHITE),
        .identityLight = CreatePlain("*identityLight", {light, light, light, OPAQUE_ALPHA}),
        .dynamicLight = Create("*dlight", Paint(LIGHT_SIDE, LIGHT_SIDE, LightSpotAt), IMAGE_CLAMP_TO_EDGE),
        .fog = Create("*fog", Paint(FOG_WIDTH, FOG_HEIGHT, FogAt), IMAGE_CLAMP_TO_EDGE),
    };
}
