// What the files of the back end know of the device. Nothing outside this folder includes it.
#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>

#include "renderer/vulkan/device.h"

// While the device renders one frame, the next is recorded.
constexpr uint32_t FRAMES_IN_FLIGHT = 2;

constexpr uint32_t BLOOM_LEVELS = 4;
constexpr uint32_t BLUR_PASSES = 2 * BLOOM_LEVELS;

struct vk_state_t {
    VkInstance instance;
    VkSurfaceKHR surface;
    VkPhysicalDevice gpu;
    VkPhysicalDeviceLimits limits;
    VkDevice device;
    uint32_t gfx_family;
    VkQueue queue;

    bool has_wide_lines;
    bool has_aniso;
    bool use_dedicated_alloc;
    bool has_debug_names;

    // Settled at start-up, because the attachments and render passes are made for them.
    VkExtent2D window_size;
    VkExtent2D render_size;
    VkExtent2D capture_size;
    VkExtent2D smap_size;
    VkSampleCountFlagBits main_samples;
    VkSampleCountFlagBits smap_samples;
    bool has_stencil;
    bool short_depth;
    bool bloom;
    bool keep_aspect;    // a scaled image leaves black bars
    bool output_linear;  // a scaled image is filtered
    float mip_lod_limit;

    VkSurfaceFormatKHR main_surface_format;
    VkSurfaceFormatKHR swap_surface_format;
    bool readback_blit;
    int overbright_shift;

    VkCommandPool command_pool;
    VkDescriptorPool descriptor_pool;
    VkDescriptorSetLayout texture_set_layout;
    VkDescriptorSetLayout uniform_set_layout;
    VkDescriptorSetLayout storage_set_layout;
    uint32_t set_count;  // of `pipeline_layout`
    VkPipelineLayout pipeline_layout;
    VkPipelineLayout pipeline_layout_post_process;
    VkPipelineLayout pipeline_layout_blend;
    VkPipelineCache pipeline_cache;

    VkCommandBuffer cmd;  // of the open frame; null between frames
};

inline vk_state_t vk;
