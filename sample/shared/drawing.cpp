/*
 * Draws boxes and text by turning units into pixels and handing each piece to the module's own
 * Draw_Picture. Draw_Init must come first, because the scale, the middle and the shaders that it
 * stores are used by all the rest. Text of each kind ends up in DrawLine, which centres it and
 * draws it twice, as shadow and as text.
 */
#include "shared/drawing.h"

#include "runtime/module.h"

namespace {

constexpr int SHEET_COLUMNS = 16;
constexpr float SHEET_CELL = 1.0f / SHEET_COLUMNS;
constexpr float CHARACTER_ASPECT = 0.56f;
constexpr float SHADOW_SHARE = 0.06f;
constexpr vector4_t COLOR_SHADOW = {0, 0, 0, 0.6f};

struct {
    float pixelsPerUnit;
    float middle;
    refHandle_t white;
    refHandle_t characters;
} screen;

// In a window of 1280 by 960 the scale is 2 and the middle 640, so x = -10 lands on pixel 620.
area_t InPixels(const area_t& area) {
    const float scale = screen.pixelsPerUnit;
    return {screen.middle + area.x * scale, area.y * scale, area.width * scale, area.height * scale};
}

void DrawCharacters(area_t cell, const char* text, int length, const vector4_t& color) {
    Draw_SetColor(&color);
    for (int i = 0; i < length; ++i, cell.x += cell.width) {
        // As an unsigned byte, since a plain char above 127 may be negative and would point
        // outside the sheet. The sheet has 16 characters to a row: 'A' is 65, so column 1 of row
        // 4.
        const auto code = static_cast<uint8_t>(text[i]);
        const area_t part = {static_cast<float>(code % SHEET_COLUMNS) * SHEET_CELL,
                             static_cast<float>(code / SHEET_COLUMNS) * SHEET_CELL, SHEET_CELL, SHEET_CELL};
        // Blanks and control characters draw nothing but still take up their cell.
        if (code > ' ') Draw_Picture(InPixels(cell), part, screen.characters);
    }
    Draw_SetColor(nullptr);
}

void DrawLine(float x, float top, float height, const char* text, int length, const vector4_t& color) {
    const float width = height * CHARACTER_ASPECT;
    const float left = x - width * static_cast<float>(length) / 2;
    const float shadow = height * SHADOW_SHARE;
    // The shadow goes first so that the text lies over it.
    DrawCharacters({left + shadow, top + shadow, width, height}, text, length, COLOR_SHADOW);
    DrawCharacters({left, top, width, height}, text, length, color);
}

// Up to the last blank that fits, if there is one.
int LineLength(const char* text, int columns) {
    if (Text_Length(text) <= columns) return Text_Length(text);

    // The search begins one past the last column, so a word that exactly fills the line stays
    // whole. A word longer than the line is cut at `columns`, which must be at least 1 for
    // Draw_Paragraph to move on.
    for (int length = columns; length > 0; --length) {
        if (text[length] == ' ') return length;
    }
    return columns;
}

}  // namespace

void Draw_Init(const video_config_t& video) {
    screen = {static_cast<float>(video.render_height) / SCREEN_HEIGHT, static_cast<float>(video.render_width) / 2,
              Draw_RegisterShader("white"), Draw_RegisterShader("gfx/2d/bigchars")};
}

float Draw_HalfWidth() {
    return screen.middle / screen.pixelsPerUnit;
}

void Draw_Box(const area_t& area, const vector4_t& color) {
    Draw_SetColor(&color);
    Draw_Picture(InPixels(area), {}, screen.white);
    Draw_SetColor(nullptr);
}

void Draw_Backdrop(const vector4_t& color) {
    Draw_Box({-Draw_HalfWidth(), 0, 2 * Draw_HalfWidth(), SCREEN_HEIGHT}, color);
}

void Draw_Text(float x, float top, float height, const char* text, const vector4_t& color) {
    DrawLine(x, top, height, text, Text_Length(text), color);
}

void Draw_TextFrom(float left, float top, float height, const char* text, int columns, const vector4_t& color) {
    const int length = Text_Length(text) < columns ? Text_Length(text) : columns;
    // DrawLine centres on x, so half the width is added here to bring the left edge back to
    // `left`.
    DrawLine(left + height * CHARACTER_ASPECT * static_cast<float>(length) / 2, top, height, text, length, color);
}

void Draw_Paragraph(float top, float height, int columns, const char* text, const vector4_t& color) {
    for (; *text != '\0'; top += height) {
        const int length = LineLength(text, columns);
        DrawLine(0, top, height, text, length, color);
        text += length;
    }
}
