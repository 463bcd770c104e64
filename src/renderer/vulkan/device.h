// The life of the Vulkan back end, and what the rest of the renderer may know of the device.
#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>

struct video_config_t;

// What start-up settled. All zero while the back end is down.
struct vk_capabilities_t {
    bool ready;
    bool offscreen;            // the scene goes into an image of its own; only then can a minimized window be captured
    bool has_capture_image;    // read-back pixels have been through the gamma pass
    bool swap_can_clear;       // the fast sky may clear the colour attachment
    bool has_fragment_writes;  // flares can be tested
    uint32_t max_sets_bound;

    VkFormat present_format;
    VkFormat offscreen_format;
    VkFormat readback_format;
    VkFormat depth_stencil_format;
};

extern vk_capabilities_t vk_caps;

struct vk_statistics_t {
    uint64_t peak_stream_use;  // the most bytes of geometry in one frame
    uint32_t peak_push_bytes;
    uint32_t pipe_objects_made;
    uint32_t pipe_count;
    uint32_t pipe_world_start;
    uint32_t chunk_count;
};

// Brings the device up on the platform's window, for the render size in `config`, and fills in its device fields.
// `capture` is the size of what vk_read_pixels gives. Every failure is fatal.
void vk_startup(video_config_t& config, VkExtent2D window, VkExtent2D capture);

// To be called after vk_startup and after each vk_release_world_resources, before any texture is made.
void vk_alloc_persistent_descriptors();

// Frees the textures' memory, the samplers, the world's pipelines and every descriptor set, and forgets a frame that an
// error left open. The textures' images must be destroyed first.
void vk_release_world_resources();

// Destroys everything, however far start-up got.
void vk_shutdown();

// Does nothing without a device.
void vk_device_wait_idle();

vk_statistics_t vk_get_statistics();

// "VK_FORMAT_..." for the formats that the back end uses, else "#" and the number. Valid until the next call.
const char* vk_format_name(VkFormat format);
