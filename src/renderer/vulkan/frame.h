// One frame on the device: its render passes, post-processing, presentation and read-back.
#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <span>

enum vk_render_pass_index_t { RENDER_PASS_SCREENMAP, RENDER_PASS_MAIN, RENDER_PASS_POST_BLOOM, RENDER_PASS_COUNT };

// Starts recording, in the 2-D view and with `white` in every texture slot; in an open frame it does nothing. The first
// pass is the screen map's when that is asked for and the scene is rendered off screen.
void vk_begin_frame(VkDescriptorSet white, bool screenMapFirst);

// Finishes the open frame, if any, submits and presents it. With `capture` it keeps a copy for vk_read_pixels. False
// when there was none or it was dropped: its geometry did not fit, or the window had no image for it.
bool vk_end_frame(bool capture);

// Forgets the open frame, if any. The next one takes its place, and its swapchain image.
void vk_abandon_frame();

// Commands that run before all that the open frame draws, and after all that the frames before it did: for copies
// that must not wait for the device. Null when no frame is being recorded.
VkCommandBuffer vk_frame_setup_commands();

// Tells one recording of those commands from every other; 0 while there is none.
uint64_t vk_frame_setup_serial();

vk_render_pass_index_t vk_current_pass();

// Leaves the screen-map pass for the main pass; in any other pass it does nothing.
void vk_begin_main_render_pass();

// What the screen-map pass of this frame drew; null until it has ended.
VkDescriptorSet vk_screen_map_descriptor();

// Blooms what was drawn so far, when bloom is on, a 3-D view was set and this frame has not been bloomed yet.
// The draw state is kept. vk_end_frame calls it too.
bool vk_run_bloom_pass();

// Takes in the overbright shift, r_gamma, r_greyscale and r_dither. Not to be called in an open frame.
void vk_refresh_gamma_pipelines(int overbrightShift);

// The frame that was last ended with `capture`, as RGB rows from the bottom up. What lies outside it is black.
void vk_read_pixels(std::span<uint8_t> rgb, int width, int height);

// The same of the last frame drawn, read at once, outside a frame. False when it cannot be: the window's own images
// are the presentation engine's once shown, so only an image rendered off screen can be read after it.
bool vk_read_shown_frame(std::span<uint8_t> rgb, int width, int height);
