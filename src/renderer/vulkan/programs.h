// The GPU programs as shader modules, and the making of a Vulkan pipeline from two of them.
#pragma once

#include <vulkan/vulkan_core.h>

#include <array>
#include <bit>
#include <span>
#include <string>

void vk_make_shader_modules();
void vk_drop_shader_modules();

// The specialisation constants of a fragment program, by identifier.
struct vk_constants_t {
    static constexpr uint32_t COUNT = 9;
    std::array<uint32_t, COUNT> words{};

    void SetInt(uint32_t id, int32_t value) { words[id] = static_cast<uint32_t>(value); }
    void SetFloat(uint32_t id, float value) { words[id] = std::bit_cast<uint32_t>(value); }
};

// As it starts out, it fills a strip without vertex input, culling, depth or blending.
struct vk_pipeline_recipe_t {
    // As glsl/CMakeLists.txt names them, less the stage's word.
    std::string vertexProgram;
    std::string fragmentProgram;
    vk_constants_t constants;

    std::span<const VkVertexInputBindingDescription> bindings;
    std::span<const VkVertexInputAttributeDescription> attributes;
    VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    VkPipelineRasterizationStateCreateInfo raster = {
        .sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO,
        .frontFace = VK_FRONT_FACE_CLOCKWISE,
        .lineWidth = 1};
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    bool alphaToCoverage = false;
    VkPipelineDepthStencilStateCreateInfo depth = {.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    VkPipelineColorBlendAttachmentState blend = {.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                                                   VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT};

    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkRenderPass pass = VK_NULL_HANDLE;
};

// Viewport and scissor are dynamic in every pipeline.
VkPipeline vk_make_pipeline(const vk_pipeline_recipe_t& recipe);
