/*
 * Answers the renderer's lookups of Vulkan functions, noting the real one and handing out a test's
 * replacement if there is one. Lookups without an instance install the spy's own replacements
 * first; the one for vkGetDeviceProcAddr brings device functions under the same rule. With
 * validation on, creating and destroying the instance are replaced too, so that the layer's
 * messages become test failures.
 */
#include "renderer_fixture/vulkan_spy.h"

#include <gtest/gtest.h>

#include "platform/window.h"

namespace {

#ifdef NEMRA_VALIDATION_LAYER
constexpr bool HAS_VALIDATION_LAYER = true;
#else
constexpr bool HAS_VALIDATION_LAYER = false;
#endif

constexpr const char* VALIDATION_LAYER = "VK_LAYER_KHRONOS_validation";

// There is room for one, so one validated instance can live at a time.
VkDebugUtilsMessengerEXT messenger;

// Asks the loader directly and not through Replaced(), or the wrappers below would find
// themselves.
template <class Function>
Function Find(VkInstance instance, const char* name) {
    return reinterpret_cast<Function>(GLW_VkGetInstanceProcAddr(instance, name));
}

// Returning VK_FALSE lets the Vulkan call that caused the message go on, so one run can report
// several.
VkBool32 Report(VkDebugUtilsMessageSeverityFlagBitsEXT, VkDebugUtilsMessageTypeFlagsEXT,
                const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
    ADD_FAILURE() << data->pMessage;
    return VK_FALSE;
}

VkResult CreateValidatedInstance(const VkInstanceCreateInfo* plain, const VkAllocationCallbacks*,
                                 VkInstance* instance) {
    const VkDebugUtilsMessengerCreateInfoEXT reports = {
        .sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT,
        .messageSeverity =
            VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT,
        .messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT,
        .pfnUserCallback = Report};
    const VkValidationFeatureEnableEXT hazards = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT;
    // The messenger's settings hang on this chain as well, because the messenger itself exists
    // only after the instance does. That way, messages from creating and destroying the instance
    // are reported too.
    const VkValidationFeaturesEXT features = {.sType = VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT,
                                              .pNext = &reports,
                                              .enabledValidationFeatureCount = 1,
                                              .pEnabledValidationFeatures = &hazards};

    // The renderer's own structure is const, so a copy is changed. Its chain and layers are
    // replaced, while its extensions stay as they were listed; the messenger depends on debug
    // utils being among them.
    VkInstanceCreateInfo info = *plain;
    info.pNext = &features;
    info.enabledLayerCount = 1;
    info.ppEnabledLayerNames = &VALIDATION_LAYER;
    const VkResult result = Find<PFN_vkCreateInstance>(VK_NULL_HANDLE, "vkCreateInstance")(&info, nullptr, instance);
    // Without an instance there is nothing to attach a messenger to, and the renderer sees the
    // loader's own error.
    if (result != VK_SUCCESS) return result;

    return Find<PFN_vkCreateDebugUtilsMessengerEXT>(*instance, "vkCreateDebugUtilsMessengerEXT")(*instance, &reports,
                                                                                                 nullptr, &messenger);
}

// The messenger belongs to the instance and has to go first.
void DestroyValidatedInstance(VkInstance instance, const VkAllocationCallbacks*) {
    Find<PFN_vkDestroyDebugUtilsMessengerEXT>(instance, "vkDestroyDebugUtilsMessengerEXT")(instance, messenger,
                                                                                           nullptr);
    Find<PFN_vkDestroyInstance>(instance, "vkDestroyInstance")(instance, nullptr);
}

// An instance that is never destroyed keeps the driver and the layer loaded. That makes each start much quicker, and
// what they allocate once for the process stays reachable.
void KeepDriverLoaded() {
    static VkInstance keeper;
    // The flag becomes a count of 1 or 0, so without the layer its name is not read.
    const VkInstanceCreateInfo info = {.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO,
                                       .enabledLayerCount = HAS_VALIDATION_LAYER,
                                       .ppEnabledLayerNames = &VALIDATION_LAYER};
    if (!keeper) Find<PFN_vkCreateInstance>(VK_NULL_HANDLE, "vkCreateInstance")(&info, nullptr, &keeper);
}

// The real function is noted even when it is replaced, so that the replacement can call it through
// Test_RealVulkan().
PFN_vkVoidFunction Replaced(const char* name, PFN_vkVoidFunction original) {
    test_vulkan.originals[name] = original;
    const auto replacement = test_vulkan.replacements.find(name);
    return replacement == test_vulkan.replacements.end() ? original : replacement->second;
}

// The renderer can get this function only through a lookup that has already noted the real one, so
// the search for it succeeds.
PFN_vkVoidFunction GetDeviceProcAddr(VkDevice device, const char* name) {
    return Replaced(name, Test_RealVulkan<PFN_vkGetDeviceProcAddr>("vkGetDeviceProcAddr")(device, name));
}

}  // namespace

// What other people's libraries lose is none of the leak checker's business.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus\nleak:libLLVM\nleak:libvulkan_lvp\nleak:libVkLayer\n";
}

PFN_vkVoidFunction Test_VkGetInstanceProcAddr(VkInstance instance, const char* name) {
    // vkCreateInstance has to be looked up without an instance, so the replacements are in place
    // before it is answered. They overwrite what a test registered under the same names.
    if (!instance) {
        KeepDriverLoaded();
        Test_ReplaceVulkan<PFN_vkGetDeviceProcAddr>("vkGetDeviceProcAddr", GetDeviceProcAddr);
        if (HAS_VALIDATION_LAYER && test_vulkan.validate) {
            Test_ReplaceVulkan<PFN_vkCreateInstance>("vkCreateInstance", CreateValidatedInstance);
            Test_ReplaceVulkan<PFN_vkDestroyInstance>("vkDestroyInstance", DestroyValidatedInstance);
        }
    }
    return Replaced(name, GLW_VkGetInstanceProcAddr(instance, name));
}
