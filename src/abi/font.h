// A font as modules receive it, which is also the layout of its description file.
#pragma once

#include <stdint.h>

constexpr int FONT_GLYPH_COUNT = 256;

struct fontGlyph_t {
    int32_t height;
    int32_t top;
    int32_t bottom;
    int32_t pitch;
    int32_t xAdvance;
    int32_t imageWidth;
    int32_t imageHeight;
    float s, t, s2, t2;  // its rectangle on the sheet
    int32_t shader;      // a handle
    char shaderName[32];
};
static_assert(sizeof(fontGlyph_t) == 80);

struct fontData_t {
    fontGlyph_t glyphs[FONT_GLYPH_COUNT];
    float glyphScale;
    char name[64];
};
static_assert(sizeof(fontData_t) == 20548);
