// The frame of the system console window: its layout, status bar and error banner, and what closing it means.
#include <windows.h>

#include <commctrl.h>

#include <utility>

#include "base/text.h"
#include "common/events.h"
#include "common/state.h"
#include "platform/host.h"
#include "platform/shared/console_text.h"
#include "platform/win32/console/console.h"
#include "platform/win32/console/controls.h"
#include "platform/win32/win32_host.h"

namespace {

constexpr const char* CLASS_NAME = "Y3 WinConsole";
constexpr const char* DEFAULT_TITLE = "Nemra tolmar2021 Console";
// CreateFrame hands this style to both AdjustWindowRect and CreateWindowExA. If the two differed,
// the client area would no longer come out at CLIENT_SIZE.
constexpr DWORD WINDOW_STYLE = WS_POPUP | WS_OVERLAPPEDWINDOW;

enum controlId_t { STATUS_ID = 0, COPY_ID = 1, CLEAR_ID = 3, BANNER_ID = 10 };
enum statusPart_t { PART_BUTTONS, PART_TEXT };

constexpr SIZE CLIENT_SIZE = {600, 434};
// The limit is for the whole window with its frame and caption, since ptMinTrackSize counts those
// too.
constexpr POINT SMALLEST_SIZE = {277, 148};
constexpr POINT MARGIN = {1, 2};
constexpr int INPUT_HEIGHT = 16;
constexpr int BUFFER_GAP = 4;
constexpr int BANNER_HEIGHT = 27;
constexpr int DEFAULT_STATUS_HEIGHT = 22;
constexpr int BUTTONS_WIDTH = 120;
constexpr int BUTTON_GAP = 4;

constexpr SIZE TEXT_FONT_SIZE = {8, 12};
constexpr int STATUS_FONT_HEIGHT = 11;
constexpr COLORREF TEXT_COLOR = RGB(255, 255, 255);
constexpr COLORREF BACKGROUND_COLOR = RGB(60, 60, 70);
constexpr COLORREF ALARM_COLOR = RGB(255, 0, 0);

constexpr UINT_PTR BLINK_TIMER = 4;
constexpr UINT BLINK_MILLISECONDS = 1000;

// A null handle means that the part does not exist, and the default values describe a console that
// was never created or is already destroyed. The controls are children of `window` and go with it,
// but the two fonts must be deleted separately.
struct consoleWindow_t {
    HWND window = nullptr;
    HWND buffer = nullptr;
    HWND input = nullptr;
    HWND status = nullptr;
    HWND banner = nullptr;  // only after a fatal error
    WNDPROC statusProcedure = nullptr;
    HFONT textFont = nullptr;
    HFONT statusFont = nullptr;
    // Holds the last level asked for and doubles as the index into SHOW_COMMANDS.
    int level = CONSOLE_HIDDEN;
    bool quitOnClose = false;
    bool bannerLit = false;
} console;

// Controls that do not exist are skipped, so LayOut can name the banner before an error and the
// input line after one.
void Place(HWND control, const screenRect_t& place) {
    if (control) MoveWindow(control, place.x, place.y, place.width, place.height, TRUE);
}

screenRect_t ClientRect(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return Sys_FromRect(rect);
}

// With a client area of 600 by 434 and no status bar, inputTop is 434 - 22 - 2 - 16 = 394, and the
// buffer runs from 2 to 390 at a width of 598. With the banner it runs from 31 to 410, over the
// place of the input line.
void LayOut() {
    // A status bar fits itself to its parent on WM_SIZE and ignores the sizes passed, so its
    // height is read only afterwards.
    if (console.status) SendMessageA(console.status, WM_SIZE, 0, 0);
    const int statusHeight = console.status ? ClientRect(console.status).height + 1 : DEFAULT_STATUS_HEIGHT;
    const screenRect_t client = ClientRect(console.window);
    const int width = client.width - 2 * MARGIN.x;
    const int inputTop = client.height - statusHeight - MARGIN.y - INPUT_HEIGHT;

    // The banner takes room at the top, and the input line is gone from the bottom.
    const int top = console.banner ? BANNER_HEIGHT + 2 * MARGIN.y : MARGIN.y;
    const int bottom = console.banner ? inputTop + INPUT_HEIGHT : inputTop - BUFFER_GAP;
    Place(console.banner, {MARGIN.x, MARGIN.y, width, BANNER_HEIGHT});
    Place(console.buffer, {MARGIN.x, top, width, bottom - top});
    Place(console.input, {MARGIN.x, inputTop, width, INPUT_HEIGHT});
}

// Carries a minimize or restore made by the user over to `viewlog`. A hidden console matches
// neither case, and a dedicated server or a fatal error leaves the variable alone.
void OnActivate(bool minimized) {
    if (console.banner || Cvar_IsOn(com.dedicated) || !com.viewlog) return;
    if (com.viewlog->intValue == CONSOLE_SHOWN && minimized) Cvar_SetInteger("viewlog", CONSOLE_MINIMIZED);
    if (com.viewlog->intValue == CONSOLE_MINIMIZED && !minimized) Cvar_SetInteger("viewlog", CONSOLE_SHOWN);
}

// A dedicated server in good order gets a queued "quit" command whatever `mustQuit` says, so it
// ends when the event is handled and not inside this message. Otherwise the quit message ends the
// pump, or the window is merely hidden and can be shown again.
void Close(bool mustQuit) {
    if (Cvar_IsOn(com.dedicated) && !com.errorEntered && !console.banner) {
        Sys_QueEvent(0, SE_CONSOLE, 0, 0, "quit");
    } else if (mustQuit) {
        PostQuitMessage(0);
    } else {
        Sys_ShowConsole(CONSOLE_HIDDEN, false);
        Cvar_SetInteger("viewlog", CONSOLE_HIDDEN);
    }
}

// The returned brush fills the control's background, while the other two colours serve the text.
// DC_BRUSH is a stock object that takes its colour from the context, so there is no brush to
// create or free.
LRESULT ColorControl(HDC context, HWND control) {
    const COLORREF background = control == console.banner && console.bannerLit ? ALARM_COLOR : BACKGROUND_COLOR;
    SetTextColor(context, TEXT_COLOR);
    SetBkColor(context, background);
    SetDCBrushColor(context, background);
    return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
}

LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: LayOut(); return 0;
    case WM_GETMINMAXINFO: reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = SMALLEST_SIZE; return 0;
    // The message goes on to the default procedure, which gives the frame the focus. WM_SETFOCUS
    // then passes it to the input line.
    case WM_ACTIVATE: OnActivate(HIWORD(wParam) != 0); break;
    case WM_SETFOCUS: ConsoleInput_Focus(); return 0;
    // Not passed on, because the default procedure would destroy the window.
    case WM_CLOSE: Close(console.quitOnClose); return 0;
    case WM_QUERYENDSESSION: Close(true); return TRUE;
    // Read-only and disabled edit controls send this message as well as static ones.
    case WM_CTLCOLORSTATIC: return ColorControl(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SYSCOMMAND:
        if (Sys_OpensWindowMenu(wParam)) return 0;
        Sys_HurryCaptionDrag(wParam);
        break;
    // The timer runs only once a banner exists. Each tick flips the colour and forces a repaint,
    // which asks ColorControl for the new brush.
    case WM_TIMER:
        console.bannerLit = !console.bannerLit;
        InvalidateRect(console.banner, nullptr, TRUE);
        return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A C++ exception must not unwind through the system code that calls a window procedure, so the
// work is done inside the guard.
LRESULT CALLBACK ConsoleProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Sys_GuardCallback([&] { return HandleMessage(window, message, wParam, lParam); });
}

// The two buttons are children of the status bar, so their WM_COMMAND arrives here and not at the
// frame. A click takes the focus away from the input line, hence the call that returns it.
LRESULT CALLBACK StatusProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == COPY_ID) ConsoleBuffer_CopyToClipboard();
    if (message == WM_COMMAND && LOWORD(wParam) == CLEAR_ID) ConsoleBuffer_Clear();
    if (message == WM_COMMAND || message == WM_LBUTTONDOWN) ConsoleInput_Focus();
    return CallWindowProcA(console.statusProcedure, control, message, wParam, lParam);
}

// A positive height measures the character cell and a negative one the characters themselves. A
// width of 0 lets Windows choose one to suit the height.
HFONT MakeFont(const char* face, SIZE size, DWORD pitch) {
    return CreateFontA(size.cy, size.cx, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitch, face);
}

void CreateStatusBar() {
    InitCommonControls();
    console.status = Console_CreateControl(console.window, STATUSCLASSNAMEA, nullptr, 0, STATUS_ID, console.statusFont);
    if (!console.status) return;
    console.statusProcedure = Console_Subclass(console.status, StatusProcedure);

    // These are right edges, not widths; -1 extends the last part to the end of the bar.
    constexpr int PART_ENDS[] = {BUTTONS_WIDTH, -1};
    RECT part{};
    SendMessageA(console.status, SB_SETPARTS, std::size(PART_ENDS), reinterpret_cast<LPARAM>(PART_ENDS));
    SendMessageA(console.status, SB_GETRECT, PART_BUTTONS, reinterpret_cast<LPARAM>(&part));

    screenRect_t place = Sys_FromRect(part);
    // A part 120 wide gives two buttons of (120 - 4) / 2 = 58, the second starting 62 after the
    // first.
    place.width = (place.width - BUTTON_GAP) / 2;
    Place(Console_CreateControl(console.status, "button", "copy", BS_PUSHBUTTON, COPY_ID, console.statusFont), place);
    place.x += place.width + BUTTON_GAP;
    Place(Console_CreateControl(console.status, "button", "clear", BS_PUSHBUTTON, CLEAR_ID, console.statusFont), place);
}

screenRect_t ChooseMonitor(const windowSettings_t& settings) {
    POINT point{};
    GetCursorPos(&point);
    // The configured position counts only when both coordinates are set; otherwise the monitor
    // under the cursor is taken.
    if (settings.x && settings.y) point = {*settings.x, *settings.y};

    MONITORINFO info{.cbSize = sizeof info};
    if (GetMonitorInfoA(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &info)) return Sys_FromRect(info.rcMonitor);
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

HWND CreateFrame(const windowSettings_t& settings) {
    const WNDCLASSA windowClass{.lpfnWndProc = ConsoleProcedure,
                                .hInstance = sys_window.instance,
                                .hIcon = Sys_LoadIcon(),
                                .hCursor = LoadCursor(nullptr, IDC_ARROW),
                                .hbrBackground = GetSysColorBrush(COLOR_BTNFACE),
                                .lpszClassName = CLASS_NAME};
    RegisterClassA(&windowClass);

    // The rectangle grows by the borders and caption, and its corner may become negative. Only its
    // width and height are used, to centre the frame on the chosen monitor.
    RECT rect{0, 0, CLIENT_SIZE.cx, CLIENT_SIZE.cy};
    AdjustWindowRect(&rect, WINDOW_STYLE, FALSE);
    const screenRect_t frame = Sys_FromRect(rect);
    const screenPoint_t centre = ChooseMonitor(settings).Centre();
    const char* title = settings.consoleTitle.empty() ? DEFAULT_TITLE : settings.consoleTitle.c_str();
    return CreateWindowExA(0, CLASS_NAME, title, WINDOW_STYLE, centre.x - frame.width / 2, centre.y - frame.height / 2,
                           frame.width, frame.height, nullptr, nullptr, sys_window.instance, nullptr);
}

}  // namespace

// The control starts with no size and stays unseen until Place gives it one. For a child window
// the menu argument carries the control's id, by which GetDlgItem and WM_COMMAND know it.
HWND Console_CreateControl(HWND parent, const char* className, const char* text, DWORD style, int id, HFONT font) {
    const HWND control = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                                         reinterpret_cast<HMENU>(intptr_t{id}), sys_window.instance, nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

// Returns the previous procedure, which the new one must call for whatever it does not handle
// itself.
WNDPROC Console_Subclass(HWND control, WNDPROC procedure) {
    return reinterpret_cast<WNDPROC>(SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

// The fonts come first because the controls receive them on creation, and LayOut comes after the
// status bar because it needs its height. Without a frame nothing else is made, and the other
// functions here cope with the null handles.
void Sys_CreateConsole(const windowSettings_t& settings) {
    console.window = CreateFrame(settings);
    if (!console.window) return;

    console.textFont = MakeFont("Terminal", TEXT_FONT_SIZE, FIXED_PITCH | FF_MODERN);
    console.statusFont = MakeFont("Tahoma", {0, -STATUS_FONT_HEIGHT}, DEFAULT_PITCH);
    console.buffer = ConsoleBuffer_Create(console.window, console.textFont);
    console.input = ConsoleInput_Create(console.window, console.textFont);
    CreateStatusBar();
    LayOut();
    Sys_SetConsoleStatus("Server is not running");

    console.level = CONSOLE_SHOWN;
    ShowWindow(console.window, SW_SHOWDEFAULT);
    UpdateWindow(console.window);
    SetForegroundWindow(console.window);
    ConsoleInput_Focus();
}

void Sys_DestroyConsole() {
    // The state is emptied before the window goes, so messages sent during destruction find no
    // stale handles. `statusProcedure` stays because StatusProcedure still forwards the status
    // bar's last messages through it. A second call finds no window and returns.
    const consoleWindow_t old = std::exchange(console, {.statusProcedure = console.statusProcedure});
    if (!old.window) return;

    ShowWindow(old.window, SW_HIDE);
    DestroyWindow(old.window);
    DeleteObject(old.textFont);
    DeleteObject(old.statusFont);
}

void Sys_ShowConsole(int level, bool quitOnClose) {
    constexpr int SHOW_COMMANDS[] = {SW_HIDE, SW_SHOWNORMAL, SW_MINIMIZE};
    // Checked before `level` is used as an index. Sys_FatalError calls back with CONSOLE_SHOWN,
    // which passes this test.
    if (level < CONSOLE_HIDDEN || level > CONSOLE_MINIMIZED)
        Sys_FatalError(Str_FormatTemp("Invalid visLevel %d sent to Sys_ShowConsole\n", level));

    // Set even when the level stays the same: after a fatal error a console already on screen must
    // start to quit on closing.
    console.quitOnClose = quitOnClose;
    if (!console.window || std::exchange(console.level, level) == level) return;
    ShowWindow(console.window, SHOW_COMMANDS[level]);
    if (level == CONSOLE_SHOWN) ConsoleBuffer_ScrollToEnd();
}

void Sys_SetConsoleStatus(const char* text) {
    char status[UINT8_MAX + 1] = " ";
    Y_strcat(status, text);
    if (console.status) SendMessageA(console.status, SB_SETTEXTA, PART_TEXT, reinterpret_cast<LPARAM>(status));
}

// Tells whether there is a window to show the error in. A later error only adds its text to the
// buffer, and the first banner stays.
bool Sys_ShowFatalErrorBanner(const char* text) {
    Sys_ConsoleAppendText(text);
    Sys_ConsoleAppendText("\n");
    if (!console.window || console.banner) return console.window != nullptr;

    // The handle is cleared before the control is destroyed, so LayOut no longer tries to place
    // it. The clear button is disabled to keep the error text, while copying still works.
    DestroyWindow(std::exchange(console.input, nullptr));
    EnableWindow(GetDlgItem(console.status, CLEAR_ID), FALSE);
    console.banner = Console_CreateControl(console.window, "static", Console_WithoutColors(text).c_str(),
                                           SS_SUNKEN | SS_NOPREFIX, BANNER_ID, console.textFont);
    LayOut();
    SetTimer(console.window, BLINK_TIMER, BLINK_MILLISECONDS, nullptr);
    Sys_SetConsoleStatus("Fatal error occurred");
    return true;
}
