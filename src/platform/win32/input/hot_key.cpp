/*
 * Turns a configured text into a system-wide hot key and keeps it registered for the game window.
 * The text is split into tokens, each token is looked up by name or number, and the result is one
 * main key with modifiers and any modifier keys bound to one side. The parsed key outlives its
 * registration, so it can be registered again for another window. The left and right sides are
 * tested separately while the keys are down.
 */
#include "platform/win32/input/hot_key.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "base/print.h"
#include "base/text.h"
#include "platform/shared/input.h"
#include "platform/win32/win32_host.h"

namespace {

constexpr size_t MAX_TOKENS = 4;
constexpr const char* ATOM_NAME = "Y3MinimizeHotkey";

// A `modifier` of 0 marks an ordinary key, of which a hot key has exactly one. `sided` marks names
// that insist on the left or right key.
struct namedKey_t {
    const char* names;  // each between blanks
    int virtualKey;
    unsigned modifier = 0;
    bool sided = false;
};

// "DELELE" is a spelling that stored configurations may have.
constexpr namedKey_t NAMED_KEYS[] = {
    {" CTL CTRL CONTROL ", VK_CONTROL, MOD_CONTROL},
    {" LCTL LCTRL LCONTROL ", VK_LCONTROL, MOD_CONTROL, true},
    {" RCTL RCTRL RCONTROL ", VK_RCONTROL, MOD_CONTROL, true},
    {" ALT ", VK_MENU, MOD_ALT},
    {" LALT ", VK_LMENU, MOD_ALT, true},
    {" RALT ", VK_RMENU, MOD_ALT, true},
    {" SHIFT ", VK_SHIFT, MOD_SHIFT},
    {" LSHIFT ", VK_LSHIFT, MOD_SHIFT, true},
    {" RSHIFT ", VK_RSHIFT, MOD_SHIFT, true},
    {" WIN ", VK_LWIN, MOD_WIN},
    {" LWIN ", VK_LWIN, MOD_WIN, true},
    {" RWIN ", VK_RWIN, MOD_WIN, true},
    {" BS BACK BACKSPACE ", VK_BACK},
    {" ESC ESCAPE ", VK_ESCAPE},
    {" TAB ", VK_TAB},
    {" SPACE ", VK_SPACE},
    {" ENTER RETURN ", VK_RETURN},
    {" UP ", VK_UP},
    {" DOWN ", VK_DOWN},
    {" LEFT ", VK_LEFT},
    {" RIGHT ", VK_RIGHT},
    {" HOME ", VK_HOME},
    {" END ", VK_END},
    {" INS INSERT ", VK_INSERT},
    {" DEL DELETE DELELE ", VK_DELETE},
    {" PGUP PAGEUP PAGE_UP ", VK_PRIOR},
    {" PGDN PAGEDOWN PAGE_DOWN ", VK_NEXT},
    {" ADD PLUS ", VK_ADD},
    {" SUB SUBTRACT MINUS ", VK_SUBTRACT},
    {" DIV DIVIDE ", VK_DIVIDE},
    {" MUL MULTIPLY ", VK_MULTIPLY},
    {" NUM NUMLOCK NUM_LOCK ", VK_NUMLOCK},
    {" DOT CLEAR ", VK_CLEAR},
    {" CAPS CAPITAL CAPSLOCK CAPS_LOCK ", VK_CAPITAL},
    {" MENU ", VK_APPS},
    {" PAUSE ", VK_PAUSE},
    {" PRINT SYSRQ ", VK_PRINT},
    {" SCROLL ", VK_SCROLL},
    {" - _ ", VK_OEM_MINUS},
    {" = ", VK_OEM_PLUS},
    {" \\ | ", VK_OEM_5},
    {" [ { ", VK_OEM_4},
    {" ] } ", VK_OEM_6},
    {" ; : ", VK_OEM_1},
    {" ' \" ", VK_OEM_7},
    {" , < ", VK_OEM_COMMA},
    {" . > ", VK_OEM_PERIOD},
    {" ? / ", VK_OEM_2},
    {" ` ~ ", VK_OEM_3},
};

// The position is the digit: ')' is at 0 and '@' at 2, as on a US keyboard.
constexpr std::string_view SHIFTED_DIGITS = ")!@#$%^&*(";

struct {
    std::optional<hotKey_t> key;
    ATOM id = 0;  // while it is registered
} hotKey;

// "Ctrl+Alt + M" gives three tokens. A plus sign is always a separator, so that key must be named
// by a word, and words after the fourth are dropped.
std::vector<std::string> SplitTokens(std::string text) {
    std::ranges::replace(text, '+', ' ');
    std::istringstream words{text};
    std::vector<std::string> tokens;
    for (std::string word; tokens.size() < MAX_TOKENS && words >> word;) tokens.push_back(word);
    return tokens;
}

// The keys whose names end in a number, and those of one character; 0 for any other.
int NumberedKey(const std::string& token) {
    // Tokens are never empty, so front() is valid. The key codes of letters and digits equal their
    // upper-case characters.
    const char first = Char_ToUpper(token.front());
    if (token.size() == 1 && (Char_IsAlpha(first) || Char_IsDigit(first))) return first;
    if (const size_t digit = SHIFTED_DIGITS.find(first); token.size() == 1 && digit != std::string_view::npos)
        return '0' + static_cast<int>(digit);

    for (int key = VK_F1; key <= VK_F19; ++key) {
        if (Str_EqualNoCase(token, Str_FormatTemp("F%d", key - VK_F1 + 1))) return key;
    }
    for (int key = VK_NUMPAD0; key <= VK_NUMPAD9; ++key) {
        if (Str_EqualNoCase(token, Str_FormatTemp("KP_%d", key - VK_NUMPAD0))) return key;
    }
    return 0;
}

namedKey_t FindKey(const std::string& token) {
    for (const namedKey_t& key : NAMED_KEYS) {
        // The blanks on both sides allow whole names only: "CTR" does not match " CTL CTRL CONTROL
        // ".
        if (Str_CaseFind(key.names, ' ' + token + ' ')) return key;
    }
    return {nullptr, NumberedKey(token)};
}

// These would shadow the console key, the debugger's break, Enter and Alt+Enter.
bool IsReserved(const hotKey_t& key) {
    return (key.virtualKey == VK_OEM_3 && key.modifiers == 0) ||
           (key.virtualKey == VK_PAUSE && key.modifiers == MOD_CONTROL) ||
           (key.virtualKey == VK_RETURN && (key.modifiers & ~MOD_ALT) == 0);
}

}  // namespace

// "RCTRL+F12" gives MOD_CONTROL with VK_RCONTROL as a side key, then VK_F12 as the main key. An
// unknown token, a second main key or a repeated key code rejects the whole text.
std::optional<hotKey_t> Sys_ParseMinimizeHotKey(const char* variableName, const char* text) {
    hotKey_t parsed;
    std::vector<int> seen;
    for (const std::string& token : SplitTokens(text)) {
        const namedKey_t key = FindKey(token);
        const bool secondKey = key.modifier == 0 && parsed.virtualKey != 0;
        // Repeats are found by key code, so "WIN LWIN" fails, as both are VK_LWIN, but "CTRL
        // LCTRL" passes.
        if (key.virtualKey == 0 || secondKey || std::ranges::count(seen, key.virtualKey) != 0) {
            Com_Printf("%s:^3 invalid token %s\n", variableName, token.c_str());
            return std::nullopt;
        }

        seen.push_back(key.virtualKey);
        parsed.modifiers |= key.modifier;
        if (key.modifier == 0) parsed.virtualKey = key.virtualKey;
        if (key.sided) parsed.sideKeys.push_back(key.virtualKey);
    }

    // An empty text means no hot key and prints no message.
    if (seen.empty()) return std::nullopt;
    if (parsed.virtualKey != 0 && !IsReserved(parsed)) return parsed;
    Com_Printf("%s:^3 invalid hotkey %s\n", variableName, text);
    return std::nullopt;
}

void Sys_SetMinimizeHotKey(const cvar_t& variable) {
    // The old key goes first, because registering does nothing while an id is held.
    Sys_UnregisterMinimizeHotKey();
    hotKey.key = Sys_ParseMinimizeHotKey(variable.name, variable.text);
    Sys_RegisterMinimizeHotKey();
}

void Sys_RegisterMinimizeHotKey() {
    // Does nothing without a key or window, or when already registered, so repeated calls do no
    // harm.
    if (!hotKey.key || hotKey.id != 0 || !sys_window.window) return;

    const ATOM id = GlobalAddAtomA(ATOM_NAME);
    // This fails when another program holds the combination. The atom is then given back, and
    // `key` stays for a later attempt.
    if (RegisterHotKey(sys_window.window, id, hotKey.key->modifiers, hotKey.key->virtualKey)) {
        hotKey.id = id;
    } else {
        GlobalDeleteAtom(id);
    }
}

void Sys_UnregisterMinimizeHotKey() {
    if (hotKey.id == 0) return;
    // Needs the same window that registered the key, so it must run before that window is
    // replaced.
    UnregisterHotKey(sys_window.window, hotKey.id);
    GlobalDeleteAtom(hotKey.id);
    hotKey.id = 0;
}

bool Sys_HotKeySidesHeld() {
    // RegisterHotKey cannot tell left from right, so the sides are checked here. GetAsyncKeyState
    // is negative while a key is down. A hot key without side keys passes, and no hot key gives
    // false.
    return hotKey.key && std::ranges::all_of(hotKey.key->sideKeys, [](int key) { return GetAsyncKeyState(key) < 0; });
}
