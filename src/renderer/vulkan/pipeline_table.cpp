/*
 * Keeps pipeline definitions in a fixed array and makes their Vulkan objects, one for each render
 * pass, when they are first asked for. An index stays valid until the table is cut back. Dropping
 * objects alone keeps the definitions, so the same indexes work again later, while dropping the
 * world also returns the count to the mark that vk_mark_world_pipelines set.
 */
#include "renderer/vulkan/pipeline_table.h"

#include <array>

#include "base/error.h"
#include "renderer/vulkan/helpers.h"

namespace {

struct vk_pipeline_t {
    vk_pipeline_def_t def;
    std::array<VkPipeline, RENDER_PASS_COUNT> handles;
};

struct {
    std::array<vk_pipeline_t, MAX_VK_PIPELINES> entries;
    uint32_t count;
    uint32_t worldStart;
    uint32_t objectsMade;
} table;

uint32_t alloc_pipeline(const vk_pipeline_def_t& def) {
    if (table.count == MAX_VK_PIPELINES) Com_Error(ERROR_DROP, "alloc_pipeline: MAX_VK_PIPELINES reached");
    // The handles start null, which vk_pipeline_for_pass takes as not made yet.
    table.entries[table.count] = {def, {}};
    return table.count++;
}

void DropObjectsFrom(uint32_t first) {
    for (uint32_t index = first; index < table.count; ++index) {
        for (VkPipeline& handle : table.entries[index].handles) {
            if (handle) --table.objectsMade;
            vk_destroy(yvkDestroyPipeline, handle);
        }
    }
}

}  // namespace

uint32_t vk_find_or_add_pipeline(const vk_pipeline_def_t& def, bool createNow) {
    // All fields must agree: line widths of 0 and 1 make two entries, though both draw one pixel
    // wide.
    uint32_t index = 0;
    while (index < table.count && table.entries[index].def != def) ++index;
    if (index == table.count) index = alloc_pipeline(def);

    // Without a device there are only definitions, which is all that building a shader needs.
    if (createNow && vk_caps.ready) vk_pipeline_for_pass(index, vk_current_pass());
    return index;
}

vk_pipeline_def_t vk_copy_pipeline_def(uint32_t index) {
    return index < table.count ? table.entries[index].def : vk_pipeline_def_t{};
}

VkPipeline vk_pipeline_for_pass(uint32_t index, vk_render_pass_index_t pass) {
    if (index >= table.count) return VK_NULL_HANDLE;

    vk_pipeline_t& entry = table.entries[index];
    if (!entry.handles[pass]) {
        entry.handles[pass] = create_pipeline(entry.def, pass);
        ++table.objectsMade;
    }
    return entry.handles[pass];
}

// The index must be in use. The condition mirrors SetDepthState.
bool vk_pipeline_writes_depth(uint32_t index) {
    const vk_pipeline_def_t& def = table.entries[index].def;
    return (def.state_bits & STATE_DEPTH_WRITE) || def.shader_type == PROGRAM_DEPTH_FRAGMENT;
}

void vk_mark_world_pipelines() {
    table.worldStart = table.count;
}

void vk_drop_pipeline_objects() {
    DropObjectsFrom(0);
}

void vk_drop_world_pipelines() {
    DropObjectsFrom(table.worldStart);
    // The count is lowered last, since DropObjectsFrom walks up to it.
    table.count = table.worldStart;
}

void vk_drop_all_pipelines() {
    // With the mark at 0, the world is the whole table.
    table.worldStart = 0;
    vk_drop_world_pipelines();
}

void vk_count_pipelines(vk_statistics_t& statistics) {
    statistics.pipe_objects_made = table.objectsMade;
    statistics.pipe_count = table.count;
    statistics.pipe_world_start = table.worldStart;
}
