// What the host needs of the layers built on it. engine/ fills the table; as it starts out, nothing is there.
#pragma once

#include <optional>

struct displayMode_t {
    int width = 0;
    int height = 0;
    float aspect = 0;
};

struct hostHooks_t {
    // Com_Quit_f, without a reason.
    void (*quit)() = [] {};

    // Waits on the sockets; true when a packet came and was handled.
    bool (*waitForPacket)(int microseconds) = [](int) { return false; };

    // Key_ClearStates and Key_GetCatcher.
    void (*releaseKeys)() = [] {};
    int (*keyCatcher)() = [] { return 0; };

    // CL_GetModeInfo: nothing for an unknown mode.
    std::optional<displayMode_t> (*modeInfo)(int mode, const char* fullscreenMode, int desktopWidth, int desktopHeight,
                                             bool fullscreen) = [](int, const char*, int, int, bool) {
        return std::optional<displayMode_t>{};
    };

    // False while a video is captured by a renderer that cannot draw without a visible window.
    bool (*mayMinimize)() = [] { return true; };

    // Has the renderer, if there is one, set its gamma ramp again.
    void (*rebuildColorTables)() = [] {};
};

inline hostHooks_t sys_hooks;
