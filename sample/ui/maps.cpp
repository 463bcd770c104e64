// The choice of map: every map that the file system finds, as it finds them.
#include "abi/services.h"
#include "runtime/module.h"
#include "ui/menus.h"

namespace {

using enum uiSyscall_t;

constexpr int MAX_MAPS = 64;
constexpr int SHOWN_MAPS = 8;
constexpr int LISTING_SIZE = 4096;
constexpr const char* MAP_EXTENSION = ".bsp";

struct {
    rows_t rows;
    char listing[LISTING_SIZE];
    const char* names[MAX_MAPS];  // into the listing, without the extension
} maps;

// The name goes into a command line, where a blank, a quote or a semicolon would change what it does.
bool IsPlainName(const char* name) {
    // An empty name passes this loop, so Open tests for that itself.
    for (; *name != '\0'; ++name) {
        const char c = *name;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    }
    return true;
}

void CutExtension(char* name) {
    // Negative for a name shorter than the extension, which is then left alone. "course.bsp" gives
    // 10 - 4 = 6, and the cut at 6 leaves "course".
    const int length = Text_Length(name) - Text_Length(MAP_EXTENSION);
    if (length >= 0 && Text_Equal(name + length, MAP_EXTENSION)) name[length] = '\0';
}

void Open() {
    const int listed = SystemCall(trap_FS_GetFileList, "maps", MAP_EXTENSION, maps.listing, sizeof maps.listing);
    int count = 0;
    char* name = maps.listing;
    for (int file = 0; file < listed && count < MAX_MAPS; ++file) {
        // Found before the cut, which ends the name early: afterwards the same sum would land on
        // "bsp" instead of the next file.
        char* next = name + Text_Length(name) + 1;
        CutExtension(name);
        if (IsPlainName(name) && *name != '\0') maps.names[count++] = name;
        name = next;
    }
    // Replaces the whole structure, so it has to come before the count is set.
    maps.rows = {{-130, PAGE_TOP, 260, ROW_HEIGHT}, SHOWN_MAPS};
    Menu_SetRowCount(maps.rows, count);
}

void Draw() {
    const rows_t& rows = maps.rows;
    if (rows.count == 0) {
        Draw_Text(0, PAGE_TOP, ROW_TEXT_HEIGHT, "No maps found", COLOR_TROUBLE);
        return;
    }
    Menu_DrawChosenRow(rows);
    for (int row = Menu_FirstShown(rows); row < Menu_EndShown(rows); ++row) {
        Draw_Text(0, Menu_RowTextTop(rows, row), ROW_TEXT_HEIGHT, maps.names[row],
                  row == rows.chosen ? COLOR_ACCENT : COLOR_DIM);
    }
    const text_t count = text_t{}.Add(rows.count).Add(rows.count == 1 ? " map" : " maps");
    Draw_Text(0, NOTE_TOP, NOTE_HEIGHT, count.chars, COLOR_DIM);
}

// Claims no key, so Menu_PressKey goes on to its own handling of arrows, ENTER and ESC.
bool Press(int32_t) {
    return false;
}

// Reached only with at least one row, as the menu checks the count first, so the chosen index has
// a name. For "course" the command is "map course" and a newline.
void Activate() {
    Menu_PlaySelect();
    Menu_Leave(text_t{}.Add("map ").Add(maps.names[maps.rows.chosen]).Add("\n").chars);
}

}  // namespace

// The heading is also the key by which PageNamed finds this page again after a restart, so it must
// differ from the other pages' headings.
const page_t MAPS_PAGE = {.heading = "Choose a map",
                          .hint = "ENTER play - ESC back",
                          .rows = &maps.rows,
                          .open = Open,
                          .draw = Draw,
                          .press = Press,
                          .activate = Activate};
