// Stands between the renderer and the Vulkan loader: it turns validation on, and lets a test play another device.
#pragma once

#include <vulkan/vulkan_core.h>

#include <functional>
#include <map>
#include <string>

// Each TestRenderer starts with a fresh one.
struct vulkanSpy_t {
    bool validate = true;
    bool minimized = false;  // what the renderer is told of its window

    // Handed to the renderer in place of the functions of these names, when it next starts its device.
    std::map<std::string, PFN_vkVoidFunction> replacements;
    std::map<std::string, PFN_vkVoidFunction, std::less<>> originals;
};

inline vulkanSpy_t test_vulkan;

template <class Function>
void Test_ReplaceVulkan(const char* name, std::type_identity_t<Function> replacement) {
    test_vulkan.replacements[name] = reinterpret_cast<PFN_vkVoidFunction>(replacement);
}

// For a replacement to call.
template <class Function>
Function Test_RealVulkan(const char* name) {
    return reinterpret_cast<Function>(test_vulkan.originals.find(name)->second);
}

PFN_vkVoidFunction Test_VkGetInstanceProcAddr(VkInstance instance, const char* name);
