// The system console's printed text. An edit control is slow, so prints are gathered and written on a timer.
#include <cstdlib>
#include <string>

#include "base/bytes.h"
#include "platform/shared/console_text.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/console/console.h"
#include "platform/win32/console/controls.h"
#include "platform/win32/win32_host.h"

namespace {

constexpr int BUFFER_ID = 100;
constexpr int TEXT_LIMIT = 65536;
constexpr size_t MAX_STAGED_TEXT = 8190;
constexpr UINT_PTR FLUSH_TIMER = 7;
constexpr UINT VISIBLE_FLUSH_MILLISECONDS = 25;
constexpr UINT HIDDEN_FLUSH_MILLISECONDS = 100;
constexpr WPARAM CTRL_C = 3;

// Shared by the functions below. `length` follows the control's text so that Write need not ask
// for it, and `staged` holds converted text that the control does not show yet.
struct {
    HWND control = nullptr;
    WNDPROC editProcedure = nullptr;
    size_t maxLength = 0;
    size_t length = 0;
    consoleConverter_t converter;
    std::string staged;
    bool timerRuns = false;
} buffer;

LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageA(buffer.control, message, wParam, lParam);
}

void ReplaceSelection(const char* text) {
    Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

void DropOlderHalf() {
    constexpr LRESULT FEWEST_LINES_TO_HALVE = 4;
    const LRESULT lines = Send(EM_GETLINECOUNT);
    Send(EM_SETSEL, 0, lines < FEWEST_LINES_TO_HALVE ? -1 : Send(EM_LINEINDEX, lines / 2));
    ReplaceSelection("");
    buffer.length = GetWindowTextLengthA(buffer.control);
}

// The text is terminated.
void Write(std::string_view text) {
    // The older half of the lines may be far less than half of the text.
    for (size_t before = 0; buffer.length + text.size() >= buffer.maxLength && buffer.length != before;) {
        // A pass that removes nothing leaves both lengths equal and ends the loop, so text larger
        // than the control's whole limit cannot keep it running.
        before = buffer.length;
        DropOlderHalf();
    }
    // The caret must be at the end first, since EM_REPLACESEL inserts at the selection, which the
    // user may have put elsewhere.
    ConsoleBuffer_ScrollToEnd();
    ReplaceSelection(text.data());
    buffer.length += text.size();
}

void WriteStaged() {
    if (!buffer.staged.empty()) Write(buffer.staged);
    buffer.staged.clear();
}

void StartTimer() {
    const HWND window = GetParent(buffer.control);
    const bool visible = IsWindowVisible(window) && !IsIconic(window);
    const UINT period = visible ? VISIBLE_FLUSH_MILLISECONDS : HIDDEN_FLUSH_MILLISECONDS;
    buffer.timerRuns = SetTimer(buffer.control, FLUSH_TIMER, period, nullptr) != 0;
}

// The timer outlives the last write by one tick: a print starts it, the first tick writes, and the
// next finds nothing staged and stops it. Visibility is looked at again only when a later print
// restarts it.
void OnTimer() {
    if (!buffer.staged.empty()) return WriteStaged();
    KillTimer(buffer.control, FLUSH_TIMER);
    buffer.timerRuns = false;
}

LRESULT CALLBACK BufferProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CONTEXTMENU) return 0;
    // Prints that arrive after this find no control and are dropped. The message itself still goes
    // on to the edit control.
    if (message == WM_NCDESTROY) buffer.control = nullptr;
    if (message == WM_TIMER && wParam == FLUSH_TIMER) {
        OnTimer();
        return 0;
    }
    // Ctrl+C reaches the control as character 3 and must pass for copying to work. Other typing
    // goes to the input line, which also takes the focus.
    if (message == WM_CHAR && wParam != CTRL_C) {
        if (const HWND input = ConsoleInput_Focus()) SendMessageA(input, message, wParam, lParam);
        return 0;
    }
    return CallWindowProcA(buffer.editProcedure, control, message, wParam, lParam);
}

}  // namespace

HWND ConsoleBuffer_Create(HWND parent, HFONT font) {
    constexpr DWORD STYLE = WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | ES_NOHIDESEL;
    buffer.control = Console_CreateControl(parent, "edit", nullptr, STYLE, BUFFER_ID, font);
    buffer.editProcedure = Console_Subclass(buffer.control, BufferProcedure);
    buffer.timerRuns = false;
    Send(EM_SETLIMITTEXT, TEXT_LIMIT);
    buffer.maxLength = Send(EM_GETLIMITTEXT);
    ConsoleBuffer_Clear();
    return buffer.control;
}

void Sys_ConsoleAppendText(const char* text) {
    if (!buffer.control) return;

    const std::string_view converted = Console_Convert(buffer.converter, text);
    // What is staged goes out first to keep the order of prints. With 8000 characters staged, 300
    // more would pass 8190, so the 8000 are written and the 300 staged.
    if (buffer.staged.size() + converted.size() > MAX_STAGED_TEXT) WriteStaged();
    if (converted.size() > MAX_STAGED_TEXT) {
        Write(converted);
    } else {
        buffer.staged += converted;
    }
    if (!buffer.timerRuns) StartTimer();
}

void ConsoleBuffer_Clear() {
    SetWindowTextA(buffer.control, "");
    buffer.length = 0;
    buffer.staged.clear();
    buffer.converter.breakPending = false;
}

void ConsoleBuffer_Scroll(int steps) {
    const bool byPages = Sys_IsKeyHeld(VK_CONTROL);
    const int up = byPages ? SB_PAGEUP : SB_LINEUP;
    const int down = byPages ? SB_PAGEDOWN : SB_LINEDOWN;
    for (int i = 0; i < std::abs(steps); ++i) Send(EM_SCROLL, steps < 0 ? up : down);
}

void ConsoleBuffer_ScrollToEnd() {
    DWORD start = 0;
    Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start));
    if (start != buffer.length) Send(EM_SETSEL, buffer.length, static_cast<LPARAM>(buffer.length));
    Send(EM_SCROLLCARET);
}

void ConsoleBuffer_CopyToClipboard() {
    // Brings in prints that still wait for the timer, so that the copy is complete.
    WriteStaged();
    // The extra character takes the terminator that GetWindowTextA writes and CF_TEXT requires.
    std::string text(GetWindowTextLengthA(buffer.control) + 1, '\0');
    GetWindowTextA(buffer.control, text.data(), static_cast<int>(text.size()));
    Sys_SetClipboardData(GetParent(buffer.control), CF_TEXT, Bytes_OfText(text));
}
