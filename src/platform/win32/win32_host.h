// What the files of the Windows host share.
#pragma once

#include <windows.h>

#include <exception>

#include "platform/shared/screen_layout.h"

struct platformWindow_t {
    HINSTANCE instance = nullptr;
    HWND window = nullptr;  // the game's
    int messageTime = 0;    // when the message being handled was taken from the queue
    std::exception_ptr pendingError;
};

inline platformWindow_t sys_window;

inline screenRect_t Sys_FromRect(const RECT& rect) {
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

inline RECT Sys_ToRect(const screenRect_t& rect) {
    return {rect.x, rect.y, rect.Right(), rect.Bottom()};
}

// The program's icon.
HICON Sys_LoadIcon();

// Whether the key is held, as of the message being handled.
inline bool Sys_IsKeyHeld(int virtualKey) {
    return GetKeyState(virtualKey) < 0;
}

// Runs what Windows called back for. An error cannot cross the system's frames, so it waits for Sys_RaisePendingError.
LRESULT Sys_GuardCallback(const auto& handle) {
    try {
        return handle();
    } catch (...) {
        if (!sys_window.pendingError) sys_window.pendingError = std::current_exception();
        return 0;
    }
}

void Sys_RaisePendingError();

// Whether a WM_SYSCOMMAND would open the window's menu, whose loop stops the frames.
bool Sys_OpensWindowMenu(WPARAM command);

// Windows stalls for half a second when a caption is pressed and not yet dragged. This moves the mouse past that.
void Sys_HurryCaptionDrag(WPARAM command);
