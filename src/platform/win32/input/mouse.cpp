/*
 * Feeds mouse motion, buttons and wheel into the input queue from one of three sources.
 * Mouse_Startup picks the source, and Mouse_Activate falls back to the cursor when that source
 * cannot be taken up. In cursor mode motion is the distance from lastCursor, and Mouse_Poll puts
 * the cursor back in the centre of the cage so that it has room to move on. The cage is measured
 * from the window, so it has to be updated before the cursor is centred or confined.
 */
#include "platform/win32/input/mouse.h"

#include <windowsx.h>

#include "abi/keys.h"
#include "base/error.h"
#include "base/print.h"
#include "common/state.h"
#include "platform/shared/display.h"
#include "platform/shared/input.h"
#include "platform/win32/input/system_hooks.h"
#include "platform/win32/win32_host.h"

namespace {

enum mouseSource_t { SOURCE_CURSOR, SOURCE_RAW, SOURCE_DIRECT };

// In the order of K_MOUSE1 to K_MOUSE5.
constexpr WPARAM BUTTON_BITS[] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON, MK_XBUTTON1, MK_XBUTTON2};

struct {
    mouseSource_t source = SOURCE_CURSOR;
    WPARAM buttons = 0;
    screenRect_t cage;         // on the screen
    // The point from which the next motion is measured. It must follow every jump the game makes,
    // or the jump would count as motion.
    screenPoint_t lastCursor;  // on the screen
} mouse;

screenRect_t VisibleClientArea() {
    RECT rect{};
    if (!GetClientRect(sys_window.window, &rect)) {
        GetWindowRect(sys_window.window, &rect);
        return Sys_FromRect(rect);
    }
    POINT origin{};
    ClientToScreen(sys_window.window, &origin);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height that go
    // with the origin.
    return Screen_VisiblePart({origin.x, origin.y, rect.right, rect.bottom}, sys_display.workArea);
}

void CentreCursor() {
    // Set before the jump, so the move message that the jump causes measures a distance of zero.
    mouse.lastCursor = mouse.cage.Centre();
    SetCursorPos(mouse.lastCursor.x, mouse.lastCursor.y);
}

void CageCursor() {
    const RECT cage = Sys_ToRect(mouse.cage);
    ClipCursor(&cage);
}

// ShowCursor counts its calls.
void SetCursorVisible(bool visible) {
    constexpr int MOST_CALLS = 16;
    // The cursor shows while the count is 0 or more. Hiding from 0 takes one call, which returns
    // -1. The limit ends the loop if the count is far off.
    for (int i = 0; i < MOST_CALLS && (ShowCursor(visible) >= 0) != visible; ++i) continue;
}

void TrackCursor(POINT cursor, int time) {
    Input_AddMotion(time, cursor.x - mouse.lastCursor.x, cursor.y - mouse.lastCursor.y);
    mouse.lastCursor = {cursor.x, cursor.y};
}

void OnCursorMessage(WPARAM buttons, LPARAM position) {
    // With this variable on, Mouse_Poll measures the motion instead, once per call.
    if (!Cvar_IsOn(sys_input.lagged)) {
        POINT cursor{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
        ClientToScreen(sys_window.window, &cursor);
        TrackCursor(cursor, sys_window.messageTime);
    }

    int key = K_MOUSE1;
    for (const WPARAM bit : BUTTON_BITS) {
        // Each message carries the state of all buttons, so the XOR finds those that changed.
        // Going from MK_LBUTTON to MK_LBUTTON | MK_RBUTTON queues only K_MOUSE1 + 1, as pressed.
        if ((buttons ^ mouse.buttons) & bit) Input_QueueKey(sys_window.messageTime, key, (buttons & bit) != 0);
        ++key;
    }
    mouse.buttons = buttons;
}

bool OnWheel(int rotation) {
    // The other two sources report the wheel themselves, so the window's message counts only in
    // cursor mode or while the console frees the mouse.
    const bool wanted = (mouse.source == SOURCE_CURSOR && Cvar_IsOn(sys_input.mouse)) || Input_ConsoleFreesMouse();
    if (wanted) Input_QueueWindowWheel(sys_window.messageTime, rotation / WHEEL_DELTA);
    return wanted;
}

}  // namespace

void Mouse_Startup() {
    mouse.source = SOURCE_CURSOR;
    if (sys_input.mouse->intValue == MOUSE_CURSOR) return Com_DevPrintf("Skipping check for Raw/DirectInput\n");
    if (!sys_window.window) Com_Error(ERROR_FATAL, "No window for mouse init");

    // This only finds the functions. The registration waits for Mouse_Activate.
    if (RawMouse_Start()) {
        mouse.source = SOURCE_RAW;
        Com_DevPrintf("Raw mouse input initialized.\n");
    } else if (DirectMouse_Start()) {
        mouse.source = SOURCE_DIRECT;
    } else {
        Com_DevPrintf("Falling back to Win32 mouse support...\n");
    }
}

void Mouse_Shutdown() {
    DirectMouse_Stop();
}

void Mouse_Activate() {
    if (mouse.source == SOURCE_RAW && !RawMouse_Register()) mouse.source = SOURCE_CURSOR;
    // A device that cannot be acquired is started afresh once before the cursor takes over. Only
    // this fallback is written to in_mouse; the one from raw input is not.
    if (mouse.source == SOURCE_DIRECT && !DirectMouse_Acquire() && !DirectMouse_Start()) {
        Com_Printf("Falling back to Win32 mouse support...\n");
        Cvar_SetInteger("in_mouse", MOUSE_CURSOR);
        mouse.source = SOURCE_CURSOR;
    }

    SetCursorVisible(false);
    // DirectInput leaves the cursor hidden, but neither captured nor caged.
    if (mouse.source == SOURCE_DIRECT) return;
    Mouse_UpdateCentre(false);
    CentreCursor();
    SetCapture(sys_window.window);
    CageCursor();
}

void Mouse_Release() {
    // A button still held when the mouse is taken again counts as newly pressed with the next
    // message.
    mouse.buttons = 0;
    DirectMouse_Release();
    RawMouse_Unregister();
    if (!com.windowMinimized) {
        Mouse_UpdateCentre(false);
        CentreCursor();
    }
    ReleaseCapture();
    ClipCursor(nullptr);
    SetCursorVisible(true);
}

void Mouse_Poll() {
    // Does nothing once the hook is in place, and tries again if it could not be installed before.
    Sys_InstallKeyboardHook();
    if (mouse.source == SOURCE_DIRECT) DirectMouse_Read();
    if (mouse.source != SOURCE_CURSOR) return;

    // What has moved while the last frame was drawn would be lost in the jump to the centre.
    for (MSG message; PeekMessageA(&message, sys_window.window, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE);)
        DispatchMessageA(&message);
    if (!Mouse_IsGrabbed()) return;

    if (POINT cursor; Cvar_IsOn(sys_input.lagged) && GetCursorPos(&cursor)) TrackCursor(cursor, 0);
    if (mouse.lastCursor != mouse.cage.Centre()) CentreCursor();
}

void Mouse_UpdateCentre(bool clip) {
    mouse.cage = VisibleClientArea();
    if (clip && Mouse_IsGrabbed() && com.windowFocused) CageCursor();
}

bool Mouse_HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Comes before the test for a grabbed mouse, because the console can want the wheel while the
    // mouse is free.
    if (message == WM_MOUSEWHEEL) return OnWheel(GET_WHEEL_DELTA_WPARAM(wParam));
    if (!Mouse_IsGrabbed()) return false;

    // Raw input still needs the default handling, which frees it.
    if (message == WM_INPUT && mouse.source == SOURCE_RAW) RawMouse_Read(reinterpret_cast<HRAWINPUT>(lParam));
    // WM_INPUT lies outside this range and so gets its default handling. Move and button messages
    // are swallowed even when another source is in use.
    if (message < WM_MOUSEMOVE || message > WM_XBUTTONUP) return false;
    if (mouse.source == SOURCE_CURSOR) OnCursorMessage(GET_KEYSTATE_WPARAM(wParam), lParam);
    return true;
}
