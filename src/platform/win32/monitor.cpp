/*
 * Follows the monitor that the game window is on and switches its display mode. GLW_TrackMonitor
 * records the device name and fills in sys_display, and the mode functions act on that device, or
 * on the primary screen while no name is known. A mode that was applied is kept in gameMode, so
 * that it can be set again after the desktop's mode was restored.
 */
#include "platform/win32/monitor.h"

#include <string>
#include <vector>

#include "base/print.h"
#include "base/text.h"
#include "common/cvar.h"
#include "platform/shared/display.h"
#include "platform/win32/win32_host.h"

namespace {

struct {
    HMONITOR handle = nullptr;
    std::string name;
    bool desktopSaved = false;
    DEVMODEA gameMode{};  // the last that was applied
} monitor;

// The index is a mode's number, counted from 0, or ENUM_CURRENT_SETTINGS. Nothing comes back past
// the last mode, which ends the loop in FindLargerMode.
std::optional<DEVMODEA> QueryMode(const char* device, DWORD index) {
    DEVMODEA mode{.dmSize = sizeof mode};
    if (!EnumDisplaySettingsA(device, index, &mode)) return std::nullopt;
    return mode;
}

monitorMode_t SizeOf(const DEVMODEA& mode) {
    return {static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight),
            static_cast<int>(mode.dmBitsPerPel)};
}

void UsePrimaryScreen() {
    RECT workArea{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
    // A null handle matches no real monitor, so the next successful GLW_TrackMonitor does its full
    // work. The name must be empty before the display mode is queried below, since it selects the
    // device.
    monitor.handle = nullptr;
    monitor.name.clear();
    sys_display.monitor = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    sys_display.workArea = Sys_FromRect(workArea);
    sys_display.desktopBits = SizeOf(GLW_QueryDisplayMode().value_or(DEVMODEA{})).bits;
}

// Zero colour bits or frequency mean that any will do: a wish for 1920x1080 with both at 0 is met
// by 1920x1080 with 32 bits at 144 Hz.
bool IsCurrent(const DEVMODEA& wanted, const DEVMODEA& current) {
    return wanted.dmPelsWidth == current.dmPelsWidth && wanted.dmPelsHeight == current.dmPelsHeight &&
           (wanted.dmBitsPerPel == 0 || wanted.dmBitsPerPel == current.dmBitsPerPel) &&
           (wanted.dmDisplayFrequency == 0 || wanted.dmDisplayFrequency == current.dmDisplayFrequency);
}

LONG GLW_ApplyDisplayMode(DEVMODEA mode) {
    const auto current = GLW_QueryDisplayMode();
    if (!current) return DISP_CHANGE_FAILED;

    LONG result = DISP_CHANGE_SUCCESSFUL;
    // A mode that is already set is not set again, which spares the screen a needless switch. It
    // still becomes gameMode below, while a failed change leaves the earlier one there.
    if (!IsCurrent(mode, *current))
        result = ChangeDisplaySettingsExA(GLW_MonitorName(), &mode, nullptr, CDS_FULLSCREEN, nullptr);
    if (result == DISP_CHANGE_SUCCESSFUL) monitor.gameMode = mode;
    return result;
}

const char* DescribeFailure(LONG result) {
    switch (result) {
    case DISP_CHANGE_RESTART: return "restart required";
    case DISP_CHANGE_FAILED: return "DISP_CHANGE_FAILED";
    case DISP_CHANGE_BADMODE: return "bad mode";
    case DISP_CHANGE_NOTUPDATED: return "not updated";
    case DISP_CHANGE_BADFLAGS: return "bad flags";
    case DISP_CHANGE_BADPARAM: return "bad param";
    default: return Str_FormatTemp("unknown error %ld", result);
    }
}

// Finishes the line that GLW_EnterFullscreenMode began to print.
bool Report(LONG result) {
    if (result == DISP_CHANGE_SUCCESSFUL) {
        Com_Printf("ok\n");
    } else {
        Com_Printf("failed, %s\n", DescribeFailure(result));
    }
    return result == DISP_CHANGE_SUCCESSFUL;
}

DEVMODEA RequestFor(const monitorMode_t& wanted) {
    DEVMODEA mode{.dmSize = sizeof mode, .dmFields = DM_PELSWIDTH | DM_PELSHEIGHT};
    mode.dmPelsWidth = wanted.width;
    mode.dmPelsHeight = wanted.height;
    mode.dmBitsPerPel = wanted.bits;
    mode.dmDisplayFrequency = Cvar_GetIntegerValue("r_displayRefresh");
    // Windows heeds only the fields named in dmFields, so a zero is left out and the choice is its
    // own.
    if (mode.dmBitsPerPel != 0) mode.dmFields |= DM_BITSPERPEL;
    if (mode.dmDisplayFrequency != 0) mode.dmFields |= DM_DISPLAYFREQUENCY;
    return mode;
}

std::optional<DEVMODEA> FindLargerMode(const monitorMode_t& wanted) {
    std::vector<monitorMode_t> modes;
    // Every mode is kept, so a position in the vector is also the mode's number in Windows. That
    // lets the index found below be queried again for the full DEVMODEA.
    while (const auto mode = QueryMode(GLW_MonitorName(), static_cast<DWORD>(modes.size())))
        modes.push_back(SizeOf(*mode));

    const auto index = Screen_FindLargerMode(modes, wanted.width, wanted.height);
    return index ? QueryMode(GLW_MonitorName(), static_cast<DWORD>(*index)) : std::nullopt;
}

}  // namespace

void GLW_TrackMonitor(const screenRect_t& rect) {
    const RECT nearby = Sys_ToRect(rect);
    const HMONITOR handle = MonitorFromRect(&nearby, MONITOR_DEFAULTTONEAREST);
    MONITORINFOEXA info{{.cbSize = sizeof info}};
    // The mode gives real pixels, while the monitor's rectangle may be scaled for the program.
    const auto mode = GetMonitorInfoA(handle, &info) ? QueryMode(info.szDevice, ENUM_CURRENT_SETTINGS) : std::nullopt;
    sys_display.monitorCount = GetSystemMetrics(SM_CMONITORS);
    if (!mode) return UsePrimaryScreen();

    const monitorMode_t pixels = SizeOf(*mode);
    screenRect_t area = Sys_FromRect(info.rcMonitor);
    const auto scale = Screen_DetectScale(area, pixels);
    // If the rectangle is 1536x864, the mode 1920x1080 and a scale is detected, the area becomes
    // 1920x1080 at the same origin.
    if (scale) area = {area.x, area.y, pixels.width, pixels.height};
    sys_display.workArea = Sys_FromRect(info.rcWork);
    // The work area has been stored by now, since it can change while the monitor stays the same,
    // as when the taskbar moves.
    if (area == sys_display.monitor && handle == monitor.handle) return;

    // Comes before the handle and name change, while the monitor being left is still the current
    // one. The colour tables are rebuilt at the end only if the game's ramp was in use.
    const bool hadGamma = GLW_RestoreGammaRamp();
    monitor.handle = handle;
    monitor.name = info.szDevice;
    sys_display.monitor = area;
    sys_display.desktopBits = pixels.bits;
    if (scale) Com_Printf("^3...detected DPI scale: %i%%\n", *scale);
    Com_Printf("...current monitor: %ix%i@%i,%i %s\n", area.width, area.height, area.x, area.y, info.szDevice);
    if (hadGamma) sys_hooks.rebuildColorTables();
}

const char* GLW_MonitorName() {
    return monitor.name.empty() ? nullptr : monitor.name.c_str();
}

screenRect_t GLW_NearestWorkArea(const screenRect_t& rect) {
    const RECT nearby = Sys_ToRect(rect);
    MONITORINFO info{.cbSize = sizeof info};
    const bool found = GetMonitorInfoA(MonitorFromRect(&nearby, MONITOR_DEFAULTTONEAREST), &info);
    return found ? Sys_FromRect(info.rcWork) : sys_display.workArea;
}

std::optional<DEVMODEA> GLW_QueryDisplayMode() {
    return QueryMode(GLW_MonitorName(), ENUM_CURRENT_SETTINGS);
}

void GLW_SaveDesktopMode() {
    if (monitor.desktopSaved) return;
    // Restoring first makes sure that the colour bits read below are the desktop's and not those
    // of a game mode.
    GLW_RestoreDesktopMode();
    monitor.desktopSaved = true;
    if (const auto mode = GLW_QueryDisplayMode()) sys_display.desktopBits = SizeOf(*mode).bits;
}

bool GLW_EnterFullscreenMode(const monitorMode_t& wanted) {
    Com_Printf("...calling CDS: ");
    const LONG result = GLW_ApplyDisplayMode(RequestFor(wanted));
    if (Report(result)) return true;

    Com_Printf("...trying next higher resolution: ");
    const auto larger = FindLargerMode(wanted);
    // Without a larger mode the first failure is reported a second time.
    return Report(larger ? GLW_ApplyDisplayMode(*larger) : result);
}

// The game's modes are temporary, so Windows still has the desktop's on record, for every monitor.
void GLW_RestoreDesktopMode() {
    ChangeDisplaySettingsExA(GLW_MonitorName(), nullptr, nullptr, 0, nullptr);
}

void GLW_ReapplyDisplayMode() {
    // Needs a mode that was applied before; until then gameMode is all zeros.
    GLW_ApplyDisplayMode(monitor.gameMode);
}

void GLW_AbandonScreen() {
    GLW_RestoreGammaRamp();
    ClipCursor(nullptr);
    // In a window there is no game mode to undo, so the window stays visible.
    if (!sys_window.window || !sys_display.fullscreen) return;

    ShowWindow(sys_window.window, SW_HIDE);
    GLW_RestoreDesktopMode();
}
