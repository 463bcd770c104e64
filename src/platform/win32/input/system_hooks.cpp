/*
 * Keeps two hooks on the desktop: one takes certain keys for the focused game, the other raises
 * the task switcher. Windows delivers both callbacks through the message loop of the thread that
 * installed them, so that thread has to keep handling messages.
 */
#include "platform/win32/input/system_hooks.h"

#include <utility>

#include "abi/keys.h"
#include "common/state.h"
#include "platform/shared/display.h"
#include "platform/shared/input.h"
#include "platform/win32/win32_host.h"

namespace {

struct {
    HHOOK keyboard = nullptr;
    HWINEVENTHOOK switcher = nullptr;
} hooks;

// 0 for a key that is left to the desktop.
int KeyForGame(DWORD virtualKey) {
    if (!sys_window.window || !com.windowFocused) return 0;
    if ((virtualKey == VK_LWIN || virtualKey == VK_RWIN) && Input_TakesWindowsKey()) return K_WINDOWS;
    return virtualKey == VK_SNAPSHOT && Input_TakesPrintScreen() ? K_PRINT : 0;
}

LRESULT CALLBACK KeyboardHook(int code, WPARAM message, LPARAM lParam) {
    const int key = code == HC_ACTION ? KeyForGame(reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam)->vkCode) : 0;
    if (key == 0) return CallNextHookEx(nullptr, code, message, lParam);

    // Key messages sent while Alt is held are the SYS ones, so both kinds of press are tested and
    // the rest are releases.
    Input_QueueKey(0, key, message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
    // A nonzero result swallows the key, so the Windows key does not open the Start menu.
    return TRUE;
}

void CALLBACK SwitcherHook(HWINEVENTHOOK, DWORD, HWND switcher, LONG, LONG, DWORD, DWORD) {
    if (!com.windowFocused) return;
    if (sys_display.fullscreen) SetWindowPos(sys_window.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(switcher);
}

}  // namespace

void Sys_InstallKeyboardHook() {
    if (!hooks.keyboard) hooks.keyboard = SetWindowsHookExA(WH_KEYBOARD_LL, KeyboardHook, GetModuleHandleA(nullptr), 0);
}

void Sys_RemoveKeyboardHook() {
    // The handle is cleared as it is handed over, so a later install starts anew.
    if (hooks.keyboard) UnhookWindowsHookEx(std::exchange(hooks.keyboard, nullptr));
}

void Sys_InstallSwitcherHook() {
    if (hooks.switcher) return;
    hooks.switcher = SetWinEventHook(EVENT_SYSTEM_SWITCHSTART, EVENT_SYSTEM_SWITCHSTART, nullptr, SwitcherHook, 0, 0,
                                     WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
}

void Sys_RemoveSwitcherHook() {
    if (hooks.switcher) UnhookWinEvent(std::exchange(hooks.switcher, nullptr));
}
