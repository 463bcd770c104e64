// The window's images, and the formats that follow from what its surface offers.
#pragma once

#include <vulkan/vulkan_core.h>

#include <vector>

struct vk_swapchain_image_t {
    VkImage image;
    VkImageView view;

    // Presenting waits on it. Only acquiring this image again proves that the wait is over, so each has its own.
    VkSemaphore rendering_finished;
};

struct vk_swapchain_t {
    VkSwapchainKHR handle;  // null while the window has no area
    VkExtent2D extent;      // not the window's size at start-up, once that has been changed
    std::vector<vk_swapchain_image_t> images;
};

inline vk_swapchain_t vk_swapchain;

// Chooses the two surface formats for `vk.gpu`. False, with a message, when the surface offers none.
bool vk_pick_surface_formats();

// Chooses the formats of the attachments and of read-back.
void get_depth_format();

bool vk_surface_has_area();

// How many images to ask for: three, or the surface's least when that is more, within its most. Every image that the
// swapchain is made with is kept.
uint32_t vk_swapchain_image_count(const VkSurfaceCapabilitiesKHR& caps);

void create_swapchain();
void vk_drop_swapchain_objects();
