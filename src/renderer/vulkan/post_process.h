// The full-screen passes over an off-screen scene: bloom, the capture image and the window's image.
#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>

// These do nothing unless the scene is rendered off screen. They follow the making of the targets.
void vk_make_post_pipelines();
void vk_drop_post_pipelines();
void vk_alloc_post_sets();
void vk_write_post_sets();

VkDescriptorSet vk_screen_map_set();

// Each is recorded between render passes. The first leaves the post-bloom pass open.
void vk_record_bloom_chain();
void vk_record_capture_pass();
void vk_record_gamma_pass(uint32_t swapchainIndex);
