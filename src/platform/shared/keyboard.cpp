/*
 * Translates keyboard input on two separate paths that keep no state. A stroke is looked up by
 * scan code in a table built at compile time, and the result is then adjusted for keys that share
 * a code. A character is kept as typed or replaced by what a US keyboard has in the same place, as
 * in_forceCharset asks. On both paths 0 means that there is nothing to queue.
 */
#include "platform/shared/keyboard.h"

#include <array>
#include <string_view>
#include <utility>

#include "abi/keys.h"
#include "base/text.h"

namespace {

using namespace std::string_view_literals;

constexpr int SCAN_CONSOLE = 41;
constexpr int SCAN_SPACE = 57;
constexpr int SCAN_F1 = 59;
constexpr int SCAN_KEYPAD_DELETE = 83;
constexpr int SCAN_CODE_COUNT = 128;

// What a US keyboard types, by scan code.
constexpr auto PLAIN_CHARACTERS = "\0\0"
                                  "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'\0\0\\zxcvbnm,./\0*\0 "sv;
constexpr auto SHIFTED_CHARACTERS = "\0\0!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"\0\0|ZXCVBNM<>?\0*\0 "sv;
// Sys_TranslateCharacter indexes both tables with codes up to 57, so each must have exactly 58
// entries.
static_assert(PLAIN_CHARACTERS.size() == SCAN_SPACE + 1 && SHIFTED_CHARACTERS.size() == SCAN_SPACE + 1);

// Ctrl with A, C, E, H, L, N, P and V: the console's editing keys.
constexpr auto EDITING_CHARACTERS = "\x01\x03\x05\x08\x0c\x0e\x10\x16"sv;

// The keys whose number is not the character that they type.
constexpr std::pair<int, keyNumber_t> NAMED_KEYS[] = {
    {1, K_ESCAPE},      {14, K_BACKSPACE}, {29, K_CTRL},      {SCAN_CONSOLE, K_CONSOLE},
    {42, K_SHIFT},      {54, K_SHIFT},     {56, K_ALT},       {58, K_CAPSLOCK},
    {69, K_PAUSE},      {70, K_SCROLLOCK}, {71, K_HOME},      {72, K_UPARROW},
    {73, K_PGUP},       {74, K_KP_MINUS},  {75, K_LEFTARROW}, {76, K_KP_5},
    {77, K_RIGHTARROW}, {78, K_KP_PLUS},   {79, K_END},       {80, K_DOWNARROW},
    {81, K_PGDN},       {82, K_INS},       {83, K_DEL},       {87, K_F11},
    {88, K_F12},        {93, K_MENU},
};

// Later steps overwrite earlier ones, so their order counts: code 14 first gets the character '\b'
// and then K_BACKSPACE. Codes that no step fills stay 0, the number for no key.
constexpr auto SCAN_CODE_KEYS = [] {
    std::array<int, SCAN_CODE_COUNT> keys{};
    for (size_t code = 0; code < PLAIN_CHARACTERS.size(); ++code) keys[code] = PLAIN_CHARACTERS[code];
    // Relies on K_F1 to K_F10 being consecutive; they land on codes 59 to 68.
    for (int key = K_F1; key <= K_F10; ++key) keys[SCAN_F1 + key - K_F1] = key;
    for (const auto& [code, key] : NAMED_KEYS) keys[code] = key;
    return keys;
}();

// Code 69, for one, is Pause when plain and Num Lock when extended. The arrows pass unchanged, as
// the extended ones are the separate arrow keys.
int ExtendedKey(int key) {
    switch (key) {
    case K_PAUSE: return K_KP_NUMLOCK;
    case K_ENTER: return K_KP_ENTER;
    case '/': return K_KP_SLASH;
    default: return key;
    }
}

// Under Num Lock with a catcher active, 8 and 2 give 0. Input_QueueKey drops that, so typing a
// digit does not also act as an arrow.
int KeypadKey(int key, bool isDigit) {
    switch (key) {
    case K_UPARROW: return isDigit ? 0 : K_KP_UPARROW;
    case K_DOWNARROW: return isDigit ? 0 : K_KP_DOWNARROW;
    case K_LEFTARROW: return K_KP_LEFTARROW;
    case K_RIGHTARROW: return K_KP_RIGHTARROW;
    case K_INS: return K_KP_INS;
    case K_DEL: return K_KP_DEL;
    case K_PGDN: return K_KP_PGDN;
    case K_PGUP: return K_KP_PGUP;
    case K_HOME: return K_KP_HOME;
    case K_END: return K_KP_END;
    default: return key;
    }
}

bool KeepsLayout(typedCharacter_t typed, int forcedCharset) {
    // Must come first: codes above 57 have no entry in the character tables, so such keys keep
    // their character under every setting.
    if (forcedCharset == CHARSET_KEEP || typed.scanCode > SCAN_SPACE) return true;
    // With CHARSET_REPLACE_FOREIGN, an é (233) from code 3 is refused here and becomes '2', while
    // a plain letter passes the next test and is kept.
    if (typed.character > INT8_MAX) return false;
    if (typed.character >= ' ') return forcedCharset == CHARSET_REPLACE_FOREIGN;
    // Other control characters are replaced too, which does no harm to Enter: code 28 has '\r' in
    // both tables.
    return EDITING_CHARACTERS.find(static_cast<char>(typed.character)) != std::string_view::npos;
}

}  // namespace

int Sys_ScanCodeToKey(keyStroke_t stroke, bool catcherActive) {
    if (stroke.scanCode >= SCAN_CODE_COUNT) return 0;
    const int key = SCAN_CODE_KEYS[stroke.scanCode];
    return stroke.extended ? ExtendedKey(key) : KeypadKey(key, stroke.typesDigit && catcherActive);
}

int Sys_TranslateCharacter(typedCharacter_t typed, int forcedCharset) {
    // This and the keypad's point are settled before the setting is looked at, so they hold for
    // CHARSET_KEEP as well.
    if (typed.character == '`' || typed.scanCode == SCAN_CONSOLE) return 0;
    if (typed.scanCode == SCAN_KEYPAD_DELETE) return '.';
    if (KeepsLayout(typed, forcedCharset)) return typed.character;

    // Caps Lock counts for letters alone, and Shift reverses it: with both on, the A key gives 'a'
    // but the 1 key gives '!'.
    const bool capitalized = typed.capsLock && Char_IsLower(PLAIN_CHARACTERS[typed.scanCode]);
    return (typed.shift != capitalized ? SHIFTED_CHARACTERS : PLAIN_CHARACTERS)[typed.scanCode];
}
