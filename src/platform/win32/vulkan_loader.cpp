// Vulkan is not linked: its loader is found at run time.
#include <windows.h>

#include "base/print.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/shared/display.h"
#include "platform/win32/win32_host.h"
#include "platform/window.h"

// It needs the core header and the system's before it.
#include <vulkan/vulkan_win32.h>

namespace {

// The common loader, and else a driver's own library.
constexpr const char* LIBRARY_NAMES[] = {"vulkan-1.dll", "amdvlk64.dll", "igvk64.dll"};

// Both fields are set together by TryLibrary and cleared together on unloading, so a library here
// means that its entry point is usable too.
struct {
    void* library = nullptr;
    PFN_vkGetInstanceProcAddr getInstanceProcAddr = nullptr;
} loader;

// A library counts as found only if it also exports the entry point. Otherwise it is released
// again and `loader` stays as it was, so the next name can be tried.
bool TryLibrary(const char* name) {
    void* library = Sys_LoadLibrary(name);
    void* entry = Sys_GetLibrarySymbol(library, "vkGetInstanceProcAddr");
    if (!entry) {
        Sys_FreeLibrary(library);
        Com_Printf("...loading '%s' : %s\n", name, "failed");
        return false;
    }

    char path[MAX_STRING_CHARS] = "";
    // The last byte is held back and the buffer starts zeroed, so even a truncated path ends in a
    // null.
    GetModuleFileNameA(static_cast<HMODULE>(library), path, sizeof path - 1);
    Com_Printf("...loading '%s' : %s\n", path, "succeeded");
    loader = {library, reinterpret_cast<PFN_vkGetInstanceProcAddr>(entry)};
    return true;
}

}  // namespace

bool GLW_LoadVulkanLoader() {
    Com_Printf("...initializing YVK\n");
    for (const char* name : LIBRARY_NAMES) {
        // A library kept from an earlier start is used again without another search.
        if (!loader.library && !TryLibrary(name)) continue;
        Sys_TakeSymbolErrorCount();
        return true;
    }
    return false;
}

void GLW_UnloadVulkanLoader(bool unloadLibrary) {
    Com_Printf("...shutting down YVK\n");
    // Without unloadLibrary the library and its entry point stay in `loader`, ready for the next
    // GLW_LoadVulkanLoader.
    if (!unloadLibrary || !loader.library) return;

    Com_Printf("...unloading Vulkan DLL\n");
    Sys_FreeLibrary(loader.library);
    // Clears the entry point, which now points into unloaded code, and makes the next start search
    // again.
    loader = {};
}

PFN_vkVoidFunction GLW_VkGetInstanceProcAddr(VkInstance instance, const char* name) {
    // There is no null check: GLW_LoadVulkanLoader must have succeeded first.
    return loader.getInstanceProcAddr(instance, name);
}

bool GLW_CreateVulkanSurface(VkInstance instance, VkSurfaceKHR* surface) {
    // The function is null when the instance lacks the surface extension, and the result is then
    // false. The game window must exist by now, as its handle goes into the description.
    const auto create =
        reinterpret_cast<PFN_vkCreateWin32SurfaceKHR>(GLW_VkGetInstanceProcAddr(instance, "vkCreateWin32SurfaceKHR"));
    const VkWin32SurfaceCreateInfoKHR description{.sType = VK_STRUCTURE_TYPE_WIN32_SURFACE_CREATE_INFO_KHR,
                                                  .hinstance = GetModuleHandleA(nullptr),
                                                  .hwnd = sys_window.window};
    return create && create(instance, &description, nullptr, surface) == VK_SUCCESS;
}
