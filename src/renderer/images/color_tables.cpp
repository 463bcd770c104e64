/*
 * Works out how much darker the scene is drawn, and fills the gamma and intensity tables to match.
 * R_BuildColorTables chooses the shift, derives the rest of colorState from it, and passes the
 * result to the gamma pass and the display. R_ApplyGammaToBytes and R_ShiftLightingColor read that
 * state later, so they depend on an earlier build.
 */
#include "renderer/images/color_tables.h"

#include <cstdlib>
#include <numeric>

#include "base/scalar.h"
#include "renderer/imports.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/device.h"
#include "renderer/vulkan/frame.h"

namespace {

constexpr int BRIGHTEST = 255;
constexpr int HIGH_COLOR_BITS = 16;
constexpr int WIDEST_LIGHTING_SHIFT = 16;

// Drawing darker is of use only where something brightens the picture again. In a window the display's ramp would
// brighten the desktop too, so there it takes a negative value to insist.
int ChooseOverbrightShift() {
    const int wanted = r_overBrightBits->intValue;
    const bool rampIsOurs = video.config.supports_hardware_gamma && (video.config.is_fullscreen || wanted < 0);
    if (!vk_caps.offscreen && !rampIsOurs) return 0;

    // A wanted 3 becomes 2, or 1 at 16-bit colour; the sign has done its work above and is
    // dropped.
    const int most = video.config.color_bits <= HIGH_COLOR_BITS ? 1 : 2;
    return std::abs(std::clamp(wanted, -most, most));
}

void FillTables() {
    const double gamma = r_gamma->floatValue;
    for (int i = 0; i <= BRIGHTEST; ++i) {
        const int corrected = Math_FloatToInt(std::pow(i / double{BRIGHTEST}, 1 / gamma) * BRIGHTEST + 0.5);
        const int intensified = Math_FloatToInt(static_cast<float>(i) * r_intensity->floatValue);
        // With a shift of 1, a corrected 100 is stored as 200, and 128 or more as 255.
        colorState.gamma[i] = static_cast<uint8_t>(std::clamp(corrected << colorState.overbrightShift, 0, BRIGHTEST));
        colorState.intensity[i] = static_cast<uint8_t>(std::min(intensified, BRIGHTEST));
    }
}

void SetDisplayRamp() {
    colorTable_t ramp = colorState.gamma;
    // Off screen the gamma pass corrects the picture, so the display gets a ramp that changes
    // nothing.
    if (vk_caps.offscreen) std::iota(ramp.begin(), ramp.end(), 0);
    ri.GLW_SetGammaRamp(ramp, ramp, ramp);
}

}  // namespace

void R_BuildColorTables() {
    // The client may ask before the first start.
    if (!r_gamma) return;

    // The shift comes first, as the lines below and FillTables use it. A shift of 1 gives an
    // identity light of 0.5 and a byte of 127.
    colorState.overbrightShift = ChooseOverbrightShift();
    colorState.identityLight = 1.0f / static_cast<float>(1 << colorState.overbrightShift);
    colorState.identityLightByte = BRIGHTEST >> colorState.overbrightShift;
    FillTables();

    if (vk_caps.ready) vk_refresh_gamma_pipelines(colorState.overbrightShift);
    if (video.config.supports_hardware_gamma) SetDisplayRamp();
}

bool R_GammaIsAppliedLast() {
    return video.config.supports_hardware_gamma || vk_caps.offscreen;
}

void R_ApplyGammaToBytes(std::span<uint8_t> bytes) {
    if (!R_GammaIsAppliedLast() || vk_caps.has_capture_image) return;
    for (uint8_t& value : bytes) value = colorState.gamma[value];
}

rgba_t R_ShiftLightingColor(rgba_t color) {
    const int shift = std::clamp(r_mapOverBrightBits->intValue, -WIDEST_LIGHTING_SHIFT, WIDEST_LIGHTING_SHIFT) -
                      colorState.overbrightShift;
    const auto shifted = [shift](int64_t channel) { return shift >= 0 ? channel << shift : channel >> -shift; };
    // Taken before the loop overwrites the channels. With a shift of 2, (100, 50, 20) would become
    // (400, 200, 80); scaled by 255 / 400 it is (255, 127, 51), which keeps the hue. The product
    // can pass 32 bits, hence int64_t.
    const int64_t largest = shifted(std::max({color.r, color.g, color.b}));
    for (uint8_t* channel : {&color.r, &color.g, &color.b})
        *channel =
            static_cast<uint8_t>(largest > BRIGHTEST ? shifted(*channel) * BRIGHTEST / largest : shifted(*channel));

    const float greyness = std::abs(r_mapGreyScale->floatValue);
    return greyness > 0 ? R_Desaturate(color, greyness) : color;
}

rgba_t R_Desaturate(rgba_t color, float amount) {
    constexpr vector3_t LUMINANCE_WEIGHTS = {0.2126f, 0.7152f, 0.0722f};
    const float luminance =
        LUMINANCE_WEIGHTS.x * color.r + LUMINANCE_WEIGHTS.y * color.g + LUMINANCE_WEIGHTS.z * color.b;
    for (uint8_t* channel : {&color.r, &color.g, &color.b})
        *channel = static_cast<uint8_t>(Math_FloatToInt(*channel * (1 - amount) + luminance * amount));
    return color;
}
