// The back end's own side of the draw state.
#pragma once

#include "renderer/vulkan/draw.h"
#include "renderer/vulkan/frame.h"

// For a frame that begins: the 2-D view, and every slot and binding holding something valid.
void vk_reset_draw_state(VkDescriptorSet white);

// For a pass that begins, of which `area` can be drawn into. The next draw binds all its state again.
void vk_enter_drawing_pass(vk_render_pass_index_t pass, VkExtent2D area);

// Whether a 3-D view was set in this frame.
bool vk_view_was_drawn();

// For the two slots that have a dynamic offset.
void vk_set_descriptor_offset(vk_descriptor_slot_t slot, uint32_t offset);

// Within a draw: `count` indexes, which start at a byte offset of the buffer.
void vk_draw_index_range(VkBuffer buffer, uint32_t offset, uint32_t count);

uint32_t vk_peak_push_bytes();
void vk_reset_push_statistics();
