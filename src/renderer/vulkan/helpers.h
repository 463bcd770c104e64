// Small operations that the files of the back end share. A Vulkan call that fails in one of them is fatal.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "renderer/vulkan/entry_points.h"
#include "renderer/vulkan/state.h"

// Valid until the next call.
const char* vk_result_name(VkResult result);

std::string vk_describe_device(const VkPhysicalDeviceProperties& properties);

// An error result is fatal.
void vk_check(VkResult result, const char* call);

// What `query(&count, elements)` lists.
template <class T>
std::vector<T> vk_enumerate(const char* call, auto query) {
    uint32_t count = 0;
    vk_check(query(&count, nullptr), call);
    std::vector<T> elements(count);
    vk_check(query(&count, elements.data()), call);
    elements.resize(count);
    return elements;
}

// Names an object for graphics debuggers, where the device can.
void vk_name_object(const void* handle, VkDebugReportObjectTypeEXT type, const char* name);

// Destroys an object of the device, which may be null, and forgets it.
template <class Handle>
void vk_destroy(void(VKAPI_PTR* destroy)(VkDevice, Handle, const VkAllocationCallbacks*), Handle& handle) {
    if (handle) destroy(vk.device, handle, nullptr);
    handle = VK_NULL_HANDLE;
}

// A command buffer for work outside the frame. Submitting it waits until the queue is idle.
VkCommandBuffer vk_oneshot_begin();
void vk_oneshot_submit(VkCommandBuffer commands);

VkSemaphore vk_make_semaphore(const char* name);

// Running out of time is fatal too.
void vk_wait_for_fence(VkFence fence, uint64_t nanoseconds);

constexpr VkMemoryPropertyFlags MEMORY_ON_DEVICE = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
constexpr VkMemoryPropertyFlags MEMORY_SHARED =
    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

// The first memory type of the mask that has all the properties.
std::optional<uint32_t> vk_memory_type_or_none(uint32_t typeMask, VkMemoryPropertyFlags properties);
uint32_t vk_memory_type_required(uint32_t typeMask, VkMemoryPropertyFlags properties);

VkDeviceMemory vk_allocate_memory(VkDeviceSize size, uint32_t type, const char* name,
                                  VkImage dedicatedTo = VK_NULL_HANDLE);

// Maps all of it, until it is freed.
uint8_t* vk_map_memory(VkDeviceMemory memory);

// A buffer with memory of its own.
struct vk_buffer_t {
    VkBuffer handle = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;
    uint8_t* mapped = nullptr;  // when the host can see the memory
};

vk_buffer_t vk_make_buffer(VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags properties,
                           const char* name);
void vk_drop_buffer(vk_buffer_t& buffer);

struct vk_image_desc_t {
    VkExtent2D size;
    VkFormat format;
    VkImageUsageFlags usage;
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    uint32_t levels = 1;
    VkImageTiling tiling = VK_IMAGE_TILING_OPTIMAL;
};

// A 2-D image, still without memory, and a view of all its levels.
VkImage vk_make_image(const vk_image_desc_t& desc, const char* name);
VkMemoryRequirements vk_image_mem_needs(VkImage image);
VkImageView vk_make_image_view(VkImage image, VkFormat format, VkImageAspectFlags aspect, const char* name);

struct vk_image_use_t {
    VkAccessFlags access;
    VkImageLayout layout;
};

constexpr vk_image_use_t USE_NONE = {0, VK_IMAGE_LAYOUT_UNDEFINED};
constexpr vk_image_use_t USE_COPY_SOURCE = {VK_ACCESS_TRANSFER_READ_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL};
constexpr vk_image_use_t USE_COPY_TARGET = {VK_ACCESS_TRANSFER_WRITE_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL};
constexpr vk_image_use_t USE_SAMPLED = {VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};

// A barrier over all levels of a colour image, after all earlier commands and before all later ones.
void vk_cmd_image_transition(VkCommandBuffer commands, VkImage image, vk_image_use_t from, vk_image_use_t to);

// Makes what one stage wrote visible to another.
void vk_cmd_memory_barrier(VkCommandBuffer commands, VkPipelineStageFlags writer, VkAccessFlags written,
                           VkPipelineStageFlags reader, VkAccessFlags read);

// Sets live until the world's resources are released.
VkDescriptorSet vk_allocate_set(VkDescriptorSetLayout layout, const char* name);
void vk_write_image_set(VkDescriptorSet set, VkImageView view, VkSampler sampler);
void vk_write_buffer_set(VkDescriptorSet set, VkDescriptorType type, VkBuffer buffer, VkDeviceSize range);
