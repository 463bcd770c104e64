// Overbright, gamma and intensity: what is drawn darker so that the display may brighten it, and the tables for that.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "abi/scene.h"

using colorTable_t = std::array<uint8_t, 256>;

struct colorState_t {
    int overbrightShift = 0;  // 0 to 2
    float identityLight = 1;  // what shows as full brightness: 1 / 2^shift
    uint8_t identityLightByte = 255;
    colorTable_t gamma = {};  // the shift included
    colorTable_t intensity = {};
};

inline colorState_t colorState;

// Recomputes the state from the variables, and hands it to the gamma pass and the display.
void R_BuildColorTables();

// Whether the display or the gamma pass corrects the finished picture, so that textures need not be.
bool R_GammaIsAppliedLast();

// Does to pixels that were read back what the display or the gamma pass would have done, if anything is left to do.
void R_ApplyGammaToBytes(std::span<uint8_t> bytes);

// Brings a colour of the map's lighting to the overbright range in use, keeping its hue, and applies r_mapGreyScale.
rgba_t R_ShiftLightingColor(rgba_t color);

// Moves a colour towards its luminance; 1 leaves only that.
rgba_t R_Desaturate(rgba_t color, float amount);
