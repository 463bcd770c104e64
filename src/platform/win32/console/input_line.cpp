// The system console's input line, with the history and the completion of the game's own console.
#include <algorithm>
#include <string>
#include <utility>

#include "base/print.h"
#include "base/text.h"
#include "common/edit_field.h"
#include "platform/win32/console/console.h"
#include "platform/win32/console/controls.h"
#include "platform/win32/win32_host.h"

namespace {

constexpr int INPUT_ID = 101;
constexpr WPARAM CTRL_L = 12;

// `pending` gathers entered lines until Console_TakeInput moves them into `taken`, which keeps the
// returned pointer valid until the next lines are taken.
struct {
    HWND control = nullptr;
    WNDPROC editProcedure = nullptr;
    editField_t field;
    std::string pending;
    std::string taken;
} input;

void ReadField() {
    GetWindowTextA(input.control, input.field.buffer, sizeof input.field.buffer);
    // The low word is where the selection starts. The cap below keeps the cursor within the text
    // as it was copied into the field.
    const int caret = LOWORD(SendMessageA(input.control, EM_GETSEL, 0, 0));
    input.field.cursor = std::min(caret, static_cast<int>(Str_FromField(input.field.buffer).size()));
}

void ShowField() {
    SetWindowTextA(input.control, input.field.buffer);
    SendMessageA(input.control, EM_SETSEL, input.field.cursor, input.field.cursor);
}

void EnterLine() {
    ReadField();
    Com_AddToHistory(input.field);
    // Copied because the field is cleared before the line is queued and printed.
    const std::string line = input.field.buffer;
    Field_Clear(input.field);
    ShowField();

    // Keeps the pending text and its terminator within MAX_EDIT_LINE. The 2 bytes of sizeof stand
    // for newline and terminator: with 10 bytes left, at most 8 characters and the newline go in,
    // and one byte stays free. The test also keeps that subtraction from going below zero. A line
    // that finds no room is not queued, but is still printed.
    if (input.pending.size() + 1 < MAX_EDIT_LINE) {
        const std::string_view command = Str_SkipChars(line.c_str(), "/\\");
        input.pending += command.substr(0, MAX_EDIT_LINE - input.pending.size() - sizeof "\n");
        input.pending += '\n';
    }
    Com_Printf("]%s\n", line.c_str());
}

void CompleteLine() {
    ReadField();
    Field_AutoComplete(input.field);
    ShowField();
}

// These tell whether they took the key or character from the control.
bool OnKey(WPARAM key) {
    if (key == VK_PRIOR || key == VK_NEXT) {
        ConsoleBuffer_Scroll(key == VK_PRIOR ? -1 : 1);
        return true;
    }
    if (key != VK_UP && key != VK_DOWN) return false;

    ReadField();
    key == VK_UP ? Com_HistoryPrev(input.field) : Com_HistoryNext(input.field);
    ShowField();
    return true;
}

bool OnCharacter(WPARAM character) {
    switch (character) {
    case '\r': EnterLine(); return true;
    case '\t': CompleteLine(); return true;
    case CTRL_L: ConsoleBuffer_Clear(); return true;
    default: return character > UINT8_MAX;
    }
}

bool HandleMessage(UINT message, WPARAM wParam) {
    switch (message) {
    case WM_KEYDOWN: return OnKey(wParam);
    case WM_CHAR: return OnCharacter(wParam);
    // A turn away from the user is positive and scrolls up: two notches, 240, give -2.
    case WM_MOUSEWHEEL: ConsoleBuffer_Scroll(-GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA); return true;
    case WM_CONTEXTMENU: return true;
    // False lets the control's own procedure see the message too, while later calls to
    // ConsoleInput_Focus find no control.
    case WM_NCDESTROY: input.control = nullptr; return false;
    default: return false;
    }
}

LRESULT CALLBACK InputProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    // What the handler took ends here with 0, so Enter and Tab do not reach the edit control.
    if (Sys_GuardCallback([&] { return HandleMessage(message, wParam); })) return 0;
    return CallWindowProcA(input.editProcedure, control, message, wParam, lParam);
}

}  // namespace

HWND ConsoleInput_Create(HWND parent, HFONT font) {
    input.control = Console_CreateControl(parent, "edit", nullptr, WS_BORDER | ES_AUTOHSCROLL, INPUT_ID, font);
    input.editProcedure = Console_Subclass(input.control, InputProcedure);
    SendMessageA(input.control, EM_SETLIMITTEXT, MAX_EDIT_LINE, 0);
    input.field = {};
    return input.control;
}

HWND ConsoleInput_Focus() {
    if (input.control) SetFocus(input.control);
    return input.control;
}

const char* Console_TakeInput() {
    if (input.pending.empty()) return nullptr;
    input.taken = std::exchange(input.pending, {});
    return input.taken.c_str();
}
