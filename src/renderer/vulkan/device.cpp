/*
 * Starts and stops the Vulkan back end, keeping its state in the globals `vk` and `vk_caps`.
 * Start-up first records the settings, then opens the device, then fits the settings to its
 * limits, and after that makes the pools, layouts, buffers, programs and window objects.
 * Descriptor sets are allocated later and go in bulk when the world is released, so they must be
 * allocated again after each release. Shutdown destroys what was made and zeroes both globals.
 */
#include "renderer/vulkan/device.h"

#include <algorithm>
#include <array>
#include <bit>

#include "abi/video_config.h"
#include "renderer/images/image.h"
#include "renderer/imports.h"
#include "renderer/variables.h"
#include "renderer/vulkan/buffers.h"
#include "renderer/vulkan/draw_state.h"
#include "renderer/vulkan/frame_sync.h"
#include "renderer/vulkan/instance.h"
#include "renderer/vulkan/pipeline_table.h"
#include "renderer/vulkan/post_process.h"
#include "renderer/vulkan/programs.h"
#include "renderer/vulkan/read_back.h"
#include "renderer/vulkan/texture_memory.h"

vk_capabilities_t vk_caps;

namespace {

constexpr uint32_t MAX_TEXTURE_SIZE = 2048;
constexpr uint32_t MAX_TEXTURE_UNITS = 8;
// Vulkan promises at least 4 sets on every device.
constexpr uint32_t GUARANTEED_SETS = 4;
constexpr int STENCIL_BITS = 8;
constexpr int SHORT_DEPTH_BITS = 16;

constexpr uint32_t SCREEN_MAP_DIVISOR = 16;
constexpr uint32_t SCREEN_MAP_MIN_SIDE = 4;
constexpr uint32_t SCREEN_MAP_SAMPLES = 4;

// The textures, the scene, the screen map and the bloom images.
constexpr uint32_t IMAGE_SETS = MAX_DRAWIMAGES + 2 + (1 + BLUR_PASSES);

// The values of `r_renderScale`. Their order matters: everything from SCALE_LINEAR up is taken as
// linear.
enum renderScale_t { SCALE_OFF, SCALE_NEAREST, SCALE_NEAREST_WITH_BARS, SCALE_LINEAR, SCALE_LINEAR_WITH_BARS };

void TakeSettings(video_config_t& config, VkExtent2D window, VkExtent2D capture) {
    vk.window_size = window;
    vk.capture_size = capture;
    vk.render_size = {static_cast<uint32_t>(config.render_width), static_cast<uint32_t>(config.render_height)};
    // A render size of 1920x1080 gives 120x67; a side of 48 would give 3 and is raised to 4.
    vk.smap_size = {std::max(vk.render_size.width / SCREEN_MAP_DIVISOR, SCREEN_MAP_MIN_SIDE),
                    std::max(vk.render_size.height / SCREEN_MAP_DIVISOR, SCREEN_MAP_MIN_SIDE)};

    vk.short_depth = config.depth_bits == SHORT_DEPTH_BITS;
    vk.has_stencil = r_stencilbits->intValue > 0;
    // Any positive request counts as a full 8 bits, and the config is told so.
    config.stencil_bits = vk.has_stencil ? STENCIL_BITS : 0;

    vk_caps.offscreen = r_fbo->intValue != 0;
    vk_caps.has_capture_image = vk_caps.offscreen && r_ext_supersample->intValue;
    // Like the capture image, bloom is off whenever offscreen rendering is.
    vk.bloom = vk_caps.offscreen && r_bloom->intValue;

    const int scale = r_renderScale->intValue;
    const bool scaled = vk.render_size.width != window.width || vk.render_size.height != window.height;
    vk.keep_aspect = scaled && (scale == SCALE_NEAREST_WITH_BARS || scale == SCALE_LINEAR_WITH_BARS);
    // With a capture image and scaling off, the output is filtered even when the window and render
    // sizes agree.
    vk.output_linear = (scaled && scale >= SCALE_LINEAR) || (vk_caps.has_capture_image && scale == SCALE_OFF);
}

// The least supported count that is enough, or else the greatest. Each count is a bit of the mask.
VkSampleCountFlagBits SampleCountFor(uint32_t wanted) {
    VkSampleCountFlags supported = vk.limits.framebufferColorSampleCounts & vk.limits.framebufferDepthSampleCounts;
    // A count must suit each attachment of a pass, stencil included when there is one.
    if (vk.has_stencil) supported &= vk.limits.framebufferStencilSampleCounts;

    // Clears the bits below the wanted count. Wanting 6 rounds up to 8: if 1, 4 and 8 are
    // supported, 8 is left and chosen; if 1, 2 and 4 are, nothing is left and the greatest, 4, is
    // taken.
    const VkSampleCountFlags enough = supported & ~(std::bit_ceil(wanted) - 1);
    return static_cast<VkSampleCountFlagBits>(enough ? 1u << std::countr_zero(enough) : std::bit_floor(supported));
}

// Needs both the settings and `vk.limits`, so it runs after the device is open.
void TakeLimits(video_config_t& config) {
    const bool multisampled = vk_caps.offscreen && r_ext_multisample->intValue > 0;
    // A setting of 1 asks for 2 samples, since 1 would be no multisampling.
    vk.main_samples = multisampled ? SampleCountFor(std::max(r_ext_multisample->intValue, 2)) : VK_SAMPLE_COUNT_1_BIT;
    vk.smap_samples = SampleCountFor(SCREEN_MAP_SAMPLES);
    if (multisampled) ri.Printf(PRINTLEVEL_ALL, "...using %ix MSAA\n", vk.main_samples);

    vk_caps.max_sets_bound = vk.limits.maxBoundDescriptorSets;
    // With fewer sets than slots, the slots from 4 up are left out of the main pipeline layout,
    // and vk_set_descriptor_slot ignores them.
    vk.set_count = vk_caps.max_sets_bound >= SLOT_COUNT ? SLOT_COUNT : GUARANTEED_SETS;

    const uint32_t textureSize = std::min(vk.limits.maxImageDimension2D, MAX_TEXTURE_SIZE);
    const uint32_t samplers = vk.limits.maxPerStageDescriptorSamplers;
    // The mip levels of the largest texture: 2048 gives 12, for sides of 2048 down to 1.
    vk.mip_lod_limit = static_cast<float>(std::bit_width(textureSize));
    config.max_texture_size = static_cast<int32_t>(textureSize);
    // An unlimited sampler count says nothing of use, so the set limit stands in for it; 16
    // samplers are cut to 8 units.
    config.texture_units =
        static_cast<int32_t>(std::min(samplers == UINT32_MAX ? vk_caps.max_sets_bound : samplers, MAX_TEXTURE_UNITS));
    config.texture_compression = 0;
    config.texture_env_add = 1;
}

void MakePools() {
    const VkCommandPoolCreateInfo commands = {
        .sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO,
        .flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT | VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT,
        .queueFamilyIndex = vk.gfx_family};
    vk_check(yvkCreateCommandPool(vk.device, &commands, nullptr, &vk.command_pool), "yvkCreateCommandPool");
    vk_name_object(vk.command_pool, VK_DEBUG_REPORT_OBJECT_TYPE_COMMAND_POOL_EXT, "command pool");

    const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, IMAGE_SETS},
                                          {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, FRAMES_IN_FLIGHT},
                                          {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC, 1}};
    // Each set holds one descriptor, so `maxSets` is the sum of the counts above. Sets cannot be
    // freed singly from a pool without the free flag; they go when the pool is reset or destroyed.
    const VkDescriptorPoolCreateInfo sets = {.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
                                             .maxSets = IMAGE_SETS + FRAMES_IN_FLIGHT + 1,
                                             .poolSizeCount = std::size(sizes),
                                             .pPoolSizes = sizes};
    vk_check(yvkCreateDescriptorPool(vk.device, &sets, nullptr, &vk.descriptor_pool), "yvkCreateDescriptorPool");

    const VkPipelineCacheCreateInfo cache = {.sType = VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    vk_check(yvkCreatePipelineCache(vk.device, &cache, nullptr, &vk.pipeline_cache), "yvkCreatePipelineCache");
}

VkDescriptorSetLayout vk_make_set_layout(VkDescriptorType type, VkShaderStageFlags stages) {
    const VkDescriptorSetLayoutBinding binding = {0, type, 1, stages};
    const VkDescriptorSetLayoutCreateInfo info = {
        .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO, .bindingCount = 1, .pBindings = &binding};
    VkDescriptorSetLayout layout;
    vk_check(yvkCreateDescriptorSetLayout(vk.device, &info, nullptr, &layout), "yvkCreateDescriptorSetLayout");
    return layout;
}

VkPipelineLayout MakePipelineLayout(std::span<const VkDescriptorSetLayout> sets, uint32_t pushBytes, const char* name) {
    // A `pushBytes` of 0 turns into a range count of 0, and this range is then ignored.
    const VkPushConstantRange push = {VK_SHADER_STAGE_VERTEX_BIT, 0, pushBytes};
    const VkPipelineLayoutCreateInfo info = {.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO,
                                             .setLayoutCount = static_cast<uint32_t>(sets.size()),
                                             .pSetLayouts = sets.data(),
                                             .pushConstantRangeCount = pushBytes > 0,
                                             .pPushConstantRanges = &push};
    VkPipelineLayout layout;
    vk_check(yvkCreatePipelineLayout(vk.device, &info, nullptr, &layout), "yvkCreatePipelineLayout");
    vk_name_object(layout, VK_DEBUG_REPORT_OBJECT_TYPE_PIPELINE_LAYOUT_EXT, name);
    return layout;
}

void MakeLayouts() {
    constexpr VkShaderStageFlags FRAGMENT = VK_SHADER_STAGE_FRAGMENT_BIT;
    vk.texture_set_layout = vk_make_set_layout(VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, FRAGMENT);
    vk.uniform_set_layout =
        vk_make_set_layout(VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, VK_SHADER_STAGE_VERTEX_BIT | FRAGMENT);
    vk.storage_set_layout = vk_make_set_layout(VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC, FRAGMENT);

    // Every slot starts as a texture, and the two that are not are then overwritten.
    std::array<VkDescriptorSetLayout, SLOT_COUNT> slots;
    slots.fill(vk.texture_set_layout);
    slots[SLOT_STORAGE] = vk.storage_set_layout;
    slots[SLOT_UNIFORMS] = vk.uniform_set_layout;
    const auto textures = std::span{slots}.subspan(SLOT_TEXTURE0);

    vk.pipeline_layout = MakePipelineLayout(std::span{slots}.first(vk.set_count), vk_matrix_t::extent * sizeof(float),
                                            "pipeline layout - main");
    vk.pipeline_layout_post_process = MakePipelineLayout(textures.first(1), 0, "pipeline layout - post-processing");
    // The blend takes a leading part of the texture slots, so BLOOM_LEVELS may not exceed their
    // number.
    vk.pipeline_layout_blend = MakePipelineLayout(textures.first(BLOOM_LEVELS), 0, "pipeline layout - blend");
}

void DropDeviceObjects() {
    // This may follow a lost device, so a failure must not stop it.
    yvkDeviceWaitIdle(vk.device);

    // The pools take their command buffers and descriptor sets with them.
    vk_destroy(yvkDestroyCommandPool, vk.command_pool);
    vk_destroy(yvkDestroyDescriptorPool, vk.descriptor_pool);
    vk_drop_window_objects();
    vk_drop_all_pipelines();
    vk_drop_read_back();
    vk_release_texture_memory(false);
    vk_drop_buffers();
    vk_drop_frame_sync();
    vk_drop_shader_modules();

    // The cache and the layouts go after the pipelines that were made with them.
    vk_destroy(yvkDestroyPipelineCache, vk.pipeline_cache);
    for (VkPipelineLayout* layout :
         {&vk.pipeline_layout, &vk.pipeline_layout_post_process, &vk.pipeline_layout_blend}) {
        vk_destroy(yvkDestroyPipelineLayout, *layout);
    }
    for (VkDescriptorSetLayout* layout : {&vk.texture_set_layout, &vk.uniform_set_layout, &vk.storage_set_layout}) {
        vk_destroy(yvkDestroyDescriptorSetLayout, *layout);
    }
}

}  // namespace

void vk_startup(video_config_t& config, VkExtent2D window, VkExtent2D capture) {
    TakeSettings(config, window, capture);
    vk_open_device(config);
    TakeLimits(config);

    MakePools();
    MakeLayouts();
    vk_make_frame_sync();
    vk_make_buffers();
    vk_make_shader_modules();
    vk_make_window_objects();
    // Set last: until then vk_device_wait_idle and vk_set_2d_view do nothing.
    vk_caps.ready = true;
}

void vk_alloc_persistent_descriptors() {
    vk_alloc_buffer_descriptors();
    vk_alloc_post_sets();
    vk_write_post_sets();
}

void vk_release_world_resources() {
    if (vk_caps.ready) {
        // Vulkan allows the reset below once no pending commands use the sets.
        vk_device_wait_idle();
        vk_abandon_frame();
        // Frees the persistent sets along with the textures', so vk_alloc_persistent_descriptors
        // has to follow before anything is drawn.
        vk_check(yvkResetDescriptorPool(vk.device, vk.descriptor_pool, 0), "yvkResetDescriptorPool");
    }
    vk_release_texture_memory(true);
    vk_drop_world_pipelines();
    vk_reset_stream_statistics();
    vk_reset_push_statistics();
}

void vk_shutdown() {
    // Without this entry point the device calls are skipped, since start-up may have failed before
    // they were loaded.
    if (yvkQueuePresentKHR) DropDeviceObjects();
    vk_close_device();
    vk = {};
    vk_caps = {};
}

void vk_device_wait_idle() {
    if (vk_caps.ready) vk_check(yvkDeviceWaitIdle(vk.device), "yvkDeviceWaitIdle");
}

vk_statistics_t vk_get_statistics() {
    vk_statistics_t statistics = {.peak_stream_use = vk_peak_stream_use(),
                                  .peak_push_bytes = vk_peak_push_bytes(),
                                  .chunk_count = vk_texture_chunk_count()};
    vk_count_pipelines(statistics);
    return statistics;
}
