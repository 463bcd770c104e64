/*
 * Turns the Vulkan steps the back end repeats into single calls on the device, command pool, queue
 * and descriptor pool held in the shared `vk` state, which must be filled in before they are used.
 * Results pass through vk_check or Fail, so callers get a usable object back and need no error
 * path. A buffer arrives complete, with bound memory, while an image is built in steps: make it,
 * ask what memory it needs, allocate and bind that, then make the view. The command helpers only
 * record barriers; the one-shot pair also submits and waits.
 */
#include "renderer/vulkan/helpers.h"

#include "base/error.h"
#include "base/text.h"

namespace {

// The one way out for failed calls. It is marked as never returning, so it relies on Com_Error not
// coming back from ERROR_FATAL.
[[noreturn]] void Fail(VkResult result, const char* call) {
    Com_Error(ERROR_FATAL, "Vulkan: %s returned %s", call, vk_result_name(result));
}

}  // namespace

void vk_check(VkResult result, const char* call) {
    // Vulkan's error codes are negative and its status codes positive, so VK_INCOMPLETE or
    // VK_SUBOPTIMAL_KHR passes here. A caller to whom such a status matters has to look at the
    // result itself.
    if (result < VK_SUCCESS) Fail(result, call);
}

void vk_name_object(const void* handle, VkDebugReportObjectTypeEXT type, const char* name) {
    // The entry point is null unless the debug marker extension was enabled, so without it naming
    // costs one test and callers need no check of their own.
    if (!yvkDebugMarkerSetObjectNameEXT || !handle) return;

    const VkDebugMarkerObjectNameInfoEXT info = {.sType = VK_STRUCTURE_TYPE_DEBUG_MARKER_OBJECT_NAME_INFO_EXT,
                                                 .objectType = type,
                                                 .object = reinterpret_cast<uintptr_t>(handle),
                                                 .pObjectName = name};
    yvkDebugMarkerSetObjectNameEXT(vk.device, &info);
}

// The buffer comes from the shared command pool, which Vulkan does not let two threads use at
// once. Each begin needs its vk_oneshot_submit, which is what gives the buffer back to the pool.
VkCommandBuffer vk_oneshot_begin() {
    const VkCommandBufferAllocateInfo allocation = {.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO,
                                                    .commandPool = vk.command_pool,
                                                    .level = VK_COMMAND_BUFFER_LEVEL_PRIMARY,
                                                    .commandBufferCount = 1};
    VkCommandBuffer commands;
    vk_check(yvkAllocateCommandBuffers(vk.device, &allocation, &commands), "yvkAllocateCommandBuffers");

    const VkCommandBufferBeginInfo begin = {.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO,
                                            .flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT};
    vk_check(yvkBeginCommandBuffer(commands, &begin), "yvkBeginCommandBuffer");
    return commands;
}

void vk_oneshot_submit(VkCommandBuffer commands) {
    vk_check(yvkEndCommandBuffer(commands), "yvkEndCommandBuffer");

    const VkSubmitInfo submit = {
        .sType = VK_STRUCTURE_TYPE_SUBMIT_INFO, .commandBufferCount = 1, .pCommandBuffers = &commands};
    vk_check(yvkQueueSubmit(vk.queue, 1, &submit, VK_NULL_HANDLE), "yvkQueueSubmit");
    // A command buffer may not be freed while it is pending, and no fence was given to the submit,
    // so the whole queue is drained first. That includes earlier submissions of any kind, which
    // makes this too slow for work done each frame.
    vk_check(yvkQueueWaitIdle(vk.queue), "yvkQueueWaitIdle");
    yvkFreeCommandBuffers(vk.device, vk.command_pool, 1, &commands);
}

VkSemaphore vk_make_semaphore(const char* name) {
    const VkSemaphoreCreateInfo info = {.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    VkSemaphore semaphore;
    vk_check(yvkCreateSemaphore(vk.device, &info, nullptr, &semaphore), "yvkCreateSemaphore");
    vk_name_object(semaphore, VK_DEBUG_REPORT_OBJECT_TYPE_SEMAPHORE_EXT, name);
    return semaphore;
}

void vk_wait_for_fence(VkFence fence, uint64_t nanoseconds) {
    const VkResult result = yvkWaitForFences(vk.device, 1, &fence, VK_FALSE, nanoseconds);
    // Running out of time gives VK_TIMEOUT, which is positive and would pass vk_check, so anything
    // but VK_SUCCESS is refused here.
    if (result != VK_SUCCESS) Fail(result, "yvkWaitForFences");
}

std::optional<uint32_t> vk_memory_type_or_none(uint32_t typeMask, VkMemoryPropertyFlags properties) {
    VkPhysicalDeviceMemoryProperties memory;
    yvkGetPhysicalDeviceMemoryProperties(vk.gpu, &memory);

    for (uint32_t type = 0; type < memory.memoryTypeCount; ++type) {
        // Bit n of the mask stands for memory type n. With mask 0b1010 only types 1 and 3 are
        // considered, and if type 1 lacks a requested property, 3 is returned. Comparing with
        // `properties` demands all the flags; a type may have others besides.
        if ((typeMask >> type & 1) && (memory.memoryTypes[type].propertyFlags & properties) == properties) return type;
    }
    // Nothing matched, which is no error here: the caller can ask again with fewer properties,
    // where vk_memory_type_required would stop the program.
    return std::nullopt;
}

uint32_t vk_memory_type_required(uint32_t typeMask, VkMemoryPropertyFlags properties) {
    const auto type = vk_memory_type_or_none(typeMask, properties);
    if (!type) Com_Error(ERROR_FATAL, "Vulkan: failed to find matching memory type with requested properties");
    return *type;
}

// The size and the type must come from the memory requirements of what will be bound here.
// `dedicatedTo` ties the allocation to one image, which must then be bound at offset 0 and share
// the memory with nothing else.
VkDeviceMemory vk_allocate_memory(VkDeviceSize size, uint32_t type, const char* name, VkImage dedicatedTo) {
    const VkMemoryDedicatedAllocateInfoKHR dedicated = {.sType = VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO_KHR,
                                                        .image = dedicatedTo};
    // The dedicated structure is chained only when there is an image and the extension was
    // enabled; otherwise this is an ordinary allocation and `dedicatedTo` has no effect.
    const VkMemoryAllocateInfo info = {.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO,
                                       .pNext = dedicatedTo && vk.use_dedicated_alloc ? &dedicated : nullptr,
                                       .allocationSize = size,
                                       .memoryTypeIndex = type};
    VkDeviceMemory memory;
    vk_check(yvkAllocateMemory(vk.device, &info, nullptr, &memory), "yvkAllocateMemory");
    vk_name_object(memory, VK_DEBUG_REPORT_OBJECT_TYPE_DEVICE_MEMORY_EXT, name);
    return memory;
}

uint8_t* vk_map_memory(VkDeviceMemory memory) {
    void* bytes;
    // Vulkan allows a memory object to be mapped only once at a time, so this must not be called
    // for a buffer whose `mapped` is already set.
    vk_check(yvkMapMemory(vk.device, memory, 0, VK_WHOLE_SIZE, 0, &bytes), "yvkMapMemory");
    return static_cast<uint8_t*>(bytes);
}

vk_buffer_t vk_make_buffer(VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags properties,
                           const char* name) {
    vk_buffer_t buffer = {.size = size};
    const VkBufferCreateInfo info = {.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO, .size = size, .usage = usage};
    vk_check(yvkCreateBuffer(vk.device, &info, nullptr, &buffer.handle), "yvkCreateBuffer");
    vk_name_object(buffer.handle, VK_DEBUG_REPORT_OBJECT_TYPE_BUFFER_EXT, name);

    VkMemoryRequirements needs;
    yvkGetBufferMemoryRequirements(vk.device, buffer.handle, &needs);
    // The allocation follows the reported needs, which may exceed the size asked for because of
    // alignment; `buffer.size` keeps the requested size. The mask in the needs limits the choice
    // of type to those this buffer can be bound to.
    buffer.memory = vk_allocate_memory(needs.size, vk_memory_type_required(needs.memoryTypeBits, properties),
                                       Str_Format("%s memory", name).c_str());
    vk_check(yvkBindBufferMemory(vk.device, buffer.handle, buffer.memory, 0), "yvkBindBufferMemory");

    // Host-visible memory stays mapped for the buffer's whole life, so writers use `mapped`
    // directly. For other memory it stays null.
    if (properties & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) buffer.mapped = vk_map_memory(buffer.memory);
    return buffer;
}

void vk_drop_buffer(vk_buffer_t& buffer) {
    // The buffer goes before the memory it is bound to. Freeing the memory also ends its mapping,
    // so there is no unmap call. The device must have finished with the buffer by now.
    vk_destroy(yvkDestroyBuffer, buffer.handle);
    vk_destroy(yvkFreeMemory, buffer.memory);
    // Clears the size and the mapped pointer too, so nothing points into freed memory and a second
    // drop does nothing.
    buffer = {};
}

VkImage vk_make_image(const vk_image_desc_t& desc, const char* name) {
    // The initial layout is left at zero, which is VK_IMAGE_LAYOUT_UNDEFINED, so the first
    // transition of a new image has to start from USE_NONE.
    const VkImageCreateInfo info = {.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO,
                                    .imageType = VK_IMAGE_TYPE_2D,
                                    .format = desc.format,
                                    .extent = {desc.size.width, desc.size.height, 1},
                                    .mipLevels = desc.levels,
                                    .arrayLayers = 1,
                                    .samples = desc.samples,
                                    .tiling = desc.tiling,
                                    .usage = desc.usage};
    VkImage image;
    vk_check(yvkCreateImage(vk.device, &info, nullptr, &image), "yvkCreateImage");
    vk_name_object(image, VK_DEBUG_REPORT_OBJECT_TYPE_IMAGE_EXT, name);
    return image;
}

VkMemoryRequirements vk_image_mem_needs(VkImage image) {
    VkMemoryDedicatedRequirementsKHR dedicated = {.sType = VK_STRUCTURE_TYPE_MEMORY_DEDICATED_REQUIREMENTS_KHR};
    VkMemoryRequirements2KHR needs = {.sType = VK_STRUCTURE_TYPE_MEMORY_REQUIREMENTS_2_KHR, .pNext = &dedicated};

    // The extended query exists only with its extension. vk_open_device clears this flag when the
    // entry point could not be found, so the flag alone decides here.
    if (vk.use_dedicated_alloc) {
        const VkImageMemoryRequirementsInfo2KHR info = {.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_REQUIREMENTS_INFO_2_KHR,
                                                        .image = image};
        yvkGetImageMemoryRequirements2KHR(vk.device, &info, &needs);
    } else {
        yvkGetImageMemoryRequirements(vk.device, image, &needs.memoryRequirements);
    }
    return needs.memoryRequirements;
}

VkImageView vk_make_image_view(VkImage image, VkFormat format, VkImageAspectFlags aspect, const char* name) {
    // Vulkan requires the image to have its memory bound before a view is made of it. The
    // component mapping is left at zero, which keeps the channels as they are.
    const VkImageViewCreateInfo info = {.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO,
                                        .image = image,
                                        .viewType = VK_IMAGE_VIEW_TYPE_2D,
                                        .format = format,
                                        .subresourceRange = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, 1}};
    VkImageView view;
    vk_check(yvkCreateImageView(vk.device, &info, nullptr, &view), "yvkCreateImageView");
    vk_name_object(view, VK_DEBUG_REPORT_OBJECT_TYPE_IMAGE_VIEW_EXT, name);
    return view;
}

void vk_cmd_image_transition(VkCommandBuffer commands, VkImage image, vk_image_use_t from, vk_image_use_t to) {
    // `from` must name the layout the image is really in, or USE_NONE when its old contents may be
    // lost. The aspect is fixed to colour, so depth images need a barrier of their own.
    const VkImageMemoryBarrier barrier = {
        .sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER,
        .srcAccessMask = from.access,
        .dstAccessMask = to.access,
        .oldLayout = from.layout,
        .newLayout = to.layout,
        .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
        .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
        .image = image,
        .subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, VK_REMAINING_MIP_LEVELS, 0, 1}};

    // "All commands" leaves the host out.
    const VkPipelineStageFlags readers =
        to.access & VK_ACCESS_HOST_READ_BIT ? VK_PIPELINE_STAGE_HOST_BIT : VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    yvkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, readers, 0, 0, nullptr, 0, nullptr, 1,
                          &barrier);
}

void vk_cmd_memory_barrier(VkCommandBuffer commands, VkPipelineStageFlags writer, VkAccessFlags written,
                           VkPipelineStageFlags reader, VkAccessFlags read) {
    // A global barrier with no layout change, which suits buffers; images that change use go
    // through vk_cmd_image_transition.
    const VkMemoryBarrier barrier = {
        .sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER, .srcAccessMask = written, .dstAccessMask = read};
    yvkCmdPipelineBarrier(commands, writer, reader, 0, 1, &barrier, 0, nullptr, 0, nullptr);
}

VkDescriptorSet vk_allocate_set(VkDescriptorSetLayout layout, const char* name) {
    const VkDescriptorSetAllocateInfo info = {.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO,
                                              .descriptorPool = vk.descriptor_pool,
                                              .descriptorSetCount = 1,
                                              .pSetLayouts = &layout};
    VkDescriptorSet set;
    // The pool has a fixed capacity, and running out of it is an error result, hence fatal.
    vk_check(yvkAllocateDescriptorSets(vk.device, &info, &set), "yvkAllocateDescriptorSets");
    vk_name_object(set, VK_DEBUG_REPORT_OBJECT_TYPE_DESCRIPTOR_SET_EXT, name);
    return set;
}

void vk_write_image_set(VkDescriptorSet set, VkImageView view, VkSampler sampler) {
    // The set records the layout the image will have when a shader reads it, so the image must
    // have been moved to USE_SAMPLED by then. As with any plain descriptor update, the set must
    // not be in use by commands still pending.
    const VkDescriptorImageInfo image = {sampler, view, USE_SAMPLED.layout};
    const VkWriteDescriptorSet write = {.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                        .dstSet = set,
                                        .descriptorCount = 1,
                                        .descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER,
                                        .pImageInfo = &image};
    yvkUpdateDescriptorSets(vk.device, 1, &write, 0, nullptr);
}

void vk_write_buffer_set(VkDescriptorSet set, VkDescriptorType type, VkBuffer buffer, VkDeviceSize range) {
    // The range starts at the beginning of the buffer. With a dynamic descriptor type the offset
    // given at bind time is added to it, so `range` is then the size of the window that a shader
    // sees, not that of the whole buffer.
    const VkDescriptorBufferInfo info = {buffer, 0, range};
    const VkWriteDescriptorSet write = {.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                        .dstSet = set,
                                        .descriptorCount = 1,
                                        .descriptorType = type,
                                        .pBufferInfo = &info};
    yvkUpdateDescriptorSets(vk.device, 1, &write, 0, nullptr);
}
