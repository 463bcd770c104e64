// What textures share for as long as a world lasts: chunks of device memory, the staging buffer and the samplers.
#pragma once

#include "renderer/vulkan/texture.h"

struct vk_sampler_def_t {
    VkSamplerAddressMode wrap;
    vk_texture_mode_t mode;
    bool lod_cap_one;  // no level beyond the second is sampled
    bool no_aniso;

    bool operator==(const vk_sampler_def_t&) const = default;
};

// Made on first use. One too many is a drop error.
VkSampler vk_find_sampler(const vk_sampler_def_t& def);

// The device must be idle. With `adapt`, the next world's chunks are sized by what this one needed.
void vk_release_texture_memory(bool adapt);

uint32_t vk_texture_chunk_count();
