/*
 * Reads the mouse through Raw Input and turns each report into motion, button and wheel events.
 * RawMouse_Start looks up the user32 functions at run time and must succeed before the window is
 * registered or a report is read, because those steps call through the pointers it fills.
 */
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "abi/keys.h"
#include "base/print.h"
#include "platform/shared/input.h"
#include "platform/win32/input/mouse.h"
#include "platform/win32/system/handle.h"
#include "platform/win32/win32_host.h"

namespace {

// Page and usage together stand for mice as a class, not for one device.
constexpr USHORT DESKTOP_USAGE_PAGE = 1;
constexpr USHORT MOUSE_USAGE = 2;

struct buttonFlags_t {
    USHORT down;
    USHORT up;
};

// In the order of K_MOUSE1 to K_MOUSE5.
constexpr buttonFlags_t BUTTON_FLAGS[] = {
    {RI_MOUSE_BUTTON_1_DOWN, RI_MOUSE_BUTTON_1_UP}, {RI_MOUSE_BUTTON_2_DOWN, RI_MOUSE_BUTTON_2_UP},
    {RI_MOUSE_BUTTON_3_DOWN, RI_MOUSE_BUTTON_3_UP}, {RI_MOUSE_BUTTON_4_DOWN, RI_MOUSE_BUTTON_4_UP},
    {RI_MOUSE_BUTTON_5_DOWN, RI_MOUSE_BUTTON_5_UP},
};

struct {
    decltype(GetRegisteredRawInputDevices)* listDevices = nullptr;
    decltype(RegisterRawInputDevices)* registerDevices = nullptr;
    decltype(GetRawInputData)* readData = nullptr;
    // Keeps RawMouse_Unregister from calling registerDevices when there is nothing to remove, or
    // before it has been found.
    bool registered = false;
} raw;

bool IsRegisteredForWindow() {
    UINT count = 0;
    // Without a buffer the call only reports the count, which sizes the vector for the second
    // call.
    raw.listDevices(nullptr, &count, sizeof(RAWINPUTDEVICE));
    std::vector<RAWINPUTDEVICE> devices(count);
    if (count != 0 && raw.listDevices(devices.data(), &count, sizeof(RAWINPUTDEVICE)) == UINT_MAX) {
        Com_Printf("^3Error getting registered raw input devices\n");
        return false;
    }
    // A registration that targets another window does not count, so a new game window is
    // registered again.
    return std::ranges::any_of(devices, [](const RAWINPUTDEVICE& device) {
        return device.usUsagePage == DESKTOP_USAGE_PAGE && device.usUsage == MOUSE_USAGE &&
               device.hwndTarget == sys_window.window;
    });
}

// RIDEV_REMOVE demands a null window.
bool SetRegistration(DWORD flags, HWND window) {
    const RAWINPUTDEVICE device{DESKTOP_USAGE_PAGE, MOUSE_USAGE, flags, window};
    return raw.registerDevices(&device, 1, sizeof device);
}

}  // namespace

bool RawMouse_Start() {
    const HMODULE user32 = GetModuleHandleA("user32");
    raw.listDevices = Sys_FindFunction<decltype(GetRegisteredRawInputDevices)>(user32, "GetRegisteredRawInputDevices");
    raw.registerDevices = Sys_FindFunction<decltype(RegisterRawInputDevices)>(user32, "RegisterRawInputDevices");
    raw.readData = Sys_FindFunction<decltype(GetRawInputData)>(user32, "GetRawInputData");
    return raw.listDevices && raw.registerDevices && raw.readData;
}

bool RawMouse_Register() {
    raw.registered = IsRegisteredForWindow() || SetRegistration(RIDEV_NOLEGACY, sys_window.window);
    if (!raw.registered) Com_Printf("^3Error registering raw input device\n");
    return raw.registered;
}

void RawMouse_Unregister() {
    if (raw.registered && !SetRegistration(RIDEV_REMOVE, nullptr)) Com_Printf("^3Error removing raw input device\n");
    // Cleared even after a failure. The next RawMouse_Register asks Windows what is really
    // registered.
    raw.registered = false;
}

void RawMouse_Read(HRAWINPUT message) {
    RAWINPUT input{};
    UINT size = sizeof input;
    if (raw.readData(message, RID_INPUT, &input, &size, sizeof input.header) == UINT_MAX) return;
    if (input.header.dwType == RIM_TYPEMOUSE) RawMouse_Queue(input.data.mouse, sys_window.messageTime);
}

void RawMouse_Queue(const RAWMOUSE& report, int time) {
    // An absolute report holds a position, not a distance, so adding it would throw the view
    // around. Its buttons and wheel still count.
    if (!(report.usFlags & MOUSE_MOVE_ABSOLUTE)) Input_AddMotion(time, report.lLastX, report.lLastY);

    int key = K_MOUSE1;
    for (const buttonFlags_t& flags : BUTTON_FLAGS) {
        // One report can hold both the press and the release of a button. The press is queued
        // first, so the key does not end up stuck down.
        if (report.usButtonFlags & flags.down) Input_QueueKey(time, key, true);
        if (report.usButtonFlags & flags.up) Input_QueueKey(time, key, false);
        ++key;
    }

    if (report.usButtonFlags & RI_MOUSE_WHEEL) {
        // The field is unsigned but holds a signed amount: 65416 becomes -120.
        const int rotation = static_cast<SHORT>(report.usButtonData);
        // Rounds away from zero, so a finely stepped wheel moves at once: 30 gives (30 + 119) /
        // 120 = 1, 150 gives 2 and 0 stays 0. The sign is put back afterwards.
        const int startedNotches = (std::abs(rotation) + WHEEL_DELTA - 1) / WHEEL_DELTA;
        Input_QueueWheel(time, rotation < 0 ? -startedNotches : startedNotches);
    }
}
