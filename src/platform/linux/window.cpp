// The game window, its Vulkan surface and the clipboard, on SDL.
#include "platform/window.h"

#include <SDL_vulkan.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "base/error.h"
#include "base/print.h"
#include "common/state.h"
#include "platform/linux/linux_host.h"
#include "platform/shared/console_text.h"
#include "platform/shared/display.h"
#include "platform/shared/input.h"

namespace {

// A null window means that none exists, and a null getInstanceProcAddr that the Vulkan library is
// not loaded; the functions below test these instead of keeping flags. TrackMonitor sets
// monitorIndex, which the fullscreen and mode queries then use.
struct {
    SDL_Window* window = nullptr;
    int monitorIndex = 0;
    PFN_vkGetInstanceProcAddr getInstanceProcAddr = nullptr;
} video;

// Counts the bytes that a pixel takes up in memory, not the bits that carry colour: a format with
// 24 bits of colour stored in 4 bytes gives 32.
int ColorBits(const SDL_DisplayMode& mode) {
    return 8 * static_cast<int>(SDL_BYTESPERPIXEL(mode.format));
}

void TrackMonitor(const screenRect_t& rect) {
    const SDL_Rect wanted{rect.x, rect.y, rect.width, rect.height};
    // SDL answers with a negative number when it fails, which becomes display 0 here, so the index
    // can be passed on to the calls below.
    video.monitorIndex = std::max(SDL_GetRectDisplayIndex(&wanted), 0);

    SDL_Rect bounds{};
    SDL_DisplayMode desktop{};
    SDL_GetDisplayBounds(video.monitorIndex, &bounds);
    SDL_GetDesktopDisplayMode(video.monitorIndex, &desktop);
    sys_display.monitor = {bounds.x, bounds.y, bounds.w, bounds.h};
    sys_display.monitorCount = SDL_GetNumVideoDisplays();
    sys_display.desktopBits = ColorBits(desktop);
    Com_Printf("...current monitor: %ix%i@%i,%i %s\n", bounds.w, bounds.h, bounds.x, bounds.y,
               SDL_GetDisplayName(video.monitorIndex));
}

// The desktop's own size needs no change of mode; any other takes the next that the monitor has.
bool EnterFullscreen(const displayMode_t& mode) {
    const int refreshRate = Cvar_GetIntegerValue("r_displayRefresh");
    // A refresh rate asked for rules out this shortcut even at the desktop's size, since the
    // desktop's mode keeps its own rate.
    if (mode.width == sys_display.monitor.width && mode.height == sys_display.monitor.height && refreshRate == 0)
        return SDL_SetWindowFullscreen(video.window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;

    const SDL_DisplayMode wanted{.w = mode.width, .h = mode.height, .refresh_rate = refreshRate};
    SDL_DisplayMode closest{};
    // SDL finds no mode when the wanted size is larger than all that the monitor offers. Each step
    // runs only if the one before it worked, so the window does not go fullscreen with a mode that
    // was not set.
    return SDL_GetClosestDisplayMode(video.monitorIndex, &wanted, &closest) &&
           SDL_SetWindowDisplayMode(video.window, &closest) == 0 &&
           SDL_SetWindowFullscreen(video.window, SDL_WINDOW_FULLSCREEN) == 0;
}

void CreateWindow(const displayMode_t& mode, bool fullscreen) {
    // A window meant for fullscreen starts at the monitor's corner, so that it is on the right
    // display when EnterFullscreen runs. Any other goes where GLW_WantedRect puts it, moved as
    // needed to stay on the monitor.
    const screenPoint_t position =
        fullscreen ? screenPoint_t{sys_display.monitor.x, sys_display.monitor.y}
                   : Screen_KeepOnMonitor(GLW_WantedRect(mode.width, mode.height), sys_display.monitor);
    sys_display.borderless = !fullscreen && Cvar_GetIntegerValue("r_noborder") != 0;
    // Without the Vulkan flag SDL_Vulkan_CreateSurface would refuse this window later.
    const Uint32 flags = SDL_WINDOW_VULKAN | (sys_display.borderless ? SDL_WINDOW_BORDERLESS : 0);

    video.window = SDL_CreateWindow(com.windowTitle.c_str(), position.x, position.y, mode.width, mode.height, flags);
    if (!video.window) {
        Com_Printf("...%s\n", SDL_GetError());
        Com_Error(ERROR_FATAL, "GLW_CreateWindow() - Couldn't create window");
    }
    com.windowMinimized = false;
    Com_Printf("...created window@%d,%d (%dx%d)\n", position.x, position.y, mode.width, mode.height);
}

// Has to run after the change to fullscreen: the drawable size, colour depth and refresh rate are
// read back from SDL, and may differ from what was requested when the closest mode was taken.
void DescribeWindow(int colorBits) {
    video_config_t& config = *sys_display.config;
    SDL_DisplayMode current{};
    SDL_GetCurrentDisplayMode(video.monitorIndex, &current);
    SDL_Vulkan_GetDrawableSize(video.window, &config.render_width, &config.render_height);

    // Zero bits in the request stand for the desktop's depth.
    GLW_SetColorBits(colorBits != 0 ? colorBits : sys_display.desktopBits);
    config.color_bits = ColorBits(current);
    config.display_hz = current.refresh_rate;
    config.is_fullscreen = sys_display.fullscreen;
}

void SetFocus(bool focused) {
    com.windowFocused = focused;
    // Keys are let go on gaining focus as well as on losing it: the release of a key held during
    // the switch goes to another window, and the key would otherwise stay down here.
    sys_hooks.releaseKeys();
    Mouse_OnFocusChange(focused);
}

// A new window is placed by the corner of its frame.
void OnMove(screenPoint_t client) {
    screenPoint_t frame;
    // SDL hands out the top border before the left one, hence y before x. With a left border of 8
    // and a top one of 30, a client area at 108,130 is remembered as 100,100. If SDL cannot tell,
    // both are 0 and the client's corner is used.
    SDL_GetWindowBordersSize(video.window, &frame.y, &frame.x, nullptr, nullptr);
    if (com.windowFocused && !com.windowMinimized) GLW_RememberPosition({client.x - frame.x, client.y - frame.y});
}

}  // namespace

SDL_Window* GLW_Window() {
    return video.window;
}

bool GLW_LoadVulkanLoader() {
    Com_Printf("...initializing YVK\n");
    // Loading again is harmless: the pointer kept from the first time shows that the library is
    // there.
    if (video.getInstanceProcAddr) return true;

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || SDL_Vulkan_LoadLibrary(nullptr) != 0) {
        Com_Printf("...%s\n", SDL_GetError());
        return false;
    }
    video.getInstanceProcAddr = reinterpret_cast<PFN_vkGetInstanceProcAddr>(SDL_Vulkan_GetVkGetInstanceProcAddr());
    return true;
}

void GLW_UnloadVulkanLoader(bool unloadLibrary) {
    Com_Printf("...shutting down YVK\n");
    // When the library is to stay, the pointer stays too, and the next GLW_LoadVulkanLoader
    // returns at once.
    if (!unloadLibrary || !video.getInstanceProcAddr) return;

    Com_Printf("...unloading Vulkan DLL\n");
    video.getInstanceProcAddr = nullptr;
    // The library goes before the video subsystem through which it was loaded, the reverse of the
    // order in GLW_LoadVulkanLoader.
    SDL_Vulkan_UnloadLibrary();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Calls through the pointer unchecked, so GLW_LoadVulkanLoader must have succeeded before, with no
// unloading since.
PFN_vkVoidFunction GLW_VkGetInstanceProcAddr(VkInstance instance, const char* name) {
    return video.getInstanceProcAddr(instance, name);
}

bool GLW_CreateVulkanSurface(VkInstance instance, VkSurfaceKHR* surface) {
    return SDL_Vulkan_CreateSurface(video.window, instance, surface);
}

modeResult_t GLW_SetDisplayMode(const modeRequest_t& request) {
    // Comes first, because CreateWindow and EnterFullscreen work from the monitor that it records
    // in sys_display and video.
    TrackMonitor(GLW_ProbeRect());
    const auto mode = GLW_ResolveMode(request);
    if (!mode) return MODE_INVALID;

    if (!video.window) CreateWindow(*mode, request.fullscreen);
    sys_display.fullscreen = request.fullscreen && EnterFullscreen(*mode);
    DescribeWindow(request.colorBits);
    // A refused fullscreen leaves the window open and described as windowed, and the caller learns
    // of it from MODE_NO_FULLSCREEN. A windowed request compares false with false and gives
    // MODE_SET.
    return sys_display.fullscreen == request.fullscreen ? MODE_SET : MODE_NO_FULLSCREEN;
}

void GLW_ShowWindow() {
    SDL_RaiseWindow(video.window);
    SDL_StartTextInput();
}

void GLW_DestroyWindow() {
    if (!video.window) return;

    Com_Printf("...destroying window\n");
    SDL_DestroyWindow(std::exchange(video.window, nullptr));
    // Empties the whole queue, input included, so that no event of the old window is handled as if
    // it were the next one's. A loss of focus may be among them, which is why windowFocused is
    // cleared by hand below.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    sys_display.fullscreen = false;
    com.windowFocused = false;
}

void GLW_HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: return SetFocus(true);
    case SDL_WINDOWEVENT_FOCUS_LOST: return SetFocus(false);
    case SDL_WINDOWEVENT_MINIMIZED: com.windowMinimized = true; return;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN: com.windowMinimized = false; return;
    case SDL_WINDOWEVENT_MOVED: return OnMove({event.data1, event.data2});
    default: return;
    }
}

bool GLW_IsMinimized() {
    // Having no window counts as minimized.
    return !video.window || com.windowMinimized;
}

void Sys_MinimizeWindow() {
    SDL_MinimizeWindow(video.window);
}

// Compositors accept a window's ramp and then ignore it, so the renderer is told to do without.
bool GLW_InitGamma(video_config_t& config) {
    config.supports_hardware_gamma = false;
    return false;
}

void GLW_SetGammaRamp(gammaTable_t, gammaTable_t, gammaTable_t) {}

std::optional<std::string> Sys_GetClipboardText() {
    if (!video.window || !SDL_HasClipboardText()) return std::nullopt;
    // SDL returns a copy that the caller must release with SDL_free; Clipboard_FirstLine makes a
    // string of its own before that happens.
    const std::unique_ptr<char, void (*)(void*)> text{SDL_GetClipboardText(), SDL_free};
    return Clipboard_FirstLine(text.get());
}

void Sys_SetClipboardBitmap(std::span<const uint8_t>) {
    if (video.window) Com_Printf("^3The clipboard takes no pictures on this platform\n");
}
