// The game window with its input, gamma ramp, Vulkan surface and clipboard.
#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "abi/video_config.h"

constexpr size_t GAMMA_TABLE_SIZE = 256;
using gammaTable_t = std::span<const uint8_t, GAMMA_TABLE_SIZE>;

// Loads Vulkan, opens the window as r_mode and r_fullscreen ask, fills the window's fields of `config` and starts
// input. The record must last until the shutdown. Failure is fatal.
void GLW_StartVulkan(video_config_t& config);

// Stops input, closes the window and gives the desktop its mode and gamma ramp back. Harmless without a window.
void GLW_ShutdownVulkan(bool unloadLibrary);

// Only between the two calls above. The surface needs an instance with the window system's "..._surface" extension.
PFN_vkVoidFunction GLW_VkGetInstanceProcAddr(VkInstance instance, const char* name);
bool GLW_CreateVulkanSurface(VkInstance instance, VkSurfaceKHR* surface);

// Also true when there is no window.
bool GLW_IsMinimized();

// Saves the monitor's ramp, and tells, also in `supports_hardware_gamma`, whether it can be replaced.
bool GLW_InitGamma(video_config_t& config);

// Does nothing while the window is not focused.
void GLW_SetGammaRamp(gammaTable_t red, gammaTable_t green, gammaTable_t blue);

// Grabs or releases the mouse and queues its motion. The entry calls it before every frame.
void IN_Frame();

// The first line of the clipboard's text.
std::optional<std::string> Sys_GetClipboardText();

// `bitmap` is a BMP file less its first 14 bytes. Does nothing without a window.
void Sys_SetClipboardBitmap(std::span<const uint8_t> bitmap);
