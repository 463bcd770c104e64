// The settings: the window's size, the sound's volume, and the keys of the runner's actions.
#include "abi/keys.h"
#include "abi/services.h"
#include "runtime/module.h"
#include "ui/menus.h"

namespace {

using enum uiSyscall_t;

struct windowSize_t {
    int32_t width;
    int32_t height;
};

// Windows of the shape that the sample's settings give, 16 by 9.
constexpr windowSize_t WINDOW_SIZES[] = {{640, 360}, {960, 540}, {1280, 720}, {1600, 900}, {1920, 1080}};
constexpr int WINDOW_SIZE_COUNT = sizeof WINDOW_SIZES / sizeof WINDOW_SIZES[0];
constexpr int OTHER_SIZE = -1;  // a window of none of those sizes
// The video mode whose size is r_customWidth by r_customHeight.
constexpr const char* CUSTOM_MODE = "-1";

constexpr int VOLUME_STEPS = 10;

struct action_t {
    const char* label;
    const char* command;
};

constexpr action_t ACTIONS[] = {{"Run forward", "+forward"},    {"Run back", "+back"}, {"Step left", "+moveleft"},
                                {"Step right", "+moveright"},   {"Jump", "+moveup"},   {"Walk", "+speed"},
                                {"Start over", "map_restart 0"}};
constexpr int ACTION_COUNT = sizeof ACTIONS / sizeof ACTIONS[0];
constexpr int KEYS_SHOWN = 2;

enum settingRow_t { ROW_WINDOW, ROW_VOLUME, ROW_FIRST_ACTION, ROW_COUNT = ROW_FIRST_ACTION + ACTION_COUNT };

constexpr float LABEL_LEFT = -200;
constexpr float VALUE_LEFT = 20;
constexpr int VALUE_COLUMNS = 24;

struct {
    rows_t rows;
    int windowSize;             // the size chosen, which ENTER applies
    bool isAwaitingKey;         // for the chosen action
    text_t keys[ACTION_COUNT];  // the names of the keys of each action
} settings = {};

int32_t IntegerVariable(const char* name) {
    return Text_ToInt(Menu_Variable(name).chars);
}

int CurrentWindowSize() {
    if (!Text_Equal(Menu_Variable("r_mode").chars, CUSTOM_MODE)) return OTHER_SIZE;
    const windowSize_t now = {IntegerVariable("r_customWidth"), IntegerVariable("r_customHeight")};
    for (int size = 0; size < WINDOW_SIZE_COUNT; ++size) {
        if (WINDOW_SIZES[size].width == now.width && WINDOW_SIZES[size].height == now.height) return size;
    }
    return OTHER_SIZE;
}

int VolumeSteps() {
    const float volume = SystemCallFloat(trap_Cvar_VariableValue, "s_volume");
    return static_cast<int>(volume * VOLUME_STEPS + 0.5f);
}

void FindKeys() {
    for (int action = 0; action < ACTION_COUNT; ++action) {
        text_t& names = settings.keys[action];
        names = {};
        int found = 0;
        for (int key = 0; key < MAX_KEYS && found < KEYS_SHOWN; ++key) {
            text_t binding;
            SystemCall(trap_Key_GetBindingBuf, key, binding.chars, sizeof binding.chars);
            if (!Text_Equal(binding.chars, ACTIONS[action].command)) continue;
            text_t name;
            SystemCall(trap_Key_KeynumToStringBuf, key, name.chars, sizeof name.chars);
            if (name.chars[0] >= 'a' && name.chars[0] <= 'z' && name.chars[1] == '\0') name.chars[0] -= 'a' - 'A';
            names.Add(found++ > 0 ? " or " : "").Add(name.chars);
        }
    }
}

void ClearKeys(const char* command) {
    for (int key = 0; key < MAX_KEYS; ++key) {
        text_t binding;
        SystemCall(trap_Key_GetBindingBuf, key, binding.chars, sizeof binding.chars);
        if (Text_Equal(binding.chars, command)) SystemCall(trap_Key_SetBinding, key, "");
    }
}

void ChangeWindowSize(int by) {
    const int size = settings.windowSize == OTHER_SIZE ? 0 : settings.windowSize + by;
    if (size >= 0 && size < WINDOW_SIZE_COUNT) settings.windowSize = size;
    Menu_PlayMove();
}

void ChangeVolume(int by) {
    const int steps = VolumeSteps() + by;
    if (steps < 0 || steps > VOLUME_STEPS) return;
    SystemCall(trap_Cvar_SetValue, "s_volume", static_cast<float>(steps) / VOLUME_STEPS);
    Menu_PlayMove();
}

void ApplyWindowSize() {
    if (settings.windowSize == OTHER_SIZE) return;
    const windowSize_t& size = WINDOW_SIZES[settings.windowSize];
    SystemCall(trap_Cvar_Set, "r_mode", CUSTOM_MODE);
    SystemCall(trap_Cvar_Set, "r_customWidth", text_t{}.Add(size.width).chars);
    SystemCall(trap_Cvar_Set, "r_customHeight", text_t{}.Add(size.height).chars);
    Menu_Run("vid_restart\n");
}

text_t WindowSizeText() {
    if (settings.windowSize == OTHER_SIZE) return text_t{}.Add("Other");
    const windowSize_t& size = WINDOW_SIZES[settings.windowSize];
    text_t text = text_t{}.Add("< ").Add(size.width).Add(" x ").Add(size.height).Add(" >");
    return settings.windowSize == CurrentWindowSize() ? text : text.Add("  ENTER applies");
}

text_t VolumeText() {
    return text_t{}.Add("< ").Add(VolumeSteps() * (100 / VOLUME_STEPS)).Add("% >");
}

void DrawRow(int row, const char* label, const char* value) {
    const vector4_t& color = row == settings.rows.chosen ? COLOR_ACCENT : COLOR_DIM;
    const float top = Menu_RowTextTop(settings.rows, row);
    Draw_TextFrom(LABEL_LEFT, top, ROW_TEXT_HEIGHT, label, VALUE_COLUMNS, color);
    Draw_TextFrom(VALUE_LEFT, top, ROW_TEXT_HEIGHT, value, VALUE_COLUMNS, color);
}

void Open() {
    settings.rows = {{-210, PAGE_TOP, 420, ROW_HEIGHT}, 0, ROW_COUNT};
    settings.windowSize = CurrentWindowSize();
    settings.isAwaitingKey = false;
    FindKeys();
}

void Draw() {
    Menu_DrawChosenRow(settings.rows);
    DrawRow(ROW_WINDOW, "Window size", WindowSizeText().chars);
    DrawRow(ROW_VOLUME, "Sound volume", VolumeText().chars);
    for (int action = 0; action < ACTION_COUNT; ++action) {
        const bool isAwaited = settings.isAwaitingKey && settings.rows.chosen == ROW_FIRST_ACTION + action;
        const char* keys = settings.keys[action].chars[0] == '\0' ? "-" : settings.keys[action].chars;
        DrawRow(ROW_FIRST_ACTION + action, ACTIONS[action].label, isAwaited ? "Press a key" : keys);
    }
    if (settings.isAwaitingKey) Draw_Text(0, NOTE_TOP, NOTE_HEIGHT, "ESC keeps the keys as they are", COLOR_DIM);
}

// While a key is awaited, it takes every key.
bool Press(int32_t key) {
    const int row = settings.rows.chosen;
    if (settings.isAwaitingKey) {
        settings.isAwaitingKey = false;
        if (key != K_ESCAPE) SystemCall(trap_Key_SetBinding, key, ACTIONS[row - ROW_FIRST_ACTION].command);
        FindKeys();
        Menu_PlaySelect();
        return true;
    }

    const int by = key == K_LEFTARROW ? -1 : key == K_RIGHTARROW ? 1 : 0;
    if (row == ROW_WINDOW && by != 0) {
        ChangeWindowSize(by);
    } else if (row == ROW_VOLUME && by != 0) {
        ChangeVolume(by);
    } else if (row >= ROW_FIRST_ACTION && (key == K_BACKSPACE || key == K_DEL)) {
        ClearKeys(ACTIONS[row - ROW_FIRST_ACTION].command);
        FindKeys();
    } else {
        return false;
    }
    return true;
}

void Activate() {
    const int row = settings.rows.chosen;
    Menu_PlaySelect();
    if (row == ROW_WINDOW) ApplyWindowSize();
    settings.isAwaitingKey = row >= ROW_FIRST_ACTION;
}

}  // namespace

const page_t SETTINGS_PAGE = {.heading = "Settings",
                              .hint = "ARROWS change - ENTER apply or set a key - BACKSPACE clear - ESC back",
                              .rows = &settings.rows,
                              .open = Open,
                              .draw = Draw,
                              .press = Press,
                              .activate = Activate};
