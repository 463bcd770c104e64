// Textures on the device. Their memory and samplers belong to the world and go with vk_release_world_resources.
// Without a device a texture is no more than its description.
#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <span>

enum vk_texture_filter_t : int32_t {
    FILTER_NEAREST,
    FILTER_LINEAR,
    FILTER_NEAREST_MIPMAP_NEAREST,
    FILTER_LINEAR_MIPMAP_NEAREST,
    FILTER_NEAREST_MIPMAP_LINEAR,
    FILTER_LINEAR_MIPMAP_LINEAR,
};

struct vk_texture_mode_t {
    vk_texture_filter_t minify = FILTER_LINEAR_MIPMAP_NEAREST;
    vk_texture_filter_t magnify = FILTER_LINEAR;  // nearest or linear

    bool operator==(const vk_texture_mode_t&) const = default;
};

struct vk_texture_desc_t {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 1;
    VkFormat format = VK_FORMAT_R8G8B8A8_UNORM;
    VkSamplerAddressMode wrap = VK_SAMPLER_ADDRESS_MODE_REPEAT;
};

struct vk_texture_t {
    vk_texture_desc_t desc;
    VkImage handle = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkDescriptorSet descriptor = VK_NULL_HANDLE;  // stays when the image is made again
    bool filled = false;                          // the image has been uploaded since it was made
    uint64_t setup_serial = 0;                    // of the frame's setup commands that last copied into it
};

// Makes the image, in place of the one that the texture may have. `mode` applies when it has more than one level.
// An open frame that has drawn with the old image must be abandoned first.
void vk_create_texture_image(vk_texture_t& texture, const vk_texture_desc_t& desc, vk_texture_mode_t mode,
                             const char* name);

// Replaces the whole content: every level, largest first, tightly packed. It returns when the device has it, except
// that in an open frame new content for a filled image goes ahead of the frame's draws, all of which see it; a frame
// that is dropped keeps the old content.
void vk_upload_image_levels(vk_texture_t& texture, std::span<const uint8_t> texels);

// Applies another texture mode. The device must be idle.
void vk_set_image_sampler(const vk_texture_t& texture, vk_texture_mode_t mode);

// The device must be idle. The memory returns only with the world's.
void vk_destroy_texture_image(vk_texture_t& texture);
