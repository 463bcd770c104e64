// Making and removing the game window: framed, borderless or full screen.
#include "platform/window.h"

#include "base/error.h"
#include "base/print.h"
#include "common/state.h"
#include "platform/shared/display.h"
#include "platform/win32/monitor.h"
#include "platform/win32/win32_host.h"
#include "platform/win32/window_procedure.h"

namespace {

// A popup has neither border nor caption, so its client area is the whole window.
constexpr DWORD BARE_STYLE = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD FRAMED_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

void RegisterClassOnce() {
    static bool registered = false;
    // Set only after success, so the class outlives a closed window and is not registered again
    // for the next one.
    if (registered) return;

    const WNDCLASSA windowClass{.lpfnWndProc = GLW_WindowProcedure,
                                .hInstance = sys_window.instance,
                                .hIcon = Sys_LoadIcon(),
                                .hCursor = LoadCursor(nullptr, IDC_ARROW),
                                .hbrBackground = reinterpret_cast<HBRUSH>(COLOR_GRAYTEXT),
                                .lpszClassName = ENGINE_TITLE};
    registered = RegisterClassA(&windowClass) != 0;
    if (!registered) Com_Error(ERROR_FATAL, "%s: could not register window class", "GLW_CreateWindow");
}

// Returns the outer rectangle to create. Full screen starts at the monitor's corner with the
// mode's own size; otherwise the mode is the client size and the frame is added around it.
screenRect_t PlaceWindow(const displayMode_t& mode, DWORD style, bool fullscreen) {
    if (fullscreen) return {sys_display.monitor.x, sys_display.monitor.y, mode.width, mode.height};

    RECT frame{0, 0, mode.width, mode.height};
    // Moves the edges outward, so left and top can go negative. With 8-pixel sides, a width of 640
    // becomes -8 to 648, and the subtraction below gives 656.
    AdjustWindowRect(&frame, style, FALSE);
    const screenRect_t wanted = GLW_WantedRect(frame.right - frame.left, frame.bottom - frame.top);
    // Must come before the clamping, which reads the tracked monitor.
    GLW_TrackMonitor(wanted);
    const screenPoint_t position = Screen_KeepOnMonitor(wanted, sys_display.monitor);
    return {position.x, position.y, wanted.width, wanted.height};
}

void OpenWindow(const displayMode_t& mode, bool fullscreen) {
    // Set before the window is created, because the window procedure already reads it while
    // CreateWindowExA runs.
    sys_display.borderless = !fullscreen && Cvar_GetIntegerValue("r_noborder") != 0;
    const DWORD style = fullscreen || sys_display.borderless ? BARE_STYLE : FRAMED_STYLE;
    const screenRect_t place = PlaceWindow(mode, style, fullscreen);

    // WM_CREATE arrives inside this call, and its handler stores the handle in sys_window.window.
    // The local copy serves only to detect failure.
    const HWND window = CreateWindowExA(0, ENGINE_TITLE, com.windowTitle.c_str(), style, place.x, place.y, place.width,
                                        place.height, nullptr, nullptr, sys_window.instance, nullptr);
    // An error caught in the window procedure comes first, so that it is not hidden by the general
    // message below.
    Sys_RaisePendingError();
    if (!window) Com_Error(ERROR_FATAL, "GLW_CreateWindow() - Couldn't create window");
    Com_Printf("...created window@%d,%d (%dx%d)\n", place.x, place.y, place.width, place.height);
}

void GLW_CreateWindow(const displayMode_t& mode, int colorBits, bool fullscreen) {
    RegisterClassOnce();

    // A new mode has moved the monitor's edges, and the window must stay on the monitor that was changed.
    GLW_TrackMonitor(fullscreen ? screenRect_t{sys_display.monitor.x, sys_display.monitor.y, 1, 1}
                                : GLW_WantedRect(mode.width, mode.height));
    if (sys_window.window) {
        Com_Printf("...window already present, CreateWindowEx skipped\n");
    } else {
        OpenWindow(mode, fullscreen);
    }

    RECT client{};
    GetClientRect(sys_window.window, &client);
    // A client rectangle starts at 0,0, so right and bottom are its width and height. They are
    // read back from the window because it may differ from the mode asked for.
    sys_display.config->render_width = client.right;
    sys_display.config->render_height = client.bottom;
    GLW_SetColorBits(colorBits != 0 ? colorBits : sys_display.desktopBits);
}

// Asks only when the desktop's depth is poor and would be used. On a 24-bit desktop, full screen
// at 32 bits passes without a question, while a request with colorBits 0 brings up the box.
bool UserAcceptsDesktopDepth(const modeRequest_t& request) {
    constexpr int PACKED_TRUE_COLOR_BITS = 24;
    const bool poor = sys_display.desktopBits < MIN_COLOR_BITS || sys_display.desktopBits == PACKED_TRUE_COLOR_BITS;
    const bool matters = request.colorBits == 0 || (!request.fullscreen && request.colorBits >= MIN_COLOR_BITS);
    if (!poor || !matters) return true;

    return MessageBoxA(nullptr,
                       "It is highly unlikely that a correct\nwindowed display can be initialized with\n"
                       "the current desktop display depth.  Select\n'OK' to try anyway.  Press 'Cancel' if you\n"
                       "have a 3Dfx Voodoo, Voodoo-2, or Voodoo Rush\n3D accelerator installed, or if you otherwise\n"
                       "wish to quit.",
                       "Low Desktop Color Depth", MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}

// Also serves a failed switch to full screen. Clearing the flag is what makes GLW_SetDisplayMode
// go on with a window.
void RestoreDisplaySettings() {
    Com_Printf("...restoring display settings\n");
    GLW_RestoreDesktopMode();
    sys_display.fullscreen = false;
}

void EnterFullscreen(const displayMode_t& mode, int colorBits) {
    if (colorBits != 0) {
        Com_Printf("...using colorsbits of %d\n", colorBits);
    } else {
        Com_Printf("...using desktop display depth of %d\n", sys_display.desktopBits);
    }

    // The flag alone decides: when it is set, the mode is left as it is, even if another size is
    // asked for.
    if (sys_display.fullscreen) {
        Com_Printf("...already fullscreen, avoiding redundant CDS\n");
    } else if (GLW_EnterFullscreenMode({mode.width, mode.height, colorBits})) {
        sys_display.fullscreen = true;
    } else {
        RestoreDisplaySettings();
    }
}

}  // namespace

modeResult_t GLW_SetDisplayMode(const modeRequest_t& request) {
    GLW_TrackMonitor(GLW_ProbeRect());
    // The desktop's mode has to be saved before anything below changes it, since that is what is
    // restored later.
    GLW_SaveDesktopMode();
    const auto mode = GLW_ResolveMode(request);
    // Leaves before the display is touched. The question is put only for a mode that could be
    // resolved.
    if (!mode || !UserAcceptsDesktopDepth(request)) return MODE_INVALID;

    if (request.fullscreen) {
        EnterFullscreen(*mode, request.colorBits);
    } else if (sys_display.fullscreen) {
        RestoreDisplaySettings();
    }
    // Takes the state reached, not the one requested: after a failed switch this opens a window,
    // and the result is MODE_NO_FULLSCREEN.
    GLW_CreateWindow(*mode, request.colorBits, sys_display.fullscreen);

    video_config_t& config = *sys_display.config;
    config.is_fullscreen = sys_display.fullscreen;
    // When the query fails, the two fields keep their earlier values.
    if (const auto current = GLW_QueryDisplayMode()) {
        config.display_hz = static_cast<int>(current->dmDisplayFrequency);
        config.color_bits = static_cast<int>(current->dmBitsPerPel);
    }
    return sys_display.fullscreen == request.fullscreen ? MODE_SET : MODE_NO_FULLSCREEN;
}

void GLW_ShowWindow() {
    ShowWindow(sys_window.window, SW_SHOW);
    SetForegroundWindow(sys_window.window);
}

void GLW_DestroyWindow() {
    GLW_RestoreGammaRamp();
    if (sys_window.window) {
        Com_Printf("...destroying window\n");
        ShowWindow(sys_window.window, SW_HIDE);
        // WM_DESTROY is handled inside this call and clears sys_window.window, so a second
        // GLW_DestroyWindow skips this block.
        DestroyWindow(sys_window.window);
    }
    if (sys_display.fullscreen) RestoreDisplaySettings();
}

// A window that does not exist counts as minimized.
bool GLW_IsMinimized() {
    return !sys_window.window || com.windowMinimized;
}
