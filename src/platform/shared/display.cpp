/*
 * Brings the Vulkan loader, the game window and input up and down together, and works out the
 * place, size and buffer bits of a window. GLW_StartVulkan stores the renderer's config in
 * sys_display before anything else, because GLW_ResolveMode and GLW_SetColorBits write their
 * results through that pointer; GLW_ShutdownVulkan clears it last. Between windows the position
 * lives in vid_xpos and vid_ypos, which are read for the wanted rectangle and written back while
 * the window is not fullscreen.
 */
#include "platform/shared/display.h"

#include <algorithm>
#include <string>

#include "base/error.h"
#include "base/print.h"
#include "common/state.h"
#include "platform/host.h"
#include "platform/shared/input.h"
#include "platform/window.h"

namespace {

// Far beyond any desktop, and far from overflowing.
constexpr int MAX_COORDINATE = 1 << 20;

// Whatever number the variable holds, the result stays within 1048576 either way, so adding a
// window's size to it cannot overflow an int.
int ReadCoordinate(const char* variable) {
    return std::clamp(Cvar_GetIntegerValue(variable), -MAX_COORDINATE, MAX_COORDINATE);
}

void WriteCoordinate(const char* variable, int value) {
    Cvar_SetInteger(variable, value);
    // Comes after the write, so that it also undoes what the write did to the flag.
    Cvar_SetModified(variable, false);
}

bool OpenWindow() {
    // Kept in a named string because the request holds a bare pointer to its characters until
    // GLW_SetDisplayMode has returned.
    const std::string fullscreenMode = Cvar_GetStringValue("r_modeFullscreen");
    const modeRequest_t request{.mode = Cvar_GetIntegerValue("r_mode"),
                                .fullscreenMode = fullscreenMode.c_str(),
                                .colorBits = Cvar_GetIntegerValue("r_colorbits"),
                                .fullscreen = Cvar_GetIntegerValue("r_fullscreen") != 0};

    const modeResult_t result = GLW_SetDisplayMode(request);
    if (result == MODE_NO_FULLSCREEN) Com_Printf("...WARNING: fullscreen unavailable in this mode\n");
    if (result == MODE_INVALID) Com_Printf("...WARNING: could not set the given mode (%d)\n", request.mode);
    return result == MODE_SET;
}

}  // namespace

void GLW_StartVulkan(video_config_t& config) {
    Com_Printf("Initializing Vulkan subsystem\n");
    sys_display.config = &config;
    Input_CreateVariables();

    // No window is tried without the loader. Either failure runs both removals, so they must cope
    // with a window or a loader that never came to be.
    if (!GLW_LoadVulkanLoader() || !OpenWindow()) {
        GLW_DestroyWindow();
        GLW_UnloadVulkanLoader(true);
        Com_Error(ERROR_FATAL, "GLW_StartVulkan() - could not load Vulkan subsystem\n");
    }
    config.driver_type = 0;
    config.hardware_type = HARDWARE_GENERIC;

    GLW_ShowWindow();
    // Messages from making and showing the window are handled first, so that keys they report as
    // down are released before input starts.
    Sys_PumpMessages();
    sys_hooks.releaseKeys();
    Input_Start();
}

void GLW_ShutdownVulkan(bool unloadLibrary) {
    // Input stops while its window still exists, and the loader goes only after the window.
    Input_Stop();
    Com_Printf("Shutting down Vulkan subsystem\n");
    GLW_DestroyWindow();
    GLW_UnloadVulkanLoader(unloadLibrary);
    sys_display.config = nullptr;
}

screenRect_t GLW_WantedRect(int width, int height) {
    return {ReadCoordinate("vid_xpos"), ReadCoordinate("vid_ypos"), width, height};
}

screenRect_t GLW_ProbeRect() {
    constexpr int SMALLEST_WIDTH = 320;
    constexpr int SMALLEST_HEIGHT = 240;
    return GLW_WantedRect(SMALLEST_WIDTH, SMALLEST_HEIGHT);
}

std::optional<displayMode_t> GLW_ResolveMode(const modeRequest_t& request) {
    Com_Printf("...setting mode %d:", request.mode);
    const auto mode = sys_hooks.modeInfo(request.mode, request.fullscreenMode, sys_display.monitor.width,
                                         sys_display.monitor.height, request.fullscreen);
    // A mode such as 0 by 600 fails here like an unknown one, and config keeps its old aspect.
    if (!mode || std::min(mode->width, mode->height) < 1 || std::max(mode->width, mode->height) > MAX_COORDINATE) {
        Com_Printf(" invalid mode\n");
        return std::nullopt;
    }

    Com_Printf(" %d %d %s\n", mode->width, mode->height, request.fullscreen ? "FS" : "W");
    sys_display.config->window_aspect = mode->aspect;
    return mode;
}

void GLW_SetColorBits(int colorBits) {
    // With r_depthbits at 0, 32 colour bits store a depth of 24 and the wanted stencil.
    const bufferBits_t bits = Screen_ChooseBufferBits(
        colorBits, {.depth = Cvar_GetIntegerValue("r_depthbits"), .stencil = Cvar_GetIntegerValue("r_stencilbits")});
    sys_display.config->color_bits = colorBits;
    sys_display.config->depth_bits = bits.depth;
    sys_display.config->stencil_bits = bits.stencil;
}

void GLW_RememberPosition(screenPoint_t position) {
    // A fullscreen position says nothing about where the framed window stood, so the stored one is
    // kept.
    if (sys_display.fullscreen) return;
    WriteCoordinate("vid_xpos", position.x);
    WriteCoordinate("vid_ypos", position.y);
}

void GLW_ToggleFullscreen() {
    // Negates the state of the present window, not r_fullscreen, which may have changed since that
    // window was made.
    Cvar_SetInteger("r_fullscreen", !sys_display.fullscreen);
    Cbuf_AddText("vid_restart\n");
}
