// Draws the character sheet: 16 x 16 cells of Latin-1, white on nothing, and the two cursors of an edit field.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int COLUMNS = 16;
constexpr int CELL = 32;
constexpr int SIDE = COLUMNS * CELL;

// Text is drawn half as wide as high, so the glyphs are widened to fill their square cells.
constexpr int EM_WIDTH = 48;
constexpr int EM_HEIGHT = 26;
constexpr int BASELINE = 24;

// A clear border keeps the filter from reaching into the next cell.
constexpr int BORDER = 1;

constexpr int INSERT_CURSOR = 10;
constexpr int OVERWRITE_CURSOR = 11;

using sheet_t = std::vector<uint8_t>;

void Plot(sheet_t& sheet, int cell, int x, int y, uint8_t coverage) {
    if (x < BORDER || y < BORDER || x >= CELL - BORDER || y >= CELL - BORDER) return;
    sheet[(cell / COLUMNS * CELL + y) * SIDE + cell % COLUMNS * CELL + x] = coverage;
}

void DrawGlyph(sheet_t& sheet, FT_Face face, int character) {
    if (FT_Get_Char_Index(face, character) == 0 || FT_Load_Char(face, character, FT_LOAD_RENDER) != 0) return;

    const FT_GlyphSlotRec& glyph = *face->glyph;
    const int left = BORDER + glyph.bitmap_left;
    const int top = BASELINE - glyph.bitmap_top;
    for (int y = 0; y < static_cast<int>(glyph.bitmap.rows); ++y) {
        for (int x = 0; x < static_cast<int>(glyph.bitmap.width); ++x)
            Plot(sheet, character, left + x, top + y, glyph.bitmap.buffer[y * glyph.bitmap.pitch + x]);
    }
}

void DrawCursor(sheet_t& sheet, int cell, int top) {
    for (int y = top; y < CELL; ++y) {
        for (int x = 0; x < CELL; ++x) Plot(sheet, cell, x, y, UINT8_MAX);
    }
}

// True colour with alpha, uncompressed, rows from the bottom.
bool WriteTga(const char* path, const sheet_t& sheet) {
    constexpr char HEADER[] = {0, 0, 2, 0,          0,          0,          0,          0,  0,
                               0, 0, 0, SIDE % 256, SIDE / 256, SIDE % 256, SIDE / 256, 32, 8};

    std::ofstream file{path, std::ios::binary};
    file.write(HEADER, sizeof HEADER);
    for (int y = SIDE - 1; y >= 0; --y) {
        for (int x = 0; x < SIDE; ++x) file << "\xff\xff\xff" << sheet[y * SIDE + x];
    }
    return file.flush().good();
}

int Fail(const char* what, const char* path) {
    std::fprintf(stderr, "draw_font: cannot %s %s\n", what, path);
    return 1;
}

}  // namespace

int main(int count, char** arguments) {
    if (count != 3) {
        std::fputs("usage: draw_font FONT SHEET.tga\n", stderr);
        return 2;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, arguments[1], 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, EM_WIDTH, EM_HEIGHT) != 0)
        return Fail("read", arguments[1]);

    sheet_t sheet(size_t{SIDE} * SIDE);
    for (int character = ' '; character < COLUMNS * COLUMNS; ++character) DrawGlyph(sheet, face, character);
    DrawCursor(sheet, INSERT_CURSOR, BASELINE + 2);
    DrawCursor(sheet, OVERWRITE_CURSOR, 0);
    FT_Done_FreeType(library);

    return WriteTga(arguments[2], sheet) ? 0 : Fail("write", arguments[2]);
}
