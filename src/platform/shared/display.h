// The game window's life, as both targets lead it, and the steps that each target supplies.
#pragma once

#include <optional>

#include "abi/video_config.h"
#include "platform/hooks.h"
#include "platform/shared/screen_layout.h"

struct displayState_t {
    video_config_t* config = nullptr;  // the renderer's, while there is a window
    screenRect_t monitor;              // the one that the window is on
    screenRect_t workArea;
    int monitorCount = 0;
    int desktopBits = 0;
    bool fullscreen = false;
    bool borderless = false;
};

inline displayState_t sys_display;

struct modeRequest_t {
    int mode = 0;
    const char* fullscreenMode = "";
    int colorBits = 0;  // 0 for those of the desktop
    bool fullscreen = false;
};

enum modeResult_t { MODE_SET, MODE_NO_FULLSCREEN, MODE_INVALID };

// A rectangle of this size where vid_xpos and vid_ypos want the window.
screenRect_t GLW_WantedRect(int width, int height);

// The rectangle that decides on which monitor the window opens, before its size is known.
screenRect_t GLW_ProbeRect();

// The request's size on the current monitor, which is printed; nothing for an unknown mode.
std::optional<displayMode_t> GLW_ResolveMode(const modeRequest_t& request);

// Stores the colour bits, and the depth and stencil bits that go with them.
void GLW_SetColorBits(int colorBits);

// Keeps a framed window's position for the next start, without that counting as a user's change.
void GLW_RememberPosition(screenPoint_t position);

// What Alt+Enter does.
void GLW_ToggleFullscreen();

// Supplied by the target. Loading twice is harmless.
bool GLW_LoadVulkanLoader();
void GLW_UnloadVulkanLoader(bool unloadLibrary);

// Supplied by the target: make the window, show it, and remove it with all that it did to the desktop.
modeResult_t GLW_SetDisplayMode(const modeRequest_t& request);
void GLW_ShowWindow();
void GLW_DestroyWindow();
