// Flat drawing: rectangles, and text from the character sheet. A colour stays set until the next is, except where a
// function takes one.
#pragma once

#include <string_view>

#include "abi/scene.h"

// The virtual screen, which is stretched over the window.
constexpr int VIRTUAL_WIDTH = 640;
constexpr int VIRTUAL_HEIGHT = 480;
constexpr int BIG_CHARACTER_SIZE = 16;

enum textColor_t { TEXT_BLACK = 0, TEXT_CYAN = 5, TEXT_WHITE = 7, TEXT_ORANGE = 8, TEXT_GREY = 9 };

// The colour of an index of Color_IndexForChar.
const vector4_t& SCR_TextColor(int index);

struct rectangle_t {
    float x, y, width, height;
};

// From the virtual screen to pixels.
rectangle_t SCR_AdjustFrom640(const rectangle_t& area);

// Whether the window is wider than 4:3.
bool SCR_IsWide();

// In pixels.
void SCR_FillRectangle(const rectangle_t& area, const vector4_t& color);

// How the colour codes in a text are treated.
struct textStyle_t {
    bool forceColor = false;  // they change nothing
    bool showCodes = false;   // they are drawn like any other characters
};

// On the virtual screen; strings have a shadow.
void SCR_DrawChar(float x, float y, float size, char character);
void SCR_DrawStringExt(float x, float y, float size, const char* text, const vector4_t& color, textStyle_t style);
void SCR_DrawBigString(float x, float y, const char* text, float alpha, bool showCodes);

// In pixels, at the console's size. The plain string knows no colour codes.
void SCR_DrawSmallChar(int x, int y, char character);
void SCR_DrawSmallString(int x, int y, std::string_view text);
void SCR_DrawSmallStringExt(int x, int y, const char* text, const vector4_t& color, textStyle_t style);
