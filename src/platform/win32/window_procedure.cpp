/*
 * Handles the game window's messages. GLW_WindowProcedure answers two of them itself and passes
 * the others through HandleMessage and then HandleInput, where true ends the matter and false lets
 * DefWindowProcA have the message too. Activation drives the screen: gaining it leads to
 * TakeScreen, losing it to YieldScreen, which may minimize a full-screen game. The handlers share
 * the handle in sys_window, the focus and minimized flags in `com`, and the display state, so the
 * order in which these are set matters.
 */
#include "platform/win32/window_procedure.h"

#include "common/state.h"
#include "platform/shared/display.h"
#include "platform/shared/input.h"
#include "platform/win32/input/hot_key.h"
#include "platform/win32/input/mouse.h"
#include "platform/win32/input/system_hooks.h"
#include "platform/win32/monitor.h"
#include "platform/win32/sound/back_ends.h"
#include "platform/win32/win32_host.h"

namespace {

constexpr UINT_PTR MINIMIZE_TIMER = 11;
constexpr UINT_PTR TOPMOST_TIMER = 12;
constexpr UINT MINIMIZE_DELAY = 50;
constexpr UINT TOPMOST_DELAY = 20;

// keyboardFocus follows WM_SETFOCUS and WM_KILLFOCUS, apart from the activation kept in
// com.windowFocused. minimizing guards Sys_MinimizeWindow against being entered again.
struct {
    bool keyboardFocus = false;
    bool minimizing = false;
} state;

void SetOrder(HWND after) {
    SetWindowPos(sys_window.window, after, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void OnCreate(HWND window) {
    // Stored here because the other handlers use it, and messages arrive before CreateWindowExA
    // returns.
    sys_window.window = window;
    com.windowMinimized = false;
    // Drops what an earlier window left behind.
    state = {};
    Sys_InstallKeyboardHook();
    Sys_InstallSwitcherHook();
}

// Timers end with their window.
void OnDestroy() {
    Sys_UnregisterMinimizeHotKey();
    Sys_RemoveSwitcherHook();
    sys_window.window = nullptr;
    com.windowFocused = false;
}

void OnMoveOrSize(bool moved) {
    RECT rect{};
    // Only a window in use may set the position to remember. A minimized one is parked far off the
    // screen, and its coordinates would be useless later.
    if (!com.windowFocused || com.windowMinimized || !state.keyboardFocus) return;
    if (IsIconic(sys_window.window) || !GetWindowRect(sys_window.window, &rect)) return;

    GLW_TrackMonitor(Sys_FromRect(rect));
    Mouse_UpdateCentre(true);
    if (moved) GLW_RememberPosition({rect.left, rect.top});
}

// Windows sends this before the move and uses what is written back, so changing x and y here is
// what snaps the window.
void OnPositionChanging(WINDOWPOS& position) {
    if (IsIconic(sys_window.window)) {
        // Marks the window as minimized before WM_ACTIVATE reports it.
        com.windowMinimized = true;
    } else if (sys_display.borderless && !(position.flags & SWP_NOMOVE)) {
        RECT current{};
        GetWindowRect(sys_window.window, &current);
        // The size comes from the present window, as the message may carry a move without a size.
        const screenRect_t moved{position.x, position.y, current.right - current.left, current.bottom - current.top};
        const screenPoint_t snapped = Screen_SnapToEdges(moved, GLW_NearestWorkArea(moved));
        position.x = snapped.x;
        position.y = snapped.y;
    }
}

void TakeScreen() {
    Sys_InstallKeyboardHook();
    if (sys_display.fullscreen) {
        // YieldScreen may have restored the desktop's mode while leaving the full-screen flag set.
        GLW_ReapplyDisplayMode();
        SetTimer(sys_window.window, TOPMOST_TIMER, TOPMOST_DELAY, nullptr);
    }
    sys_hooks.rebuildColorTables();
}

// What is given back depends on the case. A window returns only the gamma ramp. Full screen with
// several monitors keeps everything unless minimized. Full screen on a single monitor is minimized
// and returns the desktop's mode as well, if mayMinimize allows it.
void YieldScreen() {
    Mouse_OnFocusChange(false);
    Sys_RemoveKeyboardHook();
    SetOrder(HWND_NOTOPMOST);

    // With a second monitor to work on, the game may keep its own.
    const bool singleMonitor = sys_display.monitorCount <= 1;
    if (sys_display.fullscreen && !singleMonitor && !com.windowMinimized) return;

    GLW_RestoreGammaRamp();
    if (!sys_display.fullscreen || !singleMonitor || !sys_hooks.mayMinimize()) return;
    if (!com.windowMinimized && IsWindowVisible(sys_window.window)) Sys_MinimizeWindow();
    GLW_RestoreDesktopMode();
}

void OnActivate(bool active, bool minimized) {
    com.windowMinimized = minimized;
    // Activated while still minimized, the window has no screen to take, so focus stays as it was.
    if (active && minimized) return;

    com.windowFocused = active;
    // A key let go while another window has the focus sends its release there, and would otherwise
    // stay down here.
    sys_hooks.releaseKeys();
    Sys_RegisterMinimizeHotKey();
    // YieldScreen relies on both flags being set by now: with windowFocused false,
    // Sys_MinimizeWindow does not hand the foreground on again.
    active ? TakeScreen() : YieldScreen();
    SNDDMA_OnActivate();
}

void OnTimer(UINT_PTR timer) {
    // Windows timers repeat until killed; this makes both fire once.
    KillTimer(sys_window.window, timer);
    if (timer == MINIMIZE_TIMER) ShowWindow(sys_window.window, SW_MINIMIZE);
    // Checked again, because the focus may have gone during the delay.
    if (timer == TOPMOST_TIMER && com.windowFocused && sys_display.fullscreen) SetOrder(HWND_TOPMOST);
}

void OnHotKey() {
    if (!Sys_HotKeySidesHeld()) return;
    if (com.windowFocused) return Sys_MinimizeCommand();

    SetForegroundWindow(sys_window.window);
    SetFocus(sys_window.window);
    ShowWindow(sys_window.window, SW_RESTORE);
}

// True keeps the command from DefWindowProcA, which would carry it out. This is how the screen
// saver and monitor power-down are held off.
bool IgnoresSystemCommand(WPARAM command) {
    if (command == SC_MINIMIZE) return !sys_hooks.mayMinimize();
    return command == SC_SCREENSAVE || command == SC_MONITORPOWER || Sys_OpensWindowMenu(command);
}

// The scan code is in bits 16 to 23: 0x011C0001 has the high word 0x011C and so gives 0x1C. The
// 0x0100 above it is KF_EXTENDED, which tells the keypad's Enter from the main one.
int ScanCode(LPARAM lParam) {
    return LOBYTE(HIWORD(lParam));
}

void QueueKey(WPARAM virtualKey, LPARAM lParam, bool down) {
    const keyStroke_t stroke{.scanCode = ScanCode(lParam),
                             .extended = (HIWORD(lParam) & KF_EXTENDED) != 0,
                             .typesDigit = virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9};
    Input_QueueStroke(sys_window.messageTime, stroke, down);
}

// True when the key was Enter with Alt. AltGr makes no system key of it.
bool OnKeyDown(UINT message, WPARAM virtualKey, LPARAM lParam) {
    const bool toggles = virtualKey == VK_RETURN && (message == WM_SYSKEYDOWN || Sys_IsKeyHeld(VK_RMENU));
    if (!toggles) {
        QueueKey(virtualKey, lParam, true);
    } else if (!(HIWORD(lParam) & KF_REPEAT)) {
        GLW_ToggleFullscreen();
    }
    return toggles;
}

void OnCharacter(WPARAM character, LPARAM lParam) {
    // The low bit is the lock's on or off state, not whether the key is down.
    const bool capsLockOn = GetKeyState(VK_CAPITAL) & 1;
    Input_QueueCharacter(sys_window.messageTime,
                         {static_cast<int>(character), ScanCode(lParam), Sys_IsKeyHeld(VK_SHIFT), capsLockOn});
}

// These two tell whether the message is dealt with, or needs the default handling too.
bool HandleInput(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return OnKeyDown(message, wParam, lParam);
    case WM_KEYUP:
    case WM_SYSKEYUP: QueueKey(wParam, lParam, false); return false;
    case WM_CHAR: OnCharacter(wParam, lParam); return true;
    case WM_HOTKEY: OnHotKey(); return true;
    default: return Mouse_HandleMessage(message, wParam, lParam);
    }
}

bool HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: OnCreate(window); return false;
    case WM_DESTROY: OnDestroy(); return false;
    case WM_MOVE:
    case WM_SIZE: OnMoveOrSize(message == WM_MOVE); return false;
    case WM_WINDOWPOSCHANGING: OnPositionChanging(*reinterpret_cast<WINDOWPOS*>(lParam)); return sys_display.borderless;
    case WM_ACTIVATE: OnActivate(LOWORD(wParam) != WA_INACTIVE, HIWORD(wParam) != 0); return false;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: state.keyboardFocus = message == WM_SETFOCUS; return false;
    // Returning true keeps the default handling from destroying the window; the queued command
    // ends the game instead.
    case WM_CLOSE: Cbuf_AddText("quit\n"); return true;
    case WM_TIMER: OnTimer(wParam); return true;
    // Comes before the default handling, which runs the drag in a loop of its own.
    case WM_SYSCOMMAND: Sys_HurryCaptionDrag(wParam); return IgnoresSystemCommand(wParam);
    default: return HandleInput(message, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK GLW_WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) return TRUE;
    // With Alt held, any point of a borderless window counts as its caption and can drag it.
    if (message == WM_NCHITTEST && sys_display.borderless && Sys_IsKeyHeld(VK_MENU)) return HTCAPTION;
    // An error caught by the guard gives 0, so that message still gets the default handling.
    if (Sys_GuardCallback([&] { return HandleMessage(window, message, wParam, lParam); })) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

// A full-screen window first hands the foreground on, or the desktop would come back without an active window.
void Sys_MinimizeWindow() {
    if (state.minimizing) return;

    // Handing the foreground on can bring WM_ACTIVATE back into YieldScreen, which calls this
    // function again before it has returned.
    state.minimizing = true;
    if (sys_display.fullscreen) {
        if (com.windowFocused) SetForegroundWindow(GetDesktopWindow());
        SetTimer(sys_window.window, MINIMIZE_TIMER, MINIMIZE_DELAY, nullptr);
    } else {
        ShowWindow(sys_window.window, SW_MINIMIZE);
    }
    state.minimizing = false;
}
