// Which vertex array goes to which binding. A program's input location is the binding's number.
#pragma once

#include <vulkan/vulkan_core.h>

#include <array>

#include "renderer/vulkan/draw.h"

struct vk_binding_t {
    vk_stream_flags_t stream;
    uint32_t stride;
    VkFormat format;
    int layer;  // of a colour or coordinate array
};

constexpr uint32_t STREAM_COLORS = STREAM_COLOR0 | STREAM_COLOR1 | STREAM_COLOR2;
constexpr uint32_t STREAM_COORDINATES = STREAM_ST0 | STREAM_ST1 | STREAM_ST2;

constexpr uint32_t VECTOR_STRIDE = 16;
constexpr uint32_t COLOR_STRIDE = 4;
constexpr uint32_t ST_STRIDE = 8;

constexpr std::array<vk_binding_t, 8> VERTEX_BINDINGS = {{
    {STREAM_POSITION, VECTOR_STRIDE, VK_FORMAT_R32G32B32A32_SFLOAT},
    {STREAM_COLOR0, COLOR_STRIDE, VK_FORMAT_R8G8B8A8_UNORM, 0},
    {STREAM_ST0, ST_STRIDE, VK_FORMAT_R32G32_SFLOAT, 0},
    {STREAM_ST1, ST_STRIDE, VK_FORMAT_R32G32_SFLOAT, 1},
    {STREAM_ST2, ST_STRIDE, VK_FORMAT_R32G32_SFLOAT, 2},
    {STREAM_NORMAL, VECTOR_STRIDE, VK_FORMAT_R32G32B32A32_SFLOAT},
    {STREAM_COLOR1, COLOR_STRIDE, VK_FORMAT_R8G8B8A8_UNORM, 1},
    {STREAM_COLOR2, COLOR_STRIDE, VK_FORMAT_R8G8B8A8_UNORM, 2},
}};

// The bindings that the light programs read. The coordinates may be those of any layer.
enum vk_binding_index_t : uint32_t { BINDING_POSITION = 0, BINDING_ST0 = 2, BINDING_NORMAL = 5 };
