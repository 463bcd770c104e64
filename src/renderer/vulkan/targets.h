// What is drawn into: the attachments, and for each pass of a frame its render pass and framebuffers.
#pragma once

#include <vulkan/vulkan_core.h>

#include <array>
#include <vector>

#include "renderer/vulkan/state.h"

struct vk_attachment_t {
    VkImage image;
    VkImageView view;
};

struct vk_target_t {
    VkRenderPass pass;
    VkExtent2D size;

    // One; or, when it draws into the window, one for each swapchain image.
    std::vector<VkFramebuffer> framebuffers;
};

// What the settings do not call for is null.
struct vk_targets_t {
    vk_attachment_t color, multisampled, depth;
    vk_attachment_t smap_color, smap_multisampled, smap_depth;
    vk_attachment_t capture_image;
    std::array<vk_attachment_t, 1 + BLUR_PASSES> bloom_images;  // the extraction's, then each blur pass's
    VkDeviceMemory memory;

    vk_target_t main, post_bloom, screenmap, bloom_extract, capture, gamma;
    std::array<vk_target_t, BLUR_PASSES> blur;
};

inline vk_targets_t vk_targets;

// After the swapchain, and before it goes.
void vk_make_targets();
void vk_drop_targets();

// Begins the target's pass in the open frame. What it clears, it clears to zero.
void vk_open_pass(const vk_target_t& target, uint32_t swapchainIndex = 0);
