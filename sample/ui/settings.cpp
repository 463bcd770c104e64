// The settings: the window's size, the volumes of the sounds and of the music, the player's name, and the keys of the
// runner's actions.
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
constexpr int AS_IT_IS = -1;  // the display as it is: full screen, or a window of none of those sizes
// The video mode whose size is r_customWidth by r_customHeight.
constexpr const char* CUSTOM_MODE = "-1";

constexpr int VOLUME_STEPS = 10;
constexpr float STEP_TOLERANCE = 0.01f;  // of a step: a volume this close to one is on it
constexpr int PERCENT = 100;

// A name goes into the user info, which cannot hold these.
constexpr const char* NOT_IN_NAMES = "\\;\"";
constexpr int MAX_NAME_LENGTH = 24;
constexpr int32_t FIRST_PRINTABLE = ' ';
constexpr int32_t LAST_PRINTABLE = '~';

struct action_t {
    const char* label;
    const char* command;
};

constexpr action_t ACTIONS[] = {{"Run forward", "+forward"},
                                {"Run back", "+back"},
                                {"Step left", "+moveleft"},
                                {"Step right", "+moveright"},
                                {"Turn left", "+left"},
                                {"Turn right", "+right"},
                                {"Jump and swim up", "+moveup"},
                                {"Crouch and swim down", "+movedown"},
                                {"Walk", "+speed"},
                                {"Start over", "retry"},
                                {"Talk", "messagemode"},
                                {"Screenshot", "screenshot"}};
constexpr int ACTION_COUNT = sizeof ACTIONS / sizeof ACTIONS[0];
constexpr int KEYS_SHOWN = 2;

enum settingRow_t {
    ROW_WINDOW,
    ROW_VOLUME,
    ROW_MUSIC,
    ROW_NAME,
    ROW_FIRST_ACTION,
    ROW_COUNT = ROW_FIRST_ACTION + ACTION_COUNT
};

struct volume_t {
    const char* label;
    const char* variable;
};
constexpr volume_t SOUND_VOLUME = {"Sound volume", "s_volume"};
constexpr volume_t MUSIC_VOLUME = {"Music volume", "s_musicvolume"};

// Closer than the other pages, so that every row is in view with the note below them.
constexpr area_t FIRST_ROW = {-240, PAGE_TOP - 12, 480, 18};
constexpr float LABEL_LEFT = -230;
constexpr float VALUE_LEFT = -30;
constexpr int LABEL_COLUMNS = 24;
constexpr int VALUE_COLUMNS = 32;

enum editing_t { EDITING_NONE, EDITING_KEY, EDITING_NAME };

struct {
    rows_t rows;
    windowSize_t shown;  // the display's size
    bool isFullscreen;
    int windowSize;             // the size chosen, which ENTER applies
    editing_t editing;          // a key for the chosen action, or the name
    text_t typed;               // the name as it is being typed
    text_t keys[ACTION_COUNT];  // the names of the keys of each action
} settings = {};

// The window of the size listed; AS_IT_IS in full screen or for any other size.
int CurrentWindowSize() {
    if (settings.isFullscreen) return AS_IT_IS;
    for (int size = 0; size < WINDOW_SIZE_COUNT; ++size) {
        if (WINDOW_SIZES[size].width == settings.shown.width && WINDOW_SIZES[size].height == settings.shown.height)
            return size;
    }
    return AS_IT_IS;
}

float VolumeOf(const volume_t& volume) {
    return SystemCallFloat(trap_Cvar_VariableValue, volume.variable);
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

// From the display as it is, the arrows go to the listed size next to it in their direction.
int NextWindowSize(int by) {
    if (settings.windowSize != AS_IT_IS) return settings.windowSize + by;
    int next = by > 0 ? 0 : WINDOW_SIZE_COUNT - 1;
    while (next >= 0 && next < WINDOW_SIZE_COUNT && (WINDOW_SIZES[next].width - settings.shown.width) * by <= 0)
        next += by;
    return next < 0 ? 0 : next >= WINDOW_SIZE_COUNT ? WINDOW_SIZE_COUNT - 1 : next;
}

void ChangeWindowSize(int by) {
    const int size = NextWindowSize(by);
    if (size >= 0 && size < WINDOW_SIZE_COUNT) settings.windowSize = size;
    Menu_PlayMove();
}

// To the next step in that direction, from wherever the volume was set.
void ChangeVolume(const volume_t& volume, int by) {
    const float steps = VolumeOf(volume) * VOLUME_STEPS;
    const int next =
        by > 0 ? static_cast<int>(steps + STEP_TOLERANCE) + 1 : static_cast<int>(steps + 1 - STEP_TOLERANCE) - 1;
    if (next < 0 || next > VOLUME_STEPS) return;
    SystemCall(trap_Cvar_SetValue, volume.variable, static_cast<float>(next) / VOLUME_STEPS);
    Menu_PlayMove();
}

// A chosen size is always a window, also when the display is full screen now.
void ApplyWindowSize() {
    if (settings.windowSize == AS_IT_IS || settings.windowSize == CurrentWindowSize()) return;
    const windowSize_t& size = WINDOW_SIZES[settings.windowSize];
    SystemCall(trap_Cvar_Set, "r_fullscreen", "0");
    SystemCall(trap_Cvar_Set, "r_mode", CUSTOM_MODE);
    SystemCall(trap_Cvar_Set, "r_customWidth", text_t{}.Add(size.width).chars);
    SystemCall(trap_Cvar_Set, "r_customHeight", text_t{}.Add(size.height).chars);
    Menu_Run("vid_restart\n");
}

text_t WindowSizeText() {
    if (settings.windowSize == AS_IT_IS) {
        return text_t{}
            .Add(settings.isFullscreen ? "< Full screen " : "< ")
            .Add(settings.shown.width)
            .Add(" x ")
            .Add(settings.shown.height)
            .Add(" >");
    }
    const windowSize_t& size = WINDOW_SIZES[settings.windowSize];
    text_t text = text_t{}.Add("< ").Add(size.width).Add(" x ").Add(size.height).Add(" >");
    return settings.windowSize == CurrentWindowSize() ? text : text.Add("  ENTER applies");
}

text_t VolumeText(const volume_t& volume) {
    return text_t{}.Add("< ").Add(static_cast<int32_t>(VolumeOf(volume) * PERCENT + 0.5f)).Add("% >");
}

text_t NameText() {
    if (settings.editing == EDITING_NAME) return text_t{}.Add(settings.typed.chars).Add("_");
    return Menu_Variable("name");
}

bool MayBeInName(int32_t character) {
    if (character < FIRST_PRINTABLE || character > LAST_PRINTABLE) return false;
    for (const char* refused = NOT_IN_NAMES; *refused != '\0'; ++refused) {
        if (character == *refused) return false;
    }
    return true;
}

void StartNaming() {
    settings.typed = {};
    const text_t name = Menu_Variable("name");
    for (int i = 0; name.chars[i] != '\0' && settings.typed.length < MAX_NAME_LENGTH; ++i) {
        const char character[] = {name.chars[i], '\0'};
        if (MayBeInName(name.chars[i])) settings.typed.Add(character);
    }
    settings.editing = EDITING_NAME;
}

// An empty name keeps the one there was.
void FinishNaming(bool isKept) {
    settings.editing = EDITING_NONE;
    if (isKept && settings.typed.length > 0) SystemCall(trap_Cvar_Set, "name", settings.typed.chars);
    Menu_PlaySelect();
}

void DrawRow(int row, const char* label, const char* value) {
    const vector4_t& color = row == settings.rows.chosen ? COLOR_ACCENT : COLOR_DIM;
    const float top = Menu_RowTextTop(settings.rows, row);
    Draw_TextFrom(LABEL_LEFT, top, ROW_TEXT_HEIGHT, label, LABEL_COLUMNS, color);
    Draw_TextFrom(VALUE_LEFT, top, ROW_TEXT_HEIGHT, value, VALUE_COLUMNS, color);
}

void Open() {
    settings.rows = {FIRST_ROW, 0, ROW_COUNT};
    video_config_t video;
    SystemCall(trap_GetGlconfig, &video);
    settings.shown = {video.render_width, video.render_height};
    settings.isFullscreen = video.is_fullscreen != 0;
    settings.windowSize = CurrentWindowSize();
    settings.editing = EDITING_NONE;
    FindKeys();
}

void Draw() {
    Menu_DrawChosenRow(settings.rows);
    DrawRow(ROW_WINDOW, "Window size", WindowSizeText().chars);
    DrawRow(ROW_VOLUME, SOUND_VOLUME.label, VolumeText(SOUND_VOLUME).chars);
    DrawRow(ROW_MUSIC, MUSIC_VOLUME.label, VolumeText(MUSIC_VOLUME).chars);
    DrawRow(ROW_NAME, "Name", NameText().chars);
    for (int action = 0; action < ACTION_COUNT; ++action) {
        const bool isAwaited = settings.editing == EDITING_KEY && settings.rows.chosen == ROW_FIRST_ACTION + action;
        const char* keys = settings.keys[action].chars[0] == '\0' ? "-" : settings.keys[action].chars;
        DrawRow(ROW_FIRST_ACTION + action, ACTIONS[action].label, isAwaited ? "Press a key" : keys);
    }
    if (settings.editing == EDITING_KEY)
        Draw_Text(0, NOTE_TOP, NOTE_HEIGHT, "ESC keeps the keys as they are", COLOR_DIM);
    if (settings.editing == EDITING_NAME)
        Draw_Text(0, NOTE_TOP, NOTE_HEIGHT, "ENTER keeps the name - ESC leaves it as it was", COLOR_DIM);
}

// While a name is typed, its keys are all for it.
bool PressWhileNaming(int32_t key) {
    switch (key) {
    case K_ENTER:
    case K_KP_ENTER: FinishNaming(true); break;
    case K_ESCAPE: FinishNaming(false); break;
    case K_BACKSPACE:
        if (settings.typed.length > 0) settings.typed.chars[--settings.typed.length] = '\0';
        break;
    }
    return true;
}

// While a key is awaited, it takes every key.
bool Press(int32_t key) {
    const int row = settings.rows.chosen;
    if (settings.editing == EDITING_NAME) return PressWhileNaming(key);
    if (settings.editing == EDITING_KEY) {
        settings.editing = EDITING_NONE;
        if (key != K_ESCAPE) SystemCall(trap_Key_SetBinding, key, ACTIONS[row - ROW_FIRST_ACTION].command);
        FindKeys();
        Menu_PlaySelect();
        return true;
    }

    const int by = key == K_LEFTARROW ? -1 : key == K_RIGHTARROW ? 1 : 0;
    if (row == ROW_WINDOW && by != 0) {
        ChangeWindowSize(by);
    } else if (row == ROW_VOLUME && by != 0) {
        ChangeVolume(SOUND_VOLUME, by);
    } else if (row == ROW_MUSIC && by != 0) {
        ChangeVolume(MUSIC_VOLUME, by);
    } else if (row >= ROW_FIRST_ACTION && (key == K_BACKSPACE || key == K_DEL)) {
        ClearKeys(ACTIONS[row - ROW_FIRST_ACTION].command);
        FindKeys();
    } else {
        return false;
    }
    return true;
}

void Type(int32_t character) {
    if (settings.editing != EDITING_NAME || !MayBeInName(character) || settings.typed.length >= MAX_NAME_LENGTH) return;
    const char typed[] = {static_cast<char>(character), '\0'};
    settings.typed.Add(typed);
}

void Activate() {
    const int row = settings.rows.chosen;
    Menu_PlaySelect();
    if (row == ROW_WINDOW) ApplyWindowSize();
    if (row == ROW_NAME) StartNaming();
    if (row >= ROW_FIRST_ACTION) settings.editing = EDITING_KEY;
}

}  // namespace

const page_t SETTINGS_PAGE = {
    .heading = "Settings",
    .hint = "ARROWS change - ENTER apply, set a key or type a name - BACKSPACE clear - ESC back",
    .rows = &settings.rows,
    .open = Open,
    .draw = Draw,
    .press = Press,
    .activate = Activate,
    .type = Type};
