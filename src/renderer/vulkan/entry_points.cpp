/*
 * Fills the program's table of Vulkan function pointers by looking each one up by name, and
 * empties it again. The pointers come in three groups, to be bound in order: the global ones need
 * no handle, the instance ones need an instance, and the device ones are found through a pointer
 * of the instance group. Each group is one list that takes the lookup as an argument, so the same
 * list serves to bind and to clear. A name missing from a group is a fatal error, while the
 * optional functions may stay null.
 */
#include "renderer/vulkan/entry_points.h"

#include <functional>

#include "base/error.h"
#include "renderer/imports.h"

namespace {

using finder_t = std::function<PFN_vkVoidFunction(const char* name)>;

// The cast takes its type from the destination, so nothing checks that `name` belongs to
// `function`. Both must be changed together, or a call would go out with the wrong signature.
template <class Function>
void Bind(const finder_t& find, Function& function, const char* name) {
    function = reinterpret_cast<Function>(find(name));
}

// Hands a found pointer straight back, so that it can wrap a lookup inside a finder.
PFN_vkVoidFunction Require(PFN_vkVoidFunction function, const char* name) {
    if (!function) Com_Error(ERROR_FATAL, "Failed to find entrypoint %s", name);
    return function;
}

// The handle is captured by value, so the finder does not depend on the caller's variable.
finder_t InInstance(VkInstance instance) {
    return [instance](const char* name) { return Require(ri.GLW_VkGetInstanceProcAddr(instance, name), name); };
}

// Vulkan answers a null instance only for the few functions that work before one exists. Anything
// else listed here would come back null and end in Require's error.
void BindGlobalGroup(const finder_t& find) {
    Bind(find, yvkCreateInstance, "vkCreateInstance");
    Bind(find, yvkEnumerateInstanceExtensionProperties, "vkEnumerateInstanceExtensionProperties");
}

// The surface functions belong to an instance extension, so the instance must have been created
// with it enabled for these lookups to succeed.
void BindInstanceGroup(const finder_t& find) {
    Bind(find, yvkDestroyInstance, "vkDestroyInstance");
    Bind(find, yvkDestroySurfaceKHR, "vkDestroySurfaceKHR");
    Bind(find, yvkCreateDevice, "vkCreateDevice");
    Bind(find, yvkEnumerateDeviceExtensionProperties, "vkEnumerateDeviceExtensionProperties");
    Bind(find, yvkEnumeratePhysicalDevices, "vkEnumeratePhysicalDevices");
    // Both device finders call through this pointer, so this group has to be bound before any
    // device function is looked up.
    Bind(find, yvkGetDeviceProcAddr, "vkGetDeviceProcAddr");
    Bind(find, yvkGetPhysicalDeviceFeatures, "vkGetPhysicalDeviceFeatures");
    Bind(find, yvkGetPhysicalDeviceFormatProperties, "vkGetPhysicalDeviceFormatProperties");
    Bind(find, yvkGetPhysicalDeviceMemoryProperties, "vkGetPhysicalDeviceMemoryProperties");
    Bind(find, yvkGetPhysicalDeviceProperties, "vkGetPhysicalDeviceProperties");
    Bind(find, yvkGetPhysicalDeviceQueueFamilyProperties, "vkGetPhysicalDeviceQueueFamilyProperties");
    Bind(find, yvkGetPhysicalDeviceSurfaceCapabilitiesKHR, "vkGetPhysicalDeviceSurfaceCapabilitiesKHR");
    Bind(find, yvkGetPhysicalDeviceSurfaceFormatsKHR, "vkGetPhysicalDeviceSurfaceFormatsKHR");
    Bind(find, yvkGetPhysicalDeviceSurfacePresentModesKHR, "vkGetPhysicalDeviceSurfacePresentModesKHR");
    Bind(find, yvkGetPhysicalDeviceSurfaceSupportKHR, "vkGetPhysicalDeviceSurfaceSupportKHR");
}

// Shutdown takes the last of them as the sign that all are there.
void BindDeviceGroup(const finder_t& find) {
    // Destroying the device is itself a device function, so this group must stay bound until the
    // device is gone.
    Bind(find, yvkDestroyDevice, "vkDestroyDevice");
    Bind(find, yvkAllocateCommandBuffers, "vkAllocateCommandBuffers");
    Bind(find, yvkAllocateDescriptorSets, "vkAllocateDescriptorSets");
    Bind(find, yvkAllocateMemory, "vkAllocateMemory");
    Bind(find, yvkBeginCommandBuffer, "vkBeginCommandBuffer");
    Bind(find, yvkBindBufferMemory, "vkBindBufferMemory");
    Bind(find, yvkBindImageMemory, "vkBindImageMemory");
    Bind(find, yvkCmdBeginRenderPass, "vkCmdBeginRenderPass");
    Bind(find, yvkCmdBindDescriptorSets, "vkCmdBindDescriptorSets");
    Bind(find, yvkCmdBindIndexBuffer, "vkCmdBindIndexBuffer");
    Bind(find, yvkCmdBindPipeline, "vkCmdBindPipeline");
    Bind(find, yvkCmdBindVertexBuffers, "vkCmdBindVertexBuffers");
    Bind(find, yvkCmdBlitImage, "vkCmdBlitImage");
    Bind(find, yvkCmdClearAttachments, "vkCmdClearAttachments");
    Bind(find, yvkCmdCopyBuffer, "vkCmdCopyBuffer");
    Bind(find, yvkCmdCopyBufferToImage, "vkCmdCopyBufferToImage");
    Bind(find, yvkCmdCopyImage, "vkCmdCopyImage");
    Bind(find, yvkCmdDraw, "vkCmdDraw");
    Bind(find, yvkCmdDrawIndexed, "vkCmdDrawIndexed");
    Bind(find, yvkCmdEndRenderPass, "vkCmdEndRenderPass");
    Bind(find, yvkCmdPipelineBarrier, "vkCmdPipelineBarrier");
    Bind(find, yvkCmdPushConstants, "vkCmdPushConstants");
    Bind(find, yvkCmdSetScissor, "vkCmdSetScissor");
    Bind(find, yvkCmdSetViewport, "vkCmdSetViewport");
    Bind(find, yvkCreateBuffer, "vkCreateBuffer");
    Bind(find, yvkCreateCommandPool, "vkCreateCommandPool");
    Bind(find, yvkCreateDescriptorPool, "vkCreateDescriptorPool");
    Bind(find, yvkCreateDescriptorSetLayout, "vkCreateDescriptorSetLayout");
    Bind(find, yvkCreateFence, "vkCreateFence");
    Bind(find, yvkCreateFramebuffer, "vkCreateFramebuffer");
    Bind(find, yvkCreateGraphicsPipelines, "vkCreateGraphicsPipelines");
    Bind(find, yvkCreateImage, "vkCreateImage");
    Bind(find, yvkCreateImageView, "vkCreateImageView");
    Bind(find, yvkCreatePipelineCache, "vkCreatePipelineCache");
    Bind(find, yvkCreatePipelineLayout, "vkCreatePipelineLayout");
    Bind(find, yvkCreateRenderPass, "vkCreateRenderPass");
    Bind(find, yvkCreateSampler, "vkCreateSampler");
    Bind(find, yvkCreateSemaphore, "vkCreateSemaphore");
    Bind(find, yvkCreateShaderModule, "vkCreateShaderModule");
    Bind(find, yvkDestroyBuffer, "vkDestroyBuffer");
    Bind(find, yvkDestroyCommandPool, "vkDestroyCommandPool");
    Bind(find, yvkDestroyDescriptorPool, "vkDestroyDescriptorPool");
    Bind(find, yvkDestroyDescriptorSetLayout, "vkDestroyDescriptorSetLayout");
    Bind(find, yvkDestroyFence, "vkDestroyFence");
    Bind(find, yvkDestroyFramebuffer, "vkDestroyFramebuffer");
    Bind(find, yvkDestroyImage, "vkDestroyImage");
    Bind(find, yvkDestroyImageView, "vkDestroyImageView");
    Bind(find, yvkDestroyPipeline, "vkDestroyPipeline");
    Bind(find, yvkDestroyPipelineCache, "vkDestroyPipelineCache");
    Bind(find, yvkDestroyPipelineLayout, "vkDestroyPipelineLayout");
    Bind(find, yvkDestroyRenderPass, "vkDestroyRenderPass");
    Bind(find, yvkDestroySampler, "vkDestroySampler");
    Bind(find, yvkDestroySemaphore, "vkDestroySemaphore");
    Bind(find, yvkDestroyShaderModule, "vkDestroyShaderModule");
    Bind(find, yvkDeviceWaitIdle, "vkDeviceWaitIdle");
    Bind(find, yvkEndCommandBuffer, "vkEndCommandBuffer");
    Bind(find, yvkFreeCommandBuffers, "vkFreeCommandBuffers");
    Bind(find, yvkFreeMemory, "vkFreeMemory");
    Bind(find, yvkGetBufferMemoryRequirements, "vkGetBufferMemoryRequirements");
    Bind(find, yvkGetDeviceQueue, "vkGetDeviceQueue");
    Bind(find, yvkGetImageMemoryRequirements, "vkGetImageMemoryRequirements");
    Bind(find, yvkGetImageSubresourceLayout, "vkGetImageSubresourceLayout");
    Bind(find, yvkInvalidateMappedMemoryRanges, "vkInvalidateMappedMemoryRanges");
    Bind(find, yvkMapMemory, "vkMapMemory");
    Bind(find, yvkQueueSubmit, "vkQueueSubmit");
    Bind(find, yvkQueueWaitIdle, "vkQueueWaitIdle");
    Bind(find, yvkResetCommandBuffer, "vkResetCommandBuffer");
    Bind(find, yvkResetDescriptorPool, "vkResetDescriptorPool");
    Bind(find, yvkResetFences, "vkResetFences");
    Bind(find, yvkUpdateDescriptorSets, "vkUpdateDescriptorSets");
    Bind(find, yvkWaitForFences, "vkWaitForFences");
    // From here on the functions are those of the swapchain extension, which the device must have
    // been created with.
    Bind(find, yvkAcquireNextImageKHR, "vkAcquireNextImageKHR");
    Bind(find, yvkCreateSwapchainKHR, "vkCreateSwapchainKHR");
    Bind(find, yvkDestroySwapchainKHR, "vkDestroySwapchainKHR");
    Bind(find, yvkGetSwapchainImagesKHR, "vkGetSwapchainImagesKHR");
    // Binding runs from top to bottom, so this pointer is set after the rest of the group. A new
    // entry goes above it, as one below would not be covered by the sign that shutdown reads.
    Bind(find, yvkQueuePresentKHR, "vkQueuePresentKHR");
}

}  // namespace

// Comes first, since it yields the function that creates the instance.
void vk_bind_global_functions() {
    BindGlobalGroup(InInstance(VK_NULL_HANDLE));
}

void vk_bind_instance_functions(VkInstance instance) {
    BindInstanceGroup(InInstance(instance));
}

void vk_bind_device_functions(VkDevice device) {
    // Pointers looked up through a device are valid for that device alone, so another device needs
    // this call again.
    BindDeviceGroup([device](const char* name) { return Require(yvkGetDeviceProcAddr(device, name), name); });
}

// Nothing here goes through Require, so a function that the driver lacks leaves a null pointer and
// no error. A false flag leaves its pointer as it was, which after vk_unbind_functions is null.
void vk_bind_optional_functions(VkDevice device, bool dedicatedAllocation, bool debugNames) {
    const finder_t find = [device](const char* name) { return yvkGetDeviceProcAddr(device, name); };
    if (dedicatedAllocation) Bind(find, yvkGetImageMemoryRequirements2KHR, "vkGetImageMemoryRequirements2KHR");
    if (debugNames) Bind(find, yvkDebugMarkerSetObjectNameEXT, "vkDebugMarkerSetObjectNameEXT");
}

void vk_unbind_functions() {
    // Answers null to every name, so running the three lists clears them. It calls no Vulkan
    // function, which is why it does not matter that the lookup pointers are themselves cleared on
    // the way.
    const finder_t nothing = [](const char*) { return PFN_vkVoidFunction{}; };
    BindGlobalGroup(nothing);
    BindInstanceGroup(nothing);
    BindDeviceGroup(nothing);
    // The optional pointers are in no group and have to be cleared by name; a new one needs its
    // own line here.
    yvkGetImageMemoryRequirements2KHR = nullptr;
    yvkDebugMarkerSetObjectNameEXT = nullptr;
}
