// Keyboard and mouse, on SDL.
#include "platform/shared/input.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "abi/keys.h"
#include "base/print.h"
#include "base/text.h"
#include "platform/linux/linux_host.h"
#include "platform/shared/display.h"

namespace {

// One SDL key and the scan code it is reported with. `extended` tells apart keys that share a
// code: Return and the keypad's Enter are both 28.
struct scanCode_t {
    SDL_Scancode name;
    int code;
    bool extended = false;
};

// The PC scan codes of the letters A to Z.
constexpr int LETTER_CODES[] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// SDL numbers the digit keys 1 to 9 and then 0, as these codes run: 1 is 2, 9 is 10 and 0 is 11.
constexpr int CODE_OF_1 = 2;
// Only F1 to F10 run on from here, to 68. F11 and F12 lie outside the run, so OTHER_CODES lists
// them.
constexpr int CODE_OF_F1 = 59;

// A code that no key number and no character table knows.
constexpr int UNKNOWN_CODE = 127;

// The keys whose codes follow no run. A key that is neither here nor in the runs above becomes
// UNKNOWN_CODE.
constexpr scanCode_t OTHER_CODES[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_PAUSE, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_ENTER, 28, true},
    {SDL_SCANCODE_RCTRL, 29, true},
    {SDL_SCANCODE_KP_DIVIDE, 53, true},
    {SDL_SCANCODE_RALT, 56, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69, true},
    {SDL_SCANCODE_HOME, 71, true},
    {SDL_SCANCODE_UP, 72, true},
    {SDL_SCANCODE_PAGEUP, 73, true},
    {SDL_SCANCODE_LEFT, 75, true},
    {SDL_SCANCODE_RIGHT, 77, true},
    {SDL_SCANCODE_END, 79, true},
    {SDL_SCANCODE_DOWN, 80, true},
    {SDL_SCANCODE_PAGEDOWN, 81, true},
    {SDL_SCANCODE_INSERT, 82, true},
    {SDL_SCANCODE_DELETE, 83, true},
    {SDL_SCANCODE_APPLICATION, 93, true},
};

// The key that was pressed last: text arrives in an event of its own, which does not name it.
typedCharacter_t typing{.scanCode = UNKNOWN_CODE};

// Works from the key's place on the keyboard, not from the letter that the layout puts there.
// SDL_SCANCODE_C is two after A, so it gives LETTER_CODES[2], which is 46.
keyStroke_t StrokeOf(const SDL_Keysym& key) {
    const SDL_Scancode name = key.scancode;
    if (name >= SDL_SCANCODE_A && name <= SDL_SCANCODE_Z) return {LETTER_CODES[name - SDL_SCANCODE_A]};
    if (name >= SDL_SCANCODE_1 && name <= SDL_SCANCODE_0) return {CODE_OF_1 + (name - SDL_SCANCODE_1)};
    if (name >= SDL_SCANCODE_F1 && name <= SDL_SCANCODE_F10) return {CODE_OF_F1 + (name - SDL_SCANCODE_F1)};

    const auto* found = std::ranges::find(OTHER_CODES, name, &scanCode_t::name);
    if (found == std::end(OTHER_CODES)) return {UNKNOWN_CODE};
    // Only keys found in the table carry the state of Num Lock, which matters to the keypad: its 7
    // and Home share code 71.
    return {found->code, found->extended, (key.mod & KMOD_NUM) != 0};
}

// SDL sends no text for these; 0 for every other key.
int ControlCharacter(const SDL_Keysym& key) {
    // Ctrl with a letter gives that letter's place in the alphabet: Ctrl+C is 'c' - 'a' + 1 = 3.
    if ((key.mod & KMOD_CTRL) && Char_IsLower(key.sym)) return key.sym - 'a' + 1;
    if (key.sym == SDLK_KP_ENTER) return '\r';
    return key.sym == SDLK_BACKSPACE || key.sym == SDLK_TAB || key.sym == SDLK_RETURN ? key.sym : 0;
}

// Sends the character together with the scan code and modifiers of the last key press, so OnKey
// must have filled `typing` before.
void Type(int character) {
    typing.character = character;
    Input_QueueCharacter(0, typing);
}

void OnKey(const SDL_KeyboardEvent& event) {
    const SDL_Keysym& key = event.keysym;
    const bool down = event.state == SDL_PRESSED;
    // Alt+Enter is used up here: its press reaches the engine neither as a key nor as a character.
    // Repeats are swallowed without toggling, or holding the keys would flip the window back and
    // forth.
    if (down && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT)) {
        if (!event.repeat) GLW_ToggleFullscreen();
        return;
    }

    // These two keys are queued by key number when the engine takes them, and their stroke is
    // still queued below like that of any other key.
    const bool isWindowsKey = key.scancode == SDL_SCANCODE_LGUI || key.scancode == SDL_SCANCODE_RGUI;
    if (isWindowsKey && Input_TakesWindowsKey()) Input_QueueKey(0, K_WINDOWS, down);
    if (key.scancode == SDL_SCANCODE_PRINTSCREEN && Input_TakesPrintScreen()) Input_QueueKey(0, K_PRINT, down);

    const keyStroke_t stroke = StrokeOf(key);
    Input_QueueStroke(0, stroke, down);
    if (!down) return;

    // Kept even when the key makes no control character, because the text it types comes later in
    // SDL_TEXTINPUT. The stroke is queued before the character, so the engine sees the key first.
    typing = {
        .scanCode = stroke.scanCode, .shift = (key.mod & KMOD_SHIFT) != 0, .capsLock = (key.mod & KMOD_CAPS) != 0};
    if (const int character = ControlCharacter(key)) Type(character);
}

// The engine's characters are bytes. Each one outside ASCII is known by its first, which in_forceCharset replaces.
void OnText(std::string_view utf8) {
    // In UTF-8 the bytes after a character's first look like 10xxxxxx. Skipping them makes one
    // character of each sequence: C3 A9 types only 0xC3.
    constexpr uint8_t KIND_BITS = 0xc0;
    constexpr uint8_t CONTINUATION = 0x80;
    for (const char byte : utf8) {
        if ((byte & KIND_BITS) != CONTINUATION) Type(static_cast<uint8_t>(byte));
    }
}

int ButtonKey(int button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return K_MOUSE1;
    case SDL_BUTTON_RIGHT: return K_MOUSE2;
    case SDL_BUTTON_MIDDLE: return K_MOUSE3;
    case SDL_BUTTON_X1: return K_MOUSE4;
    case SDL_BUTTON_X2: return K_MOUSE5;
    default: return 0;
    }
}

// Motion and buttons count only while the mouse is grabbed; otherwise they belong to the desktop.
// The wheel also works while the console frees the mouse.
void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    // Closing the window goes through the command buffer like a typed command, so nothing is torn
    // down in the middle of handling events.
    case SDL_QUIT: return Cbuf_AddText("quit\n");
    case SDL_WINDOWEVENT: return GLW_HandleWindowEvent(event.window);
    case SDL_KEYDOWN:
    case SDL_KEYUP: return OnKey(event.key);
    case SDL_TEXTINPUT: return OnText(event.text.text);
    case SDL_MOUSEMOTION:
        if (Mouse_IsGrabbed()) Input_AddMotion(0, event.motion.xrel, event.motion.yrel);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (Mouse_IsGrabbed()) Input_QueueKey(0, ButtonKey(event.button.button), event.button.state == SDL_PRESSED);
        return;
    case SDL_MOUSEWHEEL:
        if (Mouse_IsGrabbed() || Input_ConsoleFreesMouse()) Input_QueueWindowWheel(0, event.wheel.y);
        return;
    default: return;
    }
}

}  // namespace

// Empties SDL's queue, including events that arrive while earlier ones are handled.
void Sys_PumpGameMessages() {
    for (SDL_Event event; SDL_PollEvent(&event);) HandleEvent(event);
}

// SDL heeds this hint when it is set while relative mode is off, so it has to come before
// Mouse_Activate. With "1" SDL derives the motion by moving the cursor back.
void Mouse_Startup() {
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, sys_input.mouse->intValue == MOUSE_CURSOR ? "1" : "0");
}

// Relative mode hides the cursor and keeps reporting motion at the screen's edge. A failure is
// only printed; the caller is not told.
void Mouse_Activate() {
    if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) Com_Printf("^3Error grabbing the mouse: %s\n", SDL_GetError());
}

void Mouse_Release() {
    SDL_SetRelativeMouseMode(SDL_FALSE);
}

// SDL holds the device, and everything arrives as an event.
void Mouse_Shutdown() {}
// Nothing to poll: HandleEvent has already added the motion when the messages were pumped.
void Mouse_Poll() {}

// An empty value asks for no hot key and passes in silence.
void Sys_SetMinimizeHotKey(const cvar_t& variable) {
    if (variable.text[0] != '\0') Com_Printf("%s:^3 hot keys belong to the window manager here\n", variable.name);
}
