// Reads the mouse through DirectInput and turns it into engine events. Starting opens the device
// for the game window and discards what has gathered; each read then queues wheel steps and button
// changes from the buffer and adds the motion from the device state. The object and device are
// shared by all functions here, and a failed start releases whatever was already opened.
#define DIRECTINPUT_VERSION 0x0300
#include <dinput.h>

#include <cstddef>

#include "abi/keys.h"
#include "base/print.h"
#include "platform/shared/input.h"
#include "platform/win32/com_pointer.h"
#include "platform/win32/input/mouse.h"
#include "platform/win32/system/handle.h"
#include "platform/win32/win32_host.h"

namespace {

constexpr DWORD BUFFERED_ENTRIES = 64;
constexpr DWORD WHEEL_OFFSET = offsetof(DIMOUSESTATE, lZ);
constexpr DWORD BUTTONS_OFFSET = offsetof(DIMOUSESTATE, rgbButtons);
constexpr DWORD BUTTON_PRESSED = 0x80;

struct {
    comPointer_t<IDirectInputA> object;
    comPointer_t<IDirectInputDeviceA> device;
} direct;

// The reason of the failure, or null.
const char* OpenDevice() {
    // Loaded once and kept for the life of the process; a failed load is remembered too.
    static const HMODULE library = LoadLibraryA("dinput.dll");
    if (!library) return "Couldn't load dinput.dll";
    const auto create = Sys_FindFunction<decltype(DirectInputCreateA)>(library, "DirectInputCreateA");
    if (!create) return "Couldn't get DI proc addr";

    if (FAILED(create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, &direct.object, nullptr)))
        return "iDirectInputCreate failed";
    if (FAILED(direct.object->CreateDevice(GUID_SysMouse, &direct.device, nullptr)))
        return "Couldn't open DI mouse device";
    if (FAILED(direct.device->SetDataFormat(&c_dfDIMouse))) return "Couldn't set DI mouse format";
    // The device is lost whenever the window leaves the foreground, which is why Drain has to
    // acquire it again.
    if (FAILED(direct.device->SetCooperativeLevel(sys_window.window, DISCL_EXCLUSIVE | DISCL_FOREGROUND)))
        return "Couldn't set DI coop level";

    // The default buffer size is 0, which would yield no buffered entries.
    const DIPROPDWORD size{{sizeof size, sizeof size.diph, 0, DIPH_DEVICE}, BUFFERED_ENTRIES};
    return FAILED(direct.device->SetProperty(DIPROP_BUFFERSIZE, &size.diph)) ? "Couldn't set DI buffersize" : nullptr;
}

// An entry's own stamp counts from the start of Windows, not from ours, so the events are stamped now.
void QueueEntry(const DIDEVICEOBJECTDATA& entry) {
    const auto amount = static_cast<int>(entry.dwData);
    // Only the direction counts: 120 becomes 1 and -240 becomes -1.
    if (entry.dwOfs == WHEEL_OFFSET) Input_QueueWheel(0, (amount > 0) - (amount < 0));

    // The subtraction is unsigned, so offsets below the buttons wrap to huge values and fail the
    // test. With buttons from offset 12, offset 13 is button 1, while the wheel at 8 wraps.
    const DWORD button = entry.dwOfs - BUTTONS_OFFSET;
    if (button < sizeof DIMOUSESTATE{}.rgbButtons)
        Input_QueueKey(0, K_MOUSE1 + static_cast<int>(button), (entry.dwData & BUTTON_PRESSED) != 0);
}

// Hands every buffered entry to `take` and returns the motion.
screenPoint_t Drain(void (*take)(const DIDEVICEOBJECTDATA&)) {
    for (;;) {
        DIDEVICEOBJECTDATA entry{};
        DWORD count = 1;
        const HRESULT result = direct.device->GetDeviceData(sizeof entry, &entry, &count, 0);
        // Entries and motion wait for the next call, after the device has been acquired again.
        if (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED) {
            direct.device->Acquire();
            return {};
        }
        if (FAILED(result) || count == 0) break;
        take(entry);
    }

    // The axes are relative, so this is the motion since the previous read of the state.
    DIMOUSESTATE state{};
    if (FAILED(direct.device->GetDeviceState(sizeof state, &state))) return {};
    return {state.lX, state.lY};
}

}  // namespace

bool DirectMouse_Start() {
    Com_DevPrintf("Initializing DirectInput...\n");
    DirectMouse_Stop();
    if (const char* failure = OpenDevice()) {
        Com_DevPrintf("%s\n", failure);
        DirectMouse_Stop();
        return false;
    }

    // The first read only acquires the device.
    Drain([](const DIDEVICEOBJECTDATA&) {});
    // With the device acquired, this read throws away old entries and motion.
    Drain([](const DIDEVICEOBJECTDATA&) {});
    Com_DevPrintf("DirectInput initialized.\n");
    return true;
}

void DirectMouse_Stop() {
    // The device is released before the object that created it, and having neither is fine.
    DirectMouse_Release();
    direct.device.Reset();
    direct.object.Reset();
}

bool DirectMouse_Acquire() {
    return direct.device && SUCCEEDED(direct.device->Acquire());
}

void DirectMouse_Release() {
    if (direct.device) direct.device->Unacquire();
}

void DirectMouse_Read() {
    const screenPoint_t motion = Drain(QueueEntry);
    Input_AddMotion(0, motion.x, motion.y);
}
