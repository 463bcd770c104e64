#include "ui/menus.h"

#include "abi/keys.h"
#include "abi/services.h"
#include "runtime/module.h"

namespace {

using enum uiSyscall_t;

constexpr int LOCAL_SOUND_CHANNEL = 6;

constexpr vector4_t COLOR_NIGHT = {0.05f, 0.07f, 0.11f, 1};
constexpr vector4_t COLOR_VEIL = {0.05f, 0.07f, 0.11f, 0.75f};

constexpr area_t TITLE = {0, 88, 0, 72};
constexpr area_t RULE = {-100, 168, 200, 2};
// A page leaves itself more room.
constexpr area_t PAGE_TITLE = {0, 24, 0, 40};
constexpr area_t PAGE_RULE = {-60, 70, 120, 2};
constexpr float HEADING_TOP = 80;
constexpr float HEADING_HEIGHT = 20;
constexpr area_t FIRST_ITEM = {-130, 204, 260, 30};
constexpr float ITEM_TEXT_HEIGHT = 22;
constexpr float MESSAGE_TOP = 376;
constexpr float WAY_OUT_TOP = 244;  // below the connection's progress
constexpr float HINT_TOP = 448;
constexpr float PAGE_HINT_HEIGHT = 10;  // a page has more keys to tell of
constexpr int MESSAGE_COLUMNS = 72;
constexpr float POINTER_SIZE = 6;

struct menuItem_t {
    const char* label;
    const char* command;  // or the page that it opens
    const page_t* page;
};

constexpr menuItem_t MAIN_ITEMS[] = {{"Run the course", "map course\n"},
                                     {"Choose a map", nullptr, &MAPS_PAGE},
                                     {"Find a server", nullptr, &SERVERS_PAGE},
                                     {"Settings", nullptr, &SETTINGS_PAGE},
                                     {"Quit", "quit\n"}};
constexpr menuItem_t GAME_ITEMS[] = {
    {"Go on", ""}, {"Leave", "disconnect\n"}, {"Settings", nullptr, &SETTINGS_PAGE}, {"Quit", "quit\n"}};

constexpr const char* LIST_HINT = "WASD run - SPACE jump - R start over - SHIFT+ESC console";

// What was open when the module went, to open again once it is back over a restart of the renderer: the menu as a
// uiMenu_t, and the heading of its page.
constexpr const char* KEPT_MENU = "ui_keptMenu";
constexpr const char* KEPT_PAGE = "ui_keptPage";
// The heading of the page that a join was made from, until the server answers.
constexpr const char* JOINED_FROM = "ui_joinedFrom";
constexpr const page_t* PAGES[] = {&MAPS_PAGE, &SERVERS_PAGE, &SETTINGS_PAGE};

constexpr int32_t MSEC_PER_SECOND = 1000;

struct {
    const menuItem_t* items;  // null while no menu is open
    rows_t list;
    const page_t* page;  // null while the list is shown
    float pointerX;
    float pointerY;
    int32_t moveSound;
    int32_t selectSound;
    const page_t* keptPage;  // opened with the next main menu
    bool isCalling;          // the connection screen has shown the call that goes on
    int32_t callStart;       // when it first showed it
} menu;

// The client may take the keys away without a word.
bool IsOpen() {
    return menu.items && (SystemCall(trap_Key_GetCatcher) & CATCH_UI);
}

rows_t& ShownRows() {
    return menu.page ? *menu.page->rows : menu.list;
}

void Choose(rows_t& rows, int row) {
    if (row != rows.chosen) Menu_PlayMove();
    rows.chosen = row;
    if (rows.shown <= 0) return;
    if (rows.chosen < rows.offset) rows.offset = rows.chosen;
    if (rows.chosen >= rows.offset + rows.shown) rows.offset = rows.chosen - rows.shown + 1;
}

// Round from either end.
void Step(rows_t& rows, int by) {
    if (rows.count > 0) Choose(rows, (rows.chosen + by + rows.count) % rows.count);
}

void OpenPage(const page_t* page) {
    menu.page = page;
    page->rows->chosen = page->rows->offset = 0;
    page->open();
}

void Activate() {
    if (menu.page) {
        if (menu.page->rows->count > 0) menu.page->activate();
        return;
    }

    const menuItem_t& item = menu.items[menu.list.chosen];
    Menu_PlaySelect();
    if (item.page) {
        OpenPage(item.page);
        return;
    }
    Menu_Leave(item.command);
    if (menu.items == GAME_ITEMS) Menu_Close();
}

void GoBack() {
    if (menu.page) {
        menu.page = nullptr;
    } else if (menu.items == GAME_ITEMS) {
        Menu_Close();
    }
}

bool PointsAt(const rows_t& rows, int row) {
    const area_t area = Menu_RowArea(rows, row);
    return menu.pointerX >= area.x && menu.pointerX < area.x + area.width && menu.pointerY >= area.y &&
           menu.pointerY < area.y + area.height;
}

float Moved(float position, int32_t distance, float least, float most) {
    const float moved = position + static_cast<float>(distance);
    return moved < least || moved > most ? position : moved;
}

void DrawTitle(const vector4_t& backdrop, const area_t& title = TITLE, const area_t& rule = RULE) {
    Draw_Backdrop(backdrop);
    Draw_Text(title.x, title.y, title.height, "NEMRA", COLOR_TEXT);
    Draw_Box(rule, COLOR_ACCENT);
}

void DrawList() {
    Menu_DrawChosenRow(menu.list);
    for (int item = 0; item < menu.list.count; ++item) {
        Draw_Text(0, Menu_RowTextTop(menu.list, item) + (ROW_TEXT_HEIGHT - ITEM_TEXT_HEIGHT) / 2, ITEM_TEXT_HEIGHT,
                  menu.items[item].label, item == menu.list.chosen ? COLOR_ACCENT : COLOR_DIM);
    }
    Draw_Paragraph(MESSAGE_TOP, NOTE_HEIGHT, MESSAGE_COLUMNS, Menu_Variable("com_errorMessage").chars, COLOR_TROUBLE);
}

bool IsCalling(const uiConnInfo_t& connection) {
    return connection.state < CONN_CONNECTED;
}

text_t Progress(const uiConnInfo_t& connection) {
    constexpr int KILOBYTE = 1024;

    if (IsCalling(connection)) return text_t{}.Add("Calling ").Add(connection.serverName);
    const text_t download = Menu_Variable("cl_downloadName");
    if (download.chars[0] == '\0') return text_t{}.Add("Loading");

    const int32_t received = Text_ToInt(Menu_Variable("cl_downloadCount").chars) / KILOBYTE;
    return text_t{}.Add("Fetching ").Add(download.chars).Add(": ").Add(received).Add(" KiB");
}

// Until a server answers, the player knows how long it has been called, and every stage can be given up.
text_t WayOut(const uiConnInfo_t& connection) {
    if (!IsCalling(connection)) return text_t{}.Add("ESC gives up");
    const int32_t seconds = (SystemCall(trap_Milliseconds) - menu.callStart) / MSEC_PER_SECOND;
    return text_t{}.Add("Called for ").Add(seconds).Add(seconds == 1 ? " second" : " seconds").Add(" - ESC gives up");
}

const page_t* PageNamed(const char* heading) {
    for (const page_t* page : PAGES) {
        if (Text_Equal(page->heading, heading)) return page;
    }
    return nullptr;
}

// Reads a variable and empties it.
text_t TakeVariable(const char* name) {
    const text_t value = Menu_Variable(name);
    if (value.chars[0] != '\0') SystemCall(trap_Cvar_Set, name, "");
    return value;
}

// Opens what was open before the module was loaded again, where it still belongs: a game's menu only in the game
// that goes on, the main menu's page only while no game is joined. A game that began or ended meanwhile (as a map
// that loads, or an error, takes the keys from the menus) shows what it would have shown.
void OpenKeptMenu() {
    const auto kept = static_cast<uiMenu_t>(Text_ToInt(TakeVariable(KEPT_MENU).chars));
    const page_t* page = PageNamed(TakeVariable(KEPT_PAGE).chars);
    uiConnInfo_t connection;
    SystemCall(trap_GetClientState, &connection);

    // Out of a game the client opens the main menu by itself. In one, the client game starts again too and waits for
    // a snapshot to draw the world, which a paused server would never send.
    if (kept == MENU_MAIN && connection.state == CONN_DISCONNECTED) menu.keptPage = page;
    if (kept != MENU_INGAME || connection.state != CONN_ACTIVE) return;
    Menu_Open(MENU_INGAME);
    if (page) OpenPage(page);
    SystemCall(trap_Cvar_Set, "cl_paused", "0");
}

// The client takes the keys from the module before it goes, so this is what the module last opened.
void KeepMenu() {
    const uiMenu_t open = !menu.items ? MENU_NONE : menu.items == GAME_ITEMS ? MENU_INGAME : MENU_MAIN;
    SystemCall(trap_Cvar_Set, KEPT_MENU, open == MENU_NONE ? "" : text_t{}.Add(open).chars);
    SystemCall(trap_Cvar_Set, KEPT_PAGE, menu.items && menu.page ? menu.page->heading : "");
}

// The page that a join was given up from, where the main menu would open otherwise. A join that went wrong leaves
// the main menu, which tells what happened.
const page_t* PageOfJoin() {
    const text_t page = TakeVariable(JOINED_FROM);
    return Menu_Variable("com_errorMessage").chars[0] == '\0' ? PageNamed(page.chars) : nullptr;
}

}  // namespace

void Menu_Init() {
    video_config_t video;
    SystemCall(trap_GetGlconfig, &video);
    Draw_Init(video);

    menu = {.pointerY = MESSAGE_TOP,
            .moveSound = SystemCall(trap_S_RegisterSound, "sound/menu/move.wav", false),
            .selectSound = SystemCall(trap_S_RegisterSound, "sound/menu/select.wav", false)};
    // The masters' last answer and the favourites are kept between runs.
    SystemCall(trap_LAN_LoadCachedServers);
    OpenKeptMenu();
}

void Menu_Shutdown() {
    KeepMenu();
    SystemCall(trap_LAN_SaveCachedServers);
}

void Menu_Open(uiMenu_t which) {
    const bool inGame = which == MENU_INGAME;
    menu.items = inGame ? GAME_ITEMS : MAIN_ITEMS;
    menu.list = {FIRST_ITEM, 0,
                 static_cast<int>((inGame ? sizeof GAME_ITEMS : sizeof MAIN_ITEMS) / sizeof(menuItem_t))};
    menu.page = nullptr;
    menu.isCalling = false;  // a new call closes the menus first
    if (which == MENU_NONE) menu.items = nullptr;

    if (which == MENU_MAIN) {
        const page_t* page = PageOfJoin();
        if (!page) page = menu.keptPage;
        if (page) OpenPage(page);
    }
    menu.keptPage = nullptr;

    SystemCall(trap_Cvar_Set, "cl_paused", inGame ? "1" : "0");
    SystemCall(trap_Key_SetCatcher, menu.items ? CATCH_UI : 0);
}

bool Menu_HidesAll() {
    return IsOpen() && menu.items == MAIN_ITEMS;
}

void Menu_PressKey(int32_t key) {
    if (!IsOpen()) return;
    // A join that never began leaves no way back.
    TakeVariable(JOINED_FROM);
    if (menu.page && menu.page->press(key)) return;

    rows_t& rows = ShownRows();
    switch (key) {
    case K_UPARROW: Step(rows, -1); break;
    case K_DOWNARROW: Step(rows, 1); break;
    case K_ENTER:
    case K_KP_ENTER:
    case K_SPACE: Activate(); break;
    case K_MOUSE1:
        if (PointsAt(rows, rows.chosen)) Activate();
        break;
    case K_ESCAPE:
    case K_MOUSE2: GoBack(); break;
    }
}

void Menu_TypeCharacter(int32_t character) {
    if (IsOpen() && menu.page && menu.page->type) menu.page->type(character);
}

void Menu_MovePointer(int32_t dx, int32_t dy) {
    menu.pointerX = Moved(menu.pointerX, dx, -Draw_HalfWidth(), Draw_HalfWidth());
    menu.pointerY = Moved(menu.pointerY, dy, 0, SCREEN_HEIGHT);
    rows_t& rows = ShownRows();
    for (int row = Menu_FirstShown(rows); row < Menu_EndShown(rows); ++row) {
        if (PointsAt(rows, row)) Choose(rows, row);
    }
}

void Menu_Draw() {
    if (!IsOpen()) return;

    const vector4_t& backdrop = Menu_HidesAll() ? COLOR_NIGHT : COLOR_VEIL;
    if (menu.page) {
        DrawTitle(backdrop, PAGE_TITLE, PAGE_RULE);
        Draw_Text(0, HEADING_TOP, HEADING_HEIGHT, menu.page->heading, COLOR_TEXT);
        menu.page->draw();
    } else {
        DrawTitle(backdrop);
        DrawList();
    }
    if (menu.page) {
        Draw_Text(0, HINT_TOP, PAGE_HINT_HEIGHT, menu.page->hint, COLOR_DIM);
    } else {
        Draw_Text(0, HINT_TOP, NOTE_HEIGHT, LIST_HINT, COLOR_DIM);
    }
    Draw_Box({menu.pointerX - POINTER_SIZE / 2, menu.pointerY - POINTER_SIZE / 2, POINTER_SIZE, POINTER_SIZE},
             COLOR_TEXT);
}

void Menu_DrawConnecting() {
    uiConnInfo_t connection;
    SystemCall(trap_GetClientState, &connection);
    if (IsCalling(connection) && !menu.isCalling) menu.callStart = SystemCall(trap_Milliseconds);
    menu.isCalling = IsCalling(connection);
    // Once the server has let the player in, leaving goes to the main menu, as the end of any game does.
    if (!menu.isCalling) TakeVariable(JOINED_FROM);

    DrawTitle(COLOR_NIGHT);
    Draw_Text(0, FIRST_ITEM.y, ITEM_TEXT_HEIGHT, Progress(connection).chars, COLOR_DIM);
    Draw_Text(0, WAY_OUT_TOP, NOTE_HEIGHT, WayOut(connection).chars, COLOR_DIM);
    Draw_Paragraph(MESSAGE_TOP, NOTE_HEIGHT, MESSAGE_COLUMNS, connection.serverMessage, COLOR_TROUBLE);
}

void Menu_SetRowCount(rows_t& rows, int count) {
    rows.count = count;
    if (rows.chosen >= count) rows.chosen = count > 0 ? count - 1 : 0;
    if (rows.offset > rows.chosen) rows.offset = rows.chosen;
}

int Menu_FirstShown(const rows_t& rows) {
    return rows.offset;
}

int Menu_EndShown(const rows_t& rows) {
    return rows.shown > 0 && rows.offset + rows.shown < rows.count ? rows.offset + rows.shown : rows.count;
}

area_t Menu_RowArea(const rows_t& rows, int row) {
    return {rows.first.x, rows.first.y + rows.first.height * static_cast<float>(row - rows.offset), rows.first.width,
            rows.first.height};
}

void Menu_DrawChosenRow(const rows_t& rows) {
    if (rows.count > 0) Draw_Box(Menu_RowArea(rows, rows.chosen), COLOR_CHOSEN);
}

float Menu_RowTextTop(const rows_t& rows, int row) {
    return Menu_RowArea(rows, row).y + (rows.first.height - ROW_TEXT_HEIGHT) / 2;
}

text_t Menu_Variable(const char* name) {
    text_t value;
    SystemCall(trap_Cvar_VariableStringBuffer, name, value.chars, sizeof value.chars);
    return value;
}

void Menu_PlayMove() {
    SystemCall(trap_S_StartLocalSound, menu.moveSound, LOCAL_SOUND_CHANNEL);
}

void Menu_PlaySelect() {
    SystemCall(trap_S_StartLocalSound, menu.selectSound, LOCAL_SOUND_CHANNEL);
}

void Menu_Run(const char* command) {
    SystemCall(trap_Cmd_ExecuteText, EXEC_APPEND, command);
}

void Menu_Leave(const char* command) {
    SystemCall(trap_Cvar_Set, "com_errorMessage", "");
    Menu_Run(command);
}

void Menu_Join(const char* address) {
    SystemCall(trap_Cvar_Set, JOINED_FROM, menu.page ? menu.page->heading : "");
    Menu_Leave(text_t{}.Add("connect ").Add(address).Add("\n").chars);
}

void Menu_Close() {
    Menu_Open(MENU_NONE);
}
