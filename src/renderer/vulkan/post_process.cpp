/*
 * Draws the offscreen colour image through full-screen passes: to the window with gamma
 * correction, to a capture image, and through a bloom chain that extracts, blurs and adds light.
 * Pipelines and descriptor sets are kept in `post`, and the recording functions read them while
 * they write commands to vk.cmd. The sets must be allocated before they are written, and both sets
 * and pipelines must be ready before a pass is recorded. The settings are built into the
 * pipelines, so a changed setting takes effect only when they are made again.
 */
#include "renderer/vulkan/post_process.h"

#include <array>

#include "base/text.h"
#include "renderer/imports.h"
#include "renderer/variables.h"
#include "renderer/vulkan/frame.h"
#include "renderer/vulkan/helpers.h"
#include "renderer/vulkan/pipeline_table.h"
#include "renderer/vulkan/programs.h"
#include "renderer/vulkan/targets.h"
#include "renderer/vulkan/texture_memory.h"

namespace {

// These numbers are shared with the fragment programs.
enum constant_t : uint32_t {
    CONSTANT_INVERSE_GAMMA,
    CONSTANT_OVERBRIGHT_SCALE,
    CONSTANT_GREYSCALE,
    CONSTANT_BLOOM_THRESHOLD,
    CONSTANT_BLOOM_INTENSITY,
    CONSTANT_DITHER,
    // Takes up ids 6, 7 and 8, so a constant added after it has to start at 9.
    CONSTANT_RED_STEPS,  // then green and blue
};
// The blur program has its own numbering, which starts at 0 again.
enum blurConstant_t : uint32_t { CONSTANT_STEP_S, CONSTANT_STEP_T };

constexpr float BLUR_TAP_TEXELS = 1.2f;
constexpr uint32_t STRIP_VERTEXES = 4;

struct {
    VkPipeline gamma_pipe;
    VkPipeline capture_pipe;
    VkPipeline extract_pipe;
    std::array<VkPipeline, BLUR_PASSES> blur_pipes;
    VkPipeline bloom_mix_pipe;

    VkDescriptorSet color_descriptor;
    VkDescriptorSet screen_map_descriptor;
    // The first is the source of the first blur pass, and the one at i + 1 is what blur pass i has
    // drawn.
    std::array<VkDescriptorSet, 1 + BLUR_PASSES> bloom_image_descriptor;
} post;

// The largest red, green and blue values.
std::array<int, 3> vk_channel_ranges(VkFormat format) {
    // Each value is two to the power of the channel's bits, less one: 5, 6 and 5 bits give 31, 63
    // and 31. The 8-bit formats leave the switch for the common return, and an unknown format
    // joins them after a message.
    switch (format) {
    case VK_FORMAT_B4G4R4A4_UNORM_PACK16:
    case VK_FORMAT_R4G4B4A4_UNORM_PACK16: return {15, 15, 15};
    case VK_FORMAT_R5G6B5_UNORM_PACK16:
    case VK_FORMAT_B5G6R5_UNORM_PACK16: return {31, 63, 31};
    case VK_FORMAT_R5G5B5A1_UNORM_PACK16:
    case VK_FORMAT_B5G5R5A1_UNORM_PACK16:
    case VK_FORMAT_A1R5G5B5_UNORM_PACK16: return {31, 31, 31};
    case VK_FORMAT_A2R10G10B10_UNORM_PACK32:
    case VK_FORMAT_A2B10G10R10_UNORM_PACK32: return {1023, 1023, 1023};
    case VK_FORMAT_R16G16B16A16_UNORM:
    case VK_FORMAT_R16G16B16A16_SNORM: return {65535, 65535, 65535};
    case VK_FORMAT_R8G8B8A8_UNORM:
    case VK_FORMAT_R8G8B8A8_SNORM:
    case VK_FORMAT_R8G8B8A8_SRGB:
    case VK_FORMAT_B8G8R8A8_UNORM:
    case VK_FORMAT_B8G8R8A8_SNORM:
    case VK_FORMAT_B8G8R8A8_SRGB:
    case VK_FORMAT_A8B8G8R8_UNORM_PACK32:
    case VK_FORMAT_A8B8G8R8_SNORM_PACK32:
    case VK_FORMAT_A8B8G8R8_SRGB_PACK32: break;
    default: ri.Printf(PRINTLEVEL_ALL, "Format %s not recognized, dither to assume 8bpc\n", vk_format_name(format));
    }
    return {255, 255, 255};
}

// One set of constants serves the gamma, capture, extraction and mix programs.
vk_constants_t CurrentConstants() {
    vk_constants_t constants;
    constants.SetFloat(CONSTANT_INVERSE_GAMMA, 1 / r_gamma->floatValue);
    // A shift of 1 gives 2, which undoes the identity light of 0.5 that ConstantsOf builds into
    // the scene's pipelines.
    constants.SetFloat(CONSTANT_OVERBRIGHT_SCALE, static_cast<float>(1 << vk.overbright_shift));
    constants.SetFloat(CONSTANT_GREYSCALE, r_greyscale->floatValue);
    constants.SetFloat(CONSTANT_BLOOM_THRESHOLD, r_bloom_threshold->floatValue);
    constants.SetFloat(CONSTANT_BLOOM_INTENSITY, r_bloom_intensity->floatValue);
    constants.SetInt(CONSTANT_DITHER, r_dither->intValue);

    uint32_t id = CONSTANT_RED_STEPS;
    for (const int steps : vk_channel_ranges(vk_caps.present_format)) constants.SetInt(id++, steps);
    return constants;
}

// The recipe names no vertex bindings or attributes, so the vertex program gets no vertex data and
// has to find the corners from the vertex number alone.
vk_pipeline_recipe_t FullScreen(const char* program, const vk_target_t& target, const vk_constants_t& constants) {
    return {.vertexProgram = "gamma post-processing",
            .fragmentProgram = program,
            .constants = constants,
            .layout = vk.pipeline_layout_post_process,
            .pass = target.pass};
}

// Replaces the pipeline in place, so it serves for the first creation and for a refresh. In a
// refresh the device must have finished with the old object, as it is destroyed at once.
void vk_make_fullscreen_pipeline(VkPipeline& pipeline, const vk_pipeline_recipe_t& recipe, const char* name) {
    vk_destroy(yvkDestroyPipeline, pipeline);
    pipeline = vk_make_pipeline(recipe);
    vk_name_object(pipeline, VK_DEBUG_REPORT_OBJECT_TYPE_PIPELINE_EXT, name);
}

void MakeGammaPipelines() {
    const vk_constants_t constants = CurrentConstants();
    vk_make_fullscreen_pipeline(post.gamma_pipe, FullScreen("gamma post-processing", vk_targets.gamma, constants),
                                "gamma-correction pipeline");
    if (vk_caps.has_capture_image) {
        vk_make_fullscreen_pipeline(post.capture_pipe,
                                    FullScreen("gamma post-processing", vk_targets.capture, constants),
                                    "capture buffer pipeline");
    }
}

// Even passes blur horizontally and odd ones vertically, two for each level. Pass 3 is thus named
// "vertical blur pipeline 2", from 3 / 2 + 1.
void vk_make_blur_pipeline(uint32_t index) {
    const vk_target_t& target = vk_targets.blur[index];
    const bool horizontal = index % 2 == 0;

    vk_constants_t constants;
    // The distance is turned from texels into texture coordinates: in a target 640 wide the step
    // is 1.2 / 640 = 0.001875. As it depends on the target's size, the pipeline must be made again
    // when that changes.
    constants.SetFloat(horizontal ? CONSTANT_STEP_S : CONSTANT_STEP_T,
                       BLUR_TAP_TEXELS / static_cast<float>(horizontal ? target.size.width : target.size.height));
    const std::string name = Str_Format("%s blur pipeline %i", horizontal ? "horizontal" : "vertical", index / 2 + 1);
    vk_make_fullscreen_pipeline(post.blur_pipes[index], FullScreen("gaussian blur", target, constants), name.c_str());
}

void vk_make_bloom_pipelines() {
    const vk_constants_t constants = CurrentConstants();
    vk_make_fullscreen_pipeline(post.extract_pipe, FullScreen("bloom extraction", vk_targets.bloom_extract, constants),
                                "bloom extraction pipeline");
    for (uint32_t i = 0; i < BLUR_PASSES; ++i) vk_make_blur_pipeline(i);

    vk_pipeline_recipe_t mix = FullScreen("final bloom blend", vk_targets.post_bloom, constants);
    // The mix reads one image for each bloom level, so it needs the layout with several sets.
    mix.layout = vk.pipeline_layout_blend;
    mix.samples = vk.main_samples;
    // Both factors are one, so the bloom is added to what the target already holds.
    mix.blend.blendEnable = VK_TRUE;
    mix.blend.srcColorBlendFactor = mix.blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
    vk_make_fullscreen_pipeline(post.bloom_mix_pipe, mix, "bloom blend pipeline");
}

// Expects an open render pass and leaves it open. The images become descriptor sets 0 and up, in
// the order of the span, and viewport and scissor share one rectangle so that nothing is drawn
// outside it.
void DrawStrip(VkPipeline pipeline, VkPipelineLayout layout, std::span<const VkDescriptorSet> images, VkRect2D rect) {
    const VkViewport viewport = {static_cast<float>(rect.offset.x),
                                 static_cast<float>(rect.offset.y),
                                 static_cast<float>(rect.extent.width),
                                 static_cast<float>(rect.extent.height),
                                 0,
                                 1};
    yvkCmdBindPipeline(vk.cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    yvkCmdBindDescriptorSets(vk.cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, static_cast<uint32_t>(images.size()),
                             images.data(), 0, nullptr);
    yvkCmdSetViewport(vk.cmd, 0, 1, &viewport);
    yvkCmdSetScissor(vk.cmd, 0, 1, &rect);
    yvkCmdDraw(vk.cmd, STRIP_VERTEXES, 1, 0, 0);
}

// A complete pass from one image to one whole target. No other render pass may be open, as they
// cannot be nested.
void Filter(VkDescriptorSet source, VkPipeline pipeline, const vk_target_t& target) {
    vk_open_pass(target);
    DrawStrip(pipeline, vk.pipeline_layout_post_process, {&source, 1}, {{}, target.size});
    yvkCmdEndRenderPass(vk.cmd);
}

// The part of the window that shows the picture: all of it, or what lies between two black bars.
VkRect2D PictureRect(VkExtent2D window) {
    if (!vk.keep_aspect) return {{}, window};

    // The smaller ratio makes the whole picture fit. A 640x480 picture in a 1920x1080 window gets
    // min(3, 2.25) = 2.25, so it is 1440 wide with bars of 240 at the sides and none above or
    // below.
    const double scale = std::min(static_cast<double>(window.width) / vk.render_size.width,
                                  static_cast<double>(window.height) / vk.render_size.height);
    const auto barX = static_cast<int32_t>((window.width - scale * vk.render_size.width) / 2);
    const auto barY = static_cast<int32_t>((window.height - scale * vk.render_size.height) / 2);
    // The size is taken from the whole-pixel bars and not from the scale, which keeps the two bars
    // equal.
    return {{barX, barY}, {window.width - 2 * barX, window.height - 2 * barY}};
}

}  // namespace

// The render targets must exist by now, as each recipe takes its target's pass and the blur steps
// take its size.
void vk_make_post_pipelines() {
    if (vk_caps.offscreen) MakeGammaPipelines();
    if (vk.bloom) vk_make_bloom_pipelines();
}

void vk_drop_post_pipelines() {
    for (VkPipeline* pipeline : {&post.gamma_pipe, &post.capture_pipe, &post.extract_pipe, &post.bloom_mix_pipe}) {
        vk_destroy(yvkDestroyPipeline, *pipeline);
    }
    for (VkPipeline& pipeline : post.blur_pipes) vk_destroy(yvkDestroyPipeline, pipeline);
}

void vk_refresh_gamma_pipelines(int overbrightShift) {
    if (!vk_caps.ready) return;
    // Pipelines are destroyed below, and commands already submitted may still be using them.
    vk_device_wait_idle();

    // The sky's pipeline has the identity light built in.
    if (overbrightShift != vk.overbright_shift) vk_drop_pipeline_objects();
    // Stored after the comparison above, which needs the old shift, and before the gamma pipelines
    // are made, since CurrentConstants reads the new one.
    vk.overbright_shift = overbrightShift;
    if (vk_caps.offscreen) MakeGammaPipelines();
}

void vk_alloc_post_sets() {
    if (!vk_caps.offscreen) return;

    post.color_descriptor = vk_allocate_set(vk.texture_set_layout, "color descriptor");
    post.screen_map_descriptor = vk_allocate_set(vk.texture_set_layout, "screenmap descriptor");
    if (!vk.bloom) return;
    for (VkDescriptorSet& set : post.bloom_image_descriptor)
        set = vk_allocate_set(vk.texture_set_layout, "bloom descriptor");
}

// Points the sets at the present image views, so it has to be called again once the targets have
// been made anew. The sets themselves are kept.
void vk_write_post_sets() {
    if (!vk_caps.offscreen) return;

    constexpr VkSamplerAddressMode CLAMP = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    // The colour image may be stretched to the window, and this filter decides whether its pixels
    // stay sharp or are smoothed. Bloom extraction reads through the same set and so gets the same
    // filter.
    const vk_texture_filter_t output = vk.output_linear ? FILTER_LINEAR : FILTER_NEAREST;
    vk_write_image_set(
        post.color_descriptor, vk_targets.color.view,
        vk_find_sampler({.wrap = CLAMP, .mode = {output, output}, .lod_cap_one = true, .no_aniso = true}));

    const VkSampler linear = vk_find_sampler({.wrap = CLAMP, .mode = {FILTER_LINEAR, FILTER_LINEAR}, .no_aniso = true});
    vk_write_image_set(post.screen_map_descriptor, vk_targets.smap_color.view, linear);
    // Without bloom these sets were never allocated, so the loop must not start.
    for (size_t i = 0; vk.bloom && i < post.bloom_image_descriptor.size(); ++i) {
        vk_write_image_set(post.bloom_image_descriptor[i], vk_targets.bloom_images[i].view, linear);
    }
}

VkDescriptorSet vk_screen_map_set() {
    return post.screen_map_descriptor;
}

// Needs bloom to be enabled, and no render pass open. It ends with the post-bloom pass still open,
// so the caller can go on drawing there and has to end it.
void vk_record_bloom_chain() {
    Filter(post.color_descriptor, post.extract_pipe, vk_targets.bloom_extract);
    // Each pass reads what the one before it has drawn, so the order is fixed.
    for (uint32_t i = 0; i < BLUR_PASSES; ++i)
        Filter(post.bloom_image_descriptor[i], post.blur_pipes[i], vk_targets.blur[i]);

    // Of each level, the image that has been blurred both ways.
    std::array<VkDescriptorSet, BLOOM_LEVELS> levels;
    // Level 0 takes image 2 and level 1 takes image 4; the odd images have had only their
    // horizontal blur.
    for (uint32_t level = 0; level < BLOOM_LEVELS; ++level) levels[level] = post.bloom_image_descriptor[2 * level + 2];

    vk_open_pass(vk_targets.post_bloom);
    DrawStrip(post.bloom_mix_pipe, vk.pipeline_layout_blend, levels, {{}, vk.render_size});
}

// Only for a device with a capture image, as there is no capture pipeline otherwise.
void vk_record_capture_pass() {
    Filter(post.color_descriptor, post.capture_pipe, vk_targets.capture);
}

// The index selects which swapchain image the pass draws to. The strip covers only the picture's
// rectangle, so any bars are left as the pass began them.
void vk_record_gamma_pass(uint32_t swapchainIndex) {
    vk_open_pass(vk_targets.gamma, swapchainIndex);
    DrawStrip(post.gamma_pipe, vk.pipeline_layout_post_process, {&post.color_descriptor, 1},
              PictureRect(vk_targets.gamma.size));
    yvkCmdEndRenderPass(vk.cmd);
}
