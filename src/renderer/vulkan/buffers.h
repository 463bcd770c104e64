// The buffers that draws read: each frame's geometry, the static world, and the flares' answers.
#pragma once

#include <optional>
#include <span>

#include "renderer/vulkan/helpers.h"

constexpr uint32_t STORAGE_WORD_COUNT = 256;

struct vk_stream_t {
    vk_buffer_t buffer;
    VkDescriptorSet uniform_descriptor;
};

void vk_make_buffers();
void vk_drop_buffers();
void vk_alloc_buffer_descriptors();

// Starts over in the geometry buffer of a frame that the device has finished with.
void vk_begin_stream(uint32_t frame);
const vk_stream_t& vk_current_stream();

// Copies the bytes into it and returns their offset; none when they, or others before them, did not fit.
std::optional<uint32_t> vk_stream_bytes(std::span<const uint8_t> bytes, VkDeviceSize alignment);

// Room for the caller to fill, which copies may also read; none as above.
std::optional<std::span<uint8_t>> vk_stream_space(VkDeviceSize size, VkDeviceSize alignment);
uint32_t vk_stream_offset_of(std::span<const uint8_t> space);
bool vk_stream_overflowed();

// Makes the geometry buffers large enough for all that the last frame tried to put in.
void vk_grow_stream_buffers();

uint64_t vk_peak_stream_use();
void vk_reset_stream_statistics();

// Replaces the static world buffer.
void vk_make_world_vertex_buffer(std::span<const uint8_t> bytes);
VkBuffer vk_world_vertex_buffer();

// The words that fragment programs write: the set, the dynamic offset of one, and its value, which is cleared.
VkDescriptorSet vk_storage_descriptor();
uint32_t vk_storage_offset(uint32_t word);
int32_t vk_take_storage_word(uint32_t word);
