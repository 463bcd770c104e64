#include "renderer_fixture/vulkan_spy.h"

#include <gtest/gtest.h>

#include "platform/window.h"

namespace {

#ifdef NEMRA_VALIDATION_LAYER
constexpr bool HAS_VALIDATION_LAYER = true;
#else
constexpr bool HAS_VALIDATION_LAYER = false;
#endif

VkDebugUtilsMessengerEXT messenger;

template <class Function>
Function Find(VkInstance instance, const char* name) {
    return reinterpret_cast<Function>(GLW_VkGetInstanceProcAddr(instance, name));
}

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
    const VkValidationFeaturesEXT features = {.sType = VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT,
                                              .pNext = &reports,
                                              .enabledValidationFeatureCount = 1,
                                              .pEnabledValidationFeatures = &hazards};
    const char* const layer = "VK_LAYER_KHRONOS_validation";

    VkInstanceCreateInfo info = *plain;
    info.pNext = &features;
    info.enabledLayerCount = 1;
    info.ppEnabledLayerNames = &layer;
    const VkResult result = Find<PFN_vkCreateInstance>(VK_NULL_HANDLE, "vkCreateInstance")(&info, nullptr, instance);
    if (result != VK_SUCCESS) return result;

    return Find<PFN_vkCreateDebugUtilsMessengerEXT>(*instance, "vkCreateDebugUtilsMessengerEXT")(*instance, &reports,
                                                                                                 nullptr, &messenger);
}

void DestroyValidatedInstance(VkInstance instance, const VkAllocationCallbacks*) {
    Find<PFN_vkDestroyDebugUtilsMessengerEXT>(instance, "vkDestroyDebugUtilsMessengerEXT")(instance, messenger,
                                                                                           nullptr);
    Find<PFN_vkDestroyInstance>(instance, "vkDestroyInstance")(instance, nullptr);
}

PFN_vkVoidFunction Replaced(const char* name, PFN_vkVoidFunction original) {
    test_vulkan.originals[name] = original;
    const auto replacement = test_vulkan.replacements.find(name);
    return replacement == test_vulkan.replacements.end() ? original : replacement->second;
}

PFN_vkVoidFunction GetDeviceProcAddr(VkDevice device, const char* name) {
    return Replaced(name, Test_RealVulkan<PFN_vkGetDeviceProcAddr>("vkGetDeviceProcAddr")(device, name));
}

}  // namespace

PFN_vkVoidFunction Test_VkGetInstanceProcAddr(VkInstance instance, const char* name) {
    if (!instance) {
        Test_ReplaceVulkan<PFN_vkGetDeviceProcAddr>("vkGetDeviceProcAddr", GetDeviceProcAddr);
        if (HAS_VALIDATION_LAYER && test_vulkan.validate) {
            Test_ReplaceVulkan<PFN_vkCreateInstance>("vkCreateInstance", CreateValidatedInstance);
            Test_ReplaceVulkan<PFN_vkDestroyInstance>("vkDestroyInstance", DestroyValidatedInstance);
        }
    }
    return Replaced(name, GLW_VkGetInstanceProcAddr(instance, name));
}
