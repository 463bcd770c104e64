// The sample's menus: the main and in-game lists, the pages that they open, and the screen shown while connecting.
#pragma once

#include "abi/ui.h"
#include "runtime/module.h"
#include "shared/drawing.h"

void Menu_Init();
void Menu_Shutdown();
void Menu_Open(uiMenu_t menu);
bool Menu_HidesAll();

// Keys as they go down, and the characters that they type.
void Menu_PressKey(int32_t key);
void Menu_TypeCharacter(int32_t character);
void Menu_MovePointer(int32_t dx, int32_t dy);

void Menu_Draw();
void Menu_DrawConnecting();

// A column of rows of one height, one of them chosen. When there are more than `shown` (0: no limit), the column
// scrolls to keep the chosen one in view from `offset` on.
struct rows_t {
    area_t first;
    int shown;
    int count;
    int chosen;
    int offset;
};

// A page behind the main list. `press` sees every key first, and answers whether it took it; the menus then move
// through the rows, run `activate` for ENTER or a click, and go back for ESC. Typed characters go to `type`, when
// the page has one.
struct page_t {
    const char* heading;
    const char* hint;
    rows_t* rows;
    void (*open)();
    void (*draw)();
    bool (*press)(int32_t key);
    void (*activate)();
    void (*type)(int32_t character);
};

extern const page_t SERVERS_PAGE;
extern const page_t SETTINGS_PAGE;
extern const page_t MAPS_PAGE;

// What the pages share.
constexpr vector4_t COLOR_CHOSEN = {1, 1, 1, 0.08f};
constexpr vector4_t COLOR_TROUBLE = {1, 0.42f, 0.36f, 1};
constexpr float ROW_HEIGHT = 20;
constexpr float ROW_TEXT_HEIGHT = 14;
constexpr float NOTE_HEIGHT = 14;
constexpr float PAGE_TOP = 120;
constexpr float NOTE_TOP = 400;

// Keeps the choice and the view within the new count.
void Menu_SetRowCount(rows_t& rows, int count);
// The rows in view are those from Menu_FirstShown up to Menu_EndShown.
int Menu_FirstShown(const rows_t& rows);
int Menu_EndShown(const rows_t& rows);
area_t Menu_RowArea(const rows_t& rows, int row);
void Menu_DrawChosenRow(const rows_t& rows);
// The text's top that centres it in the row.
float Menu_RowTextTop(const rows_t& rows, int row);

// A console variable's value, cut to what a text_t holds.
text_t Menu_Variable(const char* name);

void Menu_PlayMove();
void Menu_PlaySelect();
// Appended to the command buffer, so that it runs after the frame.
void Menu_Run(const char* command);
// Runs a command that takes the player into a game, and forgets the error that ended the last one.
void Menu_Leave(const char* command);
// Joins the server at the address. Should the player give up before it answers, the page open now comes back.
void Menu_Join(const char* address);
void Menu_Close();
