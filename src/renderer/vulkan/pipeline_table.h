// The back end's own side of the pipeline table.
#pragma once

#include "renderer/vulkan/device.h"
#include "renderer/vulkan/frame.h"
#include "renderer/vulkan/pipeline.h"

// A definition that Vulkan has no state for is a drop error.
VkPipeline create_pipeline(const vk_pipeline_def_t& def, vk_render_pass_index_t pass);

// Made on first use. Null for an index that is not in use.
VkPipeline vk_pipeline_for_pass(uint32_t index, vk_render_pass_index_t pass);

bool vk_pipeline_writes_depth(uint32_t index);

// What is defined from now on belongs to the world.
void vk_mark_world_pipelines();

// The device must be idle for these. The first keeps the definitions, and the objects come back as they are used.
void vk_drop_pipeline_objects();
void vk_drop_world_pipelines();
void vk_drop_all_pipelines();

void vk_count_pipelines(vk_statistics_t& statistics);
