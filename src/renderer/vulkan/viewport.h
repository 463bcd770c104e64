// From a view's rectangles, which a module chose, to ones that the device may be given.
#pragma once

#include <vulkan/vulkan_core.h>

#include "renderer/vulkan/draw.h"

// In render pixels, from the bottom left.
struct vk_pixel_rect_t {
    int x, y, width, height;
};

struct vk_view_t {
    vk_pixel_rect_t viewport;
    vk_pixel_rect_t scissor;
};

struct vk_view_rects_t {
    VkViewport viewport;
    VkRect2D scissor;  // all zero when nothing of the view can be drawn
};

// For a pass that holds the whole picture at `passSize`, of which `area` exists.
vk_view_rects_t vk_view_rects(const vk_view_t& view, VkExtent2D passSize, VkExtent2D area);

// The viewport with the depths of that range.
VkViewport vk_viewport(VkViewport viewport, vk_depth_range_t range);
