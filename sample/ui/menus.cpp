#include "ui/menus.h"

#include "abi/keys.h"
#include "abi/services.h"
#include "runtime/module.h"
#include "shared/drawing.h"

namespace {

using enum uiSyscall_t;

constexpr int LOCAL_SOUND_CHANNEL = 6;

constexpr vector4_t COLOR_NIGHT = {0.05f, 0.07f, 0.11f, 1};
constexpr vector4_t COLOR_VEIL = {0.05f, 0.07f, 0.11f, 0.75f};
constexpr vector4_t COLOR_CHOSEN = {1, 1, 1, 0.08f};
constexpr vector4_t COLOR_TROUBLE = {1, 0.42f, 0.36f, 1};

constexpr area_t TITLE = {0, 88, 0, 72};
constexpr area_t RULE = {-100, 168, 200, 2};
constexpr area_t FIRST_ITEM = {-130, 220, 260, 36};
constexpr float ITEM_TEXT_HEIGHT = 24;
constexpr float NOTE_HEIGHT = 14;
constexpr float MESSAGE_TOP = 376;
constexpr float HINT_TOP = 448;
constexpr int MESSAGE_COLUMNS = 72;
constexpr float POINTER_SIZE = 6;

struct menuItem_t {
    const char* label;
    const char* command;
};

constexpr menuItem_t MAIN_ITEMS[] = {{"Run the course", "map course\n"}, {"Quit", "quit\n"}};
constexpr menuItem_t GAME_ITEMS[] = {{"Go on", ""}, {"Leave", "disconnect\n"}, {"Quit", "quit\n"}};

struct {
    const menuItem_t* items;  // null while no menu is open
    int count;
    int chosen;
    float pointerX;
    float pointerY;
    int32_t moveSound;
    int32_t selectSound;
} menu;

// The client may take the keys away without a word.
bool IsOpen() {
    return menu.items && (SystemCall(trap_Key_GetCatcher) & CATCH_UI);
}

void Play(int32_t sound) {
    SystemCall(trap_S_StartLocalSound, sound, LOCAL_SOUND_CHANNEL);
}

void Choose(int item) {
    if (item != menu.chosen) Play(menu.moveSound);
    menu.chosen = item;
}

void Activate() {
    Play(menu.selectSound);
    SystemCall(trap_Cvar_Set, "com_errorMessage", "");
    SystemCall(trap_Cmd_ExecuteText, EXEC_APPEND, menu.items[menu.chosen].command);
    if (menu.items == GAME_ITEMS) Menu_Open(MENU_NONE);
}

area_t ItemArea(int item) {
    return {FIRST_ITEM.x, FIRST_ITEM.y + FIRST_ITEM.height * static_cast<float>(item), FIRST_ITEM.width,
            FIRST_ITEM.height};
}

bool PointsAt(int item) {
    const area_t area = ItemArea(item);
    return menu.pointerX >= area.x && menu.pointerX < area.x + area.width && menu.pointerY >= area.y &&
           menu.pointerY < area.y + area.height;
}

float Moved(float position, int32_t distance, float least, float most) {
    const float moved = position + static_cast<float>(distance);
    return moved < least || moved > most ? position : moved;
}

text_t Variable(const char* name) {
    text_t value;
    SystemCall(trap_Cvar_VariableStringBuffer, name, value.chars, sizeof value.chars);
    return value;
}

void DrawTitle(const vector4_t& backdrop) {
    Draw_Backdrop(backdrop);
    Draw_Text(TITLE.x, TITLE.y, TITLE.height, "NEMRA", COLOR_TEXT);
    Draw_Box(RULE, COLOR_ACCENT);
}

text_t Progress(const uiConnInfo_t& connection) {
    constexpr int KILOBYTE = 1024;

    if (connection.state < CONN_CONNECTED) return text_t{}.Add("Calling ").Add(connection.serverName);
    const text_t download = Variable("cl_downloadName");
    if (download.chars[0] == '\0') return text_t{}.Add("Loading");

    const int32_t received = Text_ToInt(Variable("cl_downloadCount").chars) / KILOBYTE;
    return text_t{}.Add("Fetching ").Add(download.chars).Add(": ").Add(received).Add(" KiB");
}

}  // namespace

void Menu_Init() {
    video_config_t video;
    SystemCall(trap_GetGlconfig, &video);
    Draw_Init(video);

    menu = {.pointerY = MESSAGE_TOP,
            .moveSound = SystemCall(trap_S_RegisterSound, "sound/menu/move.wav", false),
            .selectSound = SystemCall(trap_S_RegisterSound, "sound/menu/select.wav", false)};
}

void Menu_Open(uiMenu_t which) {
    const bool inGame = which == MENU_INGAME;
    menu.items = inGame ? GAME_ITEMS : MAIN_ITEMS;
    menu.count = (inGame ? sizeof GAME_ITEMS : sizeof MAIN_ITEMS) / sizeof(menuItem_t);
    menu.chosen = 0;
    if (which == MENU_NONE) menu.items = nullptr;

    SystemCall(trap_Cvar_Set, "cl_paused", inGame ? "1" : "0");
    SystemCall(trap_Key_SetCatcher, menu.items ? CATCH_UI : 0);
}

bool Menu_HidesAll() {
    return IsOpen() && menu.items == MAIN_ITEMS;
}

void Menu_PressKey(int32_t key) {
    if (!IsOpen()) return;

    switch (key) {
    case K_UPARROW: Choose((menu.chosen + menu.count - 1) % menu.count); break;
    case K_DOWNARROW: Choose((menu.chosen + 1) % menu.count); break;
    case K_ENTER:
    case K_KP_ENTER:
    case K_SPACE: Activate(); break;
    case K_MOUSE1:
        if (PointsAt(menu.chosen)) Activate();
        break;
    case K_ESCAPE:
        if (menu.items == GAME_ITEMS) Menu_Open(MENU_NONE);
        break;
    }
}

void Menu_MovePointer(int32_t dx, int32_t dy) {
    menu.pointerX = Moved(menu.pointerX, dx, -Draw_HalfWidth(), Draw_HalfWidth());
    menu.pointerY = Moved(menu.pointerY, dy, 0, SCREEN_HEIGHT);
    for (int item = 0; item < menu.count; ++item) {
        if (PointsAt(item)) Choose(item);
    }
}

void Menu_Draw() {
    if (!IsOpen()) return;

    DrawTitle(Menu_HidesAll() ? COLOR_NIGHT : COLOR_VEIL);
    Draw_Box(ItemArea(menu.chosen), COLOR_CHOSEN);
    for (int item = 0; item < menu.count; ++item) {
        const float top = ItemArea(item).y + (FIRST_ITEM.height - ITEM_TEXT_HEIGHT) / 2;
        Draw_Text(0, top, ITEM_TEXT_HEIGHT, menu.items[item].label, item == menu.chosen ? COLOR_ACCENT : COLOR_DIM);
    }

    Draw_Paragraph(MESSAGE_TOP, NOTE_HEIGHT, MESSAGE_COLUMNS, Variable("com_errorMessage").chars, COLOR_TROUBLE);
    Draw_Text(0, HINT_TOP, NOTE_HEIGHT, "WASD run - SPACE jump - R start over - SHIFT+ESC console", COLOR_DIM);
    Draw_Box({menu.pointerX - POINTER_SIZE / 2, menu.pointerY - POINTER_SIZE / 2, POINTER_SIZE, POINTER_SIZE},
             COLOR_TEXT);
}

void Menu_DrawConnecting() {
    uiConnInfo_t connection;
    SystemCall(trap_GetClientState, &connection);

    DrawTitle(COLOR_NIGHT);
    Draw_Text(0, FIRST_ITEM.y, ITEM_TEXT_HEIGHT, Progress(connection).chars, COLOR_DIM);
    Draw_Paragraph(MESSAGE_TOP, NOTE_HEIGHT, MESSAGE_COLUMNS, connection.serverMessage, COLOR_TROUBLE);
}
