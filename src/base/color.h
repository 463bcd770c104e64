// Colour codes in text, and colours as bytes.
#pragma once

#include <array>
#include <cstdint>

#include "base/vector.h"

constexpr char COLOR_ESCAPE = '^';
constexpr int COLOR_INDEX_WHITE = 7;
constexpr int COLOR_INDEX_COUNT = 36;

// Whether a two-byte colour code starts here.
constexpr bool Color_IsCode(const char* text) {
    return text[0] == COLOR_ESCAPE && text[1] != '\0' && text[1] != '\n' && text[1] != '\r' && text[1] != COLOR_ESCAPE;
}

// Digits give 0 to 9, letters 10 to 35, anything else white.
int Color_IndexForChar(char c);

// Reads "#rgb" or "#rrggbb". Anything else gives false and black.
bool Color_ParseHex(const char* text, std::array<uint8_t, 3>& rgb);

// Components of 0 to 1 as bytes, red lowest; larger ones wrap.
uint32_t Color_PackRGB(float red, float green, float blue);
uint32_t Color_PackRGBA(float red, float green, float blue, float alpha);

// Divides by the largest component, which is returned.
float Color_NormalizeMax(const vector3_t& color, vector3_t& normalized);

// Remove the colour codes in place, the second also every unprintable byte, and return the text.
char* Str_StripColors(char* text);
char* Str_CleanPrintable(char* text);

// The length without colour codes; 0 for null.
int Str_PrintableLength(const char* text);
