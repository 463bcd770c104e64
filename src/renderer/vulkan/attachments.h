// The images of `vk_targets`, all in one block of memory.
#pragma once

#include <vulkan/vulkan_core.h>

void vk_make_offscreen_targets();
void vk_drop_offscreen_targets();

// Bloom image 0 has the capture size; each pair after it has half the size of the one before.
VkExtent2D vk_bloom_image_size(uint32_t index);
