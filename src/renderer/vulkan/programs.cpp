/*
 * Turns the built-in SPIR-V blobs into shader modules and joins a vertex and a fragment module
 * into a graphics pipeline. The modules have to be loaded before the first pipeline is made,
 * because a recipe names its programs and the lookup goes through SPIRV_MODULES, whose entries
 * share their index with shader_modules. The recipe supplies what differs between pipelines, and
 * the constants here supply what does not.
 */
#include "renderer/vulkan/programs.h"

#include "base/error.h"
#include "renderer/vulkan/helpers.h"
#include "spirv_modules.h"

namespace {

std::array<VkShaderModule, std::size(SPIRV_MODULES)> shader_modules;

VkShaderModule vk_load_spirv(std::span<const uint32_t> words) {
    // Vulkan counts codeSize in bytes although pCode points to words, so 100 words are given as
    // 400.
    const VkShaderModuleCreateInfo info = {
        .sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO, .codeSize = words.size_bytes(), .pCode = words.data()};
    VkShaderModule module;
    vk_check(yvkCreateShaderModule(vk.device, &info, nullptr, &module), "yvkCreateShaderModule");
    return module;
}

// Searches by the full name and takes the module at the same index; a name that is not in the
// table is a fatal error. The result keeps the pointer to the constants but not the name, so the
// constants must live until the pipeline is made, while the name may be a temporary.
VkPipelineShaderStageCreateInfo Stage(VkShaderStageFlagBits stage, const std::string& name,
                                      const VkSpecializationInfo* constants) {
    for (size_t i = 0; i < shader_modules.size(); ++i) {
        if (name != SPIRV_MODULES[i].name) continue;
        return {.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
                .stage = stage,
                .module = shader_modules[i],
                .pName = "main",
                .pSpecializationInfo = constants};
    }
    Com_Error(ERROR_FATAL, "Vulkan: there is no %s", name.c_str());
}

// Identifier n is read from word n, so identifier 3 lies at byte 12. The whole table is passed for
// every program: entries that a program does not declare have no effect, but one that it declares
// and the recipe leaves unset becomes zero in place of the shader's own default.
constexpr auto CONSTANT_MAP = [] {
    std::array<VkSpecializationMapEntry, vk_constants_t::COUNT> map{};
    for (uint32_t id = 0; id < map.size(); ++id) map[id] = {id, id * uint32_t{sizeof(uint32_t)}, sizeof(uint32_t)};
    return map;
}();

// The counts are still required when viewport and scissor are dynamic, but the pointers to them
// may stay null.
constexpr VkPipelineViewportStateCreateInfo ONE_VIEWPORT = {
    .sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO, .viewportCount = 1, .scissorCount = 1};

constexpr VkDynamicState DYNAMIC_STATES[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
constexpr VkPipelineDynamicStateCreateInfo DYNAMIC_VIEWPORT = {
    .sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO,
    .dynamicStateCount = std::size(DYNAMIC_STATES),
    .pDynamicStates = DYNAMIC_STATES};

}  // namespace

void vk_make_shader_modules() {
    for (size_t i = 0; i < shader_modules.size(); ++i) {
        shader_modules[i] = vk_load_spirv(SPIRV_MODULES[i].words);
        vk_name_object(shader_modules[i], VK_DEBUG_REPORT_OBJECT_TYPE_SHADER_MODULE_EXT, SPIRV_MODULES[i].name);
    }
}

// Pipelines made earlier stay valid without their modules, but no further one can be made until
// the modules are loaded again.
void vk_drop_shader_modules() {
    for (VkShaderModule& module : shader_modules) vk_destroy(yvkDestroyShaderModule, module);
}

// Vulkan reads the recipe and the local structures only during the call, so the spans in the
// recipe need not outlive it. The pipeline is for subpass 0 of the recipe's pass, which must have
// one colour attachment to match the single blend state.
VkPipeline vk_make_pipeline(const vk_pipeline_recipe_t& recipe) {
    const VkSpecializationInfo constants = {vk_constants_t::COUNT, CONSTANT_MAP.data(), sizeof recipe.constants.words,
                                            recipe.constants.words.data()};
    // The stage's word is added here, so a program called "x" is looked up as "x vertex module" or
    // "x fragment module". Only the fragment stage is given constants.
    const VkPipelineShaderStageCreateInfo stages[] = {
        Stage(VK_SHADER_STAGE_VERTEX_BIT, recipe.vertexProgram + " vertex module", nullptr),
        Stage(VK_SHADER_STAGE_FRAGMENT_BIT, recipe.fragmentProgram + " fragment module", &constants)};
    const VkPipelineVertexInputStateCreateInfo input = {
        .sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO,
        .vertexBindingDescriptionCount = static_cast<uint32_t>(recipe.bindings.size()),
        .pVertexBindingDescriptions = recipe.bindings.data(),
        .vertexAttributeDescriptionCount = static_cast<uint32_t>(recipe.attributes.size()),
        .pVertexAttributeDescriptions = recipe.attributes.data()};
    const VkPipelineInputAssemblyStateCreateInfo assembly = {
        .sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO, .topology = recipe.topology};
    // The sample count must be that of the pass's attachments. Sample shading is not enabled, so
    // its minimum has no effect.
    const VkPipelineMultisampleStateCreateInfo multisample = {
        .sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO,
        .rasterizationSamples = recipe.samples,
        .minSampleShading = 1,
        .alphaToCoverageEnable = recipe.alphaToCoverage};
    const VkPipelineColorBlendStateCreateInfo blend = {
        .sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO,
        .attachmentCount = 1,
        .pAttachments = &recipe.blend};

    const VkGraphicsPipelineCreateInfo info = {.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
                                               .stageCount = std::size(stages),
                                               .pStages = stages,
                                               .pVertexInputState = &input,
                                               .pInputAssemblyState = &assembly,
                                               .pViewportState = &ONE_VIEWPORT,
                                               .pRasterizationState = &recipe.raster,
                                               .pMultisampleState = &multisample,
                                               .pDepthStencilState = &recipe.depth,
                                               .pColorBlendState = &blend,
                                               .pDynamicState = &DYNAMIC_VIEWPORT,
                                               .layout = recipe.layout,
                                               .renderPass = recipe.pass};
    VkPipeline pipeline;
    vk_check(yvkCreateGraphicsPipelines(vk.device, vk.pipeline_cache, 1, &info, nullptr, &pipeline),
             "yvkCreateGraphicsPipelines");
    return pipeline;
}
