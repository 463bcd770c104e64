/*
 * Draws rectangles and text as stretched pictures through the renderer, cutting characters out of
 * a sheet with 16 columns. Virtual coordinates pass through SCR_AdjustFrom640 and console text
 * through SmallCell, and both kinds of text end in DrawCell, one character at a time. Sizes and
 * shaders come from cls.display at each call, so it has to be filled in before anything is drawn.
 */
#include "client/screen/draw.h"

#include "base/color.h"
#include "client/screen/video.h"
#include "client/state.h"

namespace {

constexpr int SHEET_COLUMNS = 16;
constexpr float SHEET_CELL = 1.0f / SHEET_COLUMNS;
constexpr float SHADOW_OFFSET = 2;

// Between two pure hues lie three steps of 15 degrees.
constexpr float LOW = 0.26795f;
constexpr float MID = 0.5f;
// LOW and HIGH add up to 1, so the steps lie evenly around MID and a rise mirrors a fall.
constexpr float HIGH = 0.73205f;

// The position is the colour's index, and textColor_t names places among the first ten, so entries
// must not move. After those come 24 hues, then white and grey. A missing entry would still
// compile and leave a fully transparent black at the end.
constexpr vector4_t TEXT_COLORS[COLOR_INDEX_COUNT] = {
    {0, 0, 0, 1}, {1, 0, 0, 1},       {0, 1, 0, 1},   {1, 1, 0, 1},    {0, 0, 1, 1},  //
    {0, 1, 1, 1}, {1, 0, 1, 1},       {1, 1, 1, 1},   {1, MID, 0, 1},  {MID, MID, MID, 1},

    {1, 0, 0, 1}, {1, LOW, 0, 1},     {1, MID, 0, 1}, {1, HIGH, 0, 1},  // red to yellow
    {1, 1, 0, 1}, {HIGH, 1, 0, 1},    {MID, 1, 0, 1}, {LOW, 1, 0, 1},   // to green
    {0, 1, 0, 1}, {0, 1, LOW, 1},     {0, 1, MID, 1}, {0, 1, HIGH, 1},  // to cyan
    {0, 1, 1, 1}, {0, HIGH, 1, 1},    {0, MID, 1, 1}, {0, LOW, 1, 1},   // to blue
    {0, 0, 1, 1}, {LOW, 0, 1, 1},     {MID, 0, 1, 1}, {HIGH, 0, 1, 1},  // to magenta
    {1, 0, 1, 1}, {1, 0, HIGH, 1},    {1, 0, MID, 1}, {1, 0, LOW, 1},   // and back to red
    {1, 1, 1, 1}, {MID, MID, MID, 1},
};

void DrawCell(const rectangle_t& area, char character) {
    // Spaces need no picture. A cell that has left the screen at the top is skipped too: at a
    // height of 16, one at -17 is dropped and one at -10 is still partly visible.
    if (character == ' ' || area.y < -area.height) return;

    // A plain char can be negative, which would give a negative row and column. As an unsigned
    // value, 'A' is 65: column 1, row 4, so s is 0.0625 and t is 0.25.
    const auto cell = static_cast<uint8_t>(character);
    const int column = cell % SHEET_COLUMNS;
    const int row = cell / SHEET_COLUMNS;
    const float s = static_cast<float>(column) * SHEET_CELL;
    const float t = static_cast<float>(row) * SHEET_CELL;
    re.RE_DrawStretchPic(area.x, area.y, area.width, area.height, s, t, s + SHEET_CELL, t + SHEET_CELL,
                         cls.display.characterShader);
}

// `cell` is the place of the first character, in pixels.
void DrawColoredText(rectangle_t cell, const char* text, const vector4_t& color, textStyle_t style) {
    re.RE_SetDrawColor(&color);
    for (; *text != '\0'; ++text) {
        const bool isCode = Color_IsCode(text);
        if (isCode && !style.forceColor) {
            vector4_t chosen = SCR_TextColor(Color_IndexForChar(text[1]));
            // A code changes the hue only; the caller's opacity holds for the whole text.
            chosen.w = color.w;
            re.RE_SetDrawColor(&chosen);
        }
        // This skips the code's first character and the loop skips its second, without moving the
        // cell. With showCodes both are drawn, already in the new colour unless that is forced.
        if (isCode && !style.showCodes) {
            ++text;
            continue;
        }
        DrawCell(cell, *text);
        cell.x += cell.width;
    }
    // Otherwise the colour of the last code would carry over into later drawing.
    re.RE_SetDrawColor(nullptr);
}

rectangle_t SmallCell(int x, int y) {
    const characterSizes_t& sizes = cls.display.characters;
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(sizes.smallWidth),
            static_cast<float>(sizes.smallHeight)};
}

}  // namespace

// The index is not checked, so it must be from 0 to COLOR_INDEX_COUNT - 1.
const vector4_t& SCR_TextColor(int index) {
    return TEXT_COLORS[index];
}

// The axes scale separately: at 1920 by 1080 the factors are 3 and 2.25, so a square of 16 becomes
// 48 by 36 pixels.
rectangle_t SCR_AdjustFrom640(const rectangle_t& area) {
    const float across = static_cast<float>(cls.display.config.render_width) / VIRTUAL_WIDTH;
    const float down = static_cast<float>(cls.display.config.render_height) / VIRTUAL_HEIGHT;
    return {area.x * across, area.y * down, area.width * across, area.height * down};
}

bool SCR_IsWide() {
    // Cross-multiplying keeps this in whole numbers, so a window of exactly 4:3, such as 1024 by
    // 768, gives 491520 on both sides and is not wide.
    return cls.display.config.render_width * VIRTUAL_HEIGHT > cls.display.config.render_height * VIRTUAL_WIDTH;
}

void SCR_FillRectangle(const rectangle_t& area, const vector4_t& color) {
    re.RE_SetDrawColor(&color);
    re.RE_DrawStretchPic(area.x, area.y, area.width, area.height, 0, 0, 0, 0, cls.display.whiteShader);
    re.RE_SetDrawColor(nullptr);
}

void SCR_DrawChar(float x, float y, float size, char character) {
    DrawCell(SCR_AdjustFrom640({x, y, size, size}), character);
}

void SCR_DrawStringExt(float x, float y, float size, const char* text, const vector4_t& color, textStyle_t style) {
    // The shadow goes first so that the text covers it. It forces its colour to stay black through
    // any codes, but shares showCodes, or its characters would not line up with the text.
    DrawColoredText(SCR_AdjustFrom640({x + SHADOW_OFFSET, y + SHADOW_OFFSET, size, size}), text, {0, 0, 0, color.w},
                    {.forceColor = true, .showCodes = style.showCodes});
    DrawColoredText(SCR_AdjustFrom640({x, y, size, size}), text, color, style);
}

void SCR_DrawBigString(float x, float y, const char* text, float alpha, bool showCodes) {
    SCR_DrawStringExt(x, y, BIG_CHARACTER_SIZE, text, {1, 1, 1, alpha}, {.showCodes = showCodes});
}

void SCR_DrawSmallChar(int x, int y, char character) {
    DrawCell(SmallCell(x, y), character);
}

void SCR_DrawSmallString(int x, int y, std::string_view text) {
    for (const char character : text) {
        SCR_DrawSmallChar(x, y, character);
        // Spaces advance as well, since only DrawCell leaves them out.
        x += cls.display.characters.smallWidth;
    }
}

void SCR_DrawSmallStringExt(int x, int y, const char* text, const vector4_t& color, textStyle_t style) {
    DrawColoredText(SmallCell(x, y), text, color, style);
}
