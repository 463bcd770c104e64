/*
 * Keeps what the next draw should use apart from what the command buffer already has, and sends
 * the difference when a draw comes. Setters write to `wanted` and mark parts of `bound` as out of
 * date; vk_draw_batch flushes pipeline, sets, vertex streams and view, then draws.
 * vk_reset_draw_state needs the frame's stream to be chosen already, and vk_enter_drawing_pass
 * forgets the earlier bindings at each pass. Vertexes, indexes and uniforms go through the frame's
 * stream, and once that overflows, batches and clears are dropped.
 */
#include "renderer/vulkan/draw.h"

#include <algorithm>
#include <array>
#include <bit>

#include "base/bytes.h"
#include "renderer/backend/batch.h"
#include "renderer/scene/view.h"
#include "renderer/shaders/shader.h"
#include "renderer/vulkan/buffers.h"
#include "renderer/vulkan/draw_state.h"
#include "renderer/vulkan/pipeline_table.h"
#include "renderer/vulkan/static_world.h"
#include "renderer/vulkan/vertex_layout.h"
#include "renderer/vulkan/viewport.h"

namespace {

constexpr VkDeviceSize ARRAY_ALIGNMENT = 32;
// Slots below the textures hold dynamic buffers, so a slot number also indexes `dynamicOffsets`.
constexpr uint32_t DYNAMIC_SLOTS = SLOT_TEXTURE0;
constexpr size_t MATRIX_Y_SCALE = 5;

// What the next draw is to use.
struct {
    vk_render_pass_index_t pass;
    VkExtent2D area;
    vk_view_t view;
    vk_view_rects_t rects;
    matrix4_t projection;
    matrix4_t matrix;
    uint32_t pipeline;
    std::array<VkDescriptorSet, SLOT_COUNT> sets;
    std::array<uint32_t, DYNAMIC_SLOTS> dynamicOffsets;
    std::array<VkBuffer, VERTEX_BINDINGS.size()> vertexBuffers;
    std::array<VkDeviceSize, VERTEX_BINDINGS.size()> vertexOffsets;
    uint32_t indexOffset;
    uint32_t indexCount;
} wanted;

// What of that the command buffer has already. As it starts out, it has nothing.
struct boundState_t {
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkBuffer indexBuffer = VK_NULL_HANDLE;
    // The depth range last sent; empty when the rectangle has changed, so that it differs from any
    // range.
    std::optional<vk_depth_range_t> viewport;
    bool scissor = false;
    bool matrix = false;
    uint32_t staleSets = UINT32_MAX;  // a bit for each slot
    uint32_t staleStreams = (1 << VERTEX_BINDINGS.size()) - 1;
} bound;

struct {
    bool viewDrawn;
    // Set when a pipeline that writes depth is bound; until then vk_clear_depth_attachment clears
    // nothing.
    bool depthWritten;
    uint32_t pushBytes;
    uint32_t peakPushBytes;
} progress;

void SetView(const vk_view_t& view) {
    wanted.view = view;
    // The screen map has its own size, so the same view gives other rectangles there.
    wanted.rects =
        vk_view_rects(view, wanted.pass == RENDER_PASS_SCREENMAP ? vk.smap_size : vk.render_size, wanted.area);
    bound.viewport.reset();
    bound.scissor = false;
}

bool CanDraw() {
    // After an overflow some arrays of the frame are missing, so nothing more is drawn from it.
    return vk.cmd && wanted.rects.scissor.extent.width > 0 && !vk_stream_overflowed();
}

void SetStream(uint32_t binding, VkBuffer buffer, VkDeviceSize offset) {
    if (wanted.vertexBuffers[binding] == buffer && wanted.vertexOffsets[binding] == offset) return;
    wanted.vertexBuffers[binding] = buffer;
    wanted.vertexOffsets[binding] = offset;
    bound.staleStreams |= 1 << binding;
}

const void* BatchArray(vk_stream_flags_t stream, int layer) {
    if (stream & STREAM_COLORS) return tess.layerColors[layer].data();
    if (stream & STREAM_COORDINATES) return tess.uploadTexCoords[layer];
    return stream == STREAM_NORMAL ? tess.normals.data() : tess.positions.data();
}

uint32_t StaticArrayOffset(vk_stream_flags_t stream, const stageRecord_t* stage, int layer) {
    // Must sort the streams as BatchArray does. `stage` is read for colours and coordinates alone,
    // so it may be null for positions and normals.
    if (stream & STREAM_COLORS) return stage->staticArrays.colorOffsets[layer];
    if (stream & STREAM_COORDINATES) return stage->staticArrays.texCoordOffsets[layer];
    return stream == STREAM_NORMAL ? tess.shader->staticArea.normalOffset : tess.shader->staticArea.positionOffset;
}

void BindStream(uint32_t binding, const stageRecord_t* stage, int layer) {
    const vk_binding_t& layout = VERTEX_BINDINGS[binding];
    if (tess.staticItem) {
        SetStream(binding, vk_world_vertex_buffer(), StaticArrayOffset(layout.stream, stage, layer));
        return;
    }

    const auto* array = static_cast<const uint8_t*>(BatchArray(layout.stream, layer));
    // 100 vertexes with a stride of 16 take 1600 bytes. If they do not fit, the old stream stays
    // set, but CanDraw then refuses the draw.
    const auto offset = vk_stream_bytes({array, size_t{layout.stride} * tess.usedVertexes}, ARRAY_ALIGNMENT);
    if (offset) SetStream(binding, vk_current_stream().buffer.handle, *offset);
}

bool FlushPipeline() {
    const VkPipeline pipeline = vk_pipeline_for_pass(wanted.pipeline, wanted.pass);
    if (!pipeline) return false;

    if (pipeline != bound.pipeline) {
        yvkCmdBindPipeline(vk.cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        bound.pipeline = pipeline;
        progress.depthWritten |= vk_pipeline_writes_depth(wanted.pipeline);
    }
    return true;
}

void vk_flush_set_bindings() {
    const uint32_t stale = bound.staleSets & ((1 << vk.set_count) - 1);
    if (!stale) return;

    // One call covers everything from the first stale slot to the last. With slots 1 and 3 stale,
    // `first` is 1 and `end` is 4, and slot 2 is bound again unchanged.
    const uint32_t first = std::countr_zero(stale);
    const uint32_t end = std::bit_width(stale);
    // Vulkan wants exactly one offset for each dynamic descriptor in the range. For a range of
    // textures both ends are cut to DYNAMIC_SLOTS, which leaves none.
    const uint32_t firstDynamic = std::min(first, DYNAMIC_SLOTS);
    yvkCmdBindDescriptorSets(vk.cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, vk.pipeline_layout, first, end - first,
                             &wanted.sets[first], std::min(end, DYNAMIC_SLOTS) - firstDynamic,
                             wanted.dynamicOffsets.data() + firstDynamic);
    bound.staleSets = 0;
}

void FlushStreams() {
    if (!bound.staleStreams) return;

    const uint32_t first = std::countr_zero(bound.staleStreams);
    const uint32_t end = std::bit_width(bound.staleStreams);
    yvkCmdBindVertexBuffers(vk.cmd, first, end - first, &wanted.vertexBuffers[first], &wanted.vertexOffsets[first]);
    bound.staleStreams = 0;
}

void FlushView(vk_depth_range_t depthRange) {
    if (!bound.matrix) {
        yvkCmdPushConstants(vk.cmd, vk.pipeline_layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof wanted.matrix,
                            &wanted.matrix);
        progress.pushBytes += sizeof wanted.matrix;
        bound.matrix = true;
    }
    if (!bound.scissor) {
        yvkCmdSetScissor(vk.cmd, 0, 1, &wanted.rects.scissor);
        bound.scissor = true;
    }
    if (bound.viewport != depthRange) {
        const VkViewport viewport = vk_viewport(wanted.rects.viewport, depthRange);
        yvkCmdSetViewport(vk.cmd, 0, 1, &viewport);
        bound.viewport = depthRange;
    }
}

void Clear(const VkClearAttachment& attachment) {
    // The clear command heeds the rectangle given here and not the scissor state, so nothing has
    // to be flushed first.
    const VkClearRect rect = {wanted.rects.scissor, 0, 1};
    if (CanDraw()) yvkCmdClearAttachments(vk.cmd, 1, &attachment, 1, &rect);
}

}  // namespace

void vk_reset_draw_state(VkDescriptorSet white) {
    const vk_stream_t& stream = vk_current_stream();
    wanted = {};
    wanted.sets = {vk_storage_descriptor(), stream.uniform_descriptor, white, white, white, white};
    // A run of bindings may include some that no draw has set, and each needs a real buffer.
    wanted.vertexBuffers.fill(stream.buffer.handle);
    progress = {.peakPushBytes = vk_peak_push_bytes()};
    vk_set_2d_view();
}

void vk_enter_drawing_pass(vk_render_pass_index_t pass, VkExtent2D area) {
    wanted.pass = pass;
    wanted.area = area;
    // The pass or its area may differ, so the rectangles are worked out anew from the same view.
    SetView(wanted.view);
    bound = {};
    // The post-bloom pass carries on with the depth flag of the pass before it.
    if (pass != RENDER_PASS_POST_BLOOM) progress.depthWritten = false;
}

bool vk_view_was_drawn() {
    return progress.viewDrawn;
}

uint32_t vk_peak_push_bytes() {
    return std::max(progress.peakPushBytes, progress.pushBytes);
}

void vk_reset_push_statistics() {
    progress = {};
}

void vk_set_view(const viewSetup_t& view) {
    const vk_pixel_rect_t viewport = {view.vpX, view.vpY, view.vpWidth, view.vpHeight};
    const vk_pixel_rect_t scissor = {view.scX, view.scY, view.scWidth, view.scHeight};
    // The main view is clipped to its viewport; its own scissor rectangle is not used.
    SetView({viewport, view.viewKind == VIEWKIND_MAIN ? viewport : scissor});
    progress.viewDrawn = true;

    // Vulkan's y runs down the image.
    wanted.projection = view.projection;
    wanted.projection[MATRIX_Y_SCALE] = -view.projection[MATRIX_Y_SCALE];
    // Comes after the projection is set, because the product is taken with it.
    vk_push_model_view(view.world.modelView);
}

void vk_set_2d_view() {
    if (!vk_caps.ready) return;

    const auto [width, height] = vk.render_size;
    const vk_pixel_rect_t whole = {0, 0, static_cast<int>(width), static_cast<int>(height)};
    SetView({whole, whole});

    // Everything lies at the nearest depth.
    const float x = 2.0f / static_cast<float>(width);
    const float y = 2.0f / static_cast<float>(height);
    // Column by column. In a width of 640, x = 320 gives 320 * 2 / 640 - 1 = 0, the middle; y = 0
    // gives -1, the top. Depth comes out as 1 whatever z is.
    wanted.projection = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, 0, 0, -1, -1, 1, 1};
    vk_push_mvp_matrix(wanted.projection);
}

void vk_push_model_view(vk_matrix_t modelView) {
    matrix4_t matrix;
    std::ranges::copy(modelView, matrix.begin());
    vk_push_mvp_matrix(R_MultMatrix4(matrix, wanted.projection));
}

void vk_push_mvp_matrix(vk_matrix_t matrix) {
    std::ranges::copy(matrix, wanted.matrix.begin());
    bound.matrix = false;
}

void vk_set_descriptor_slot(uint32_t slot, VkDescriptorSet set) {
    // Skipping an equal set saves a bind. Slots from `set_count` up have no place in the pipeline
    // layout.
    if (slot >= vk.set_count || wanted.sets[slot] == set) return;
    wanted.sets[slot] = set;
    bound.staleSets |= 1 << slot;
}

void vk_set_descriptor_offset(vk_descriptor_slot_t slot, uint32_t offset) {
    wanted.dynamicOffsets[slot] = offset;
    // An offset is passed to Vulkan with its set, so a new offset means a new bind.
    bound.staleSets |= 1 << slot;
}

bool vk_upload_uniforms(const vk_uniforms_t& uniforms) {
    if (!vk.cmd) return false;

    // Both alignments are powers of two, so the larger satisfies both.
    const auto offset =
        vk_stream_bytes(Bytes_OfRecord(uniforms), std::max(vk.limits.minUniformBufferOffsetAlignment, ARRAY_ALIGNMENT));
    if (offset) vk_set_descriptor_offset(SLOT_UNIFORMS, *offset);
    return offset.has_value();
}

void vk_bind_pipeline_index(uint32_t index) {
    wanted.pipeline = index;
}

void vk_bind_vertex_streams(uint32_t streams, const stageRecord_t* stage) {
    if (!vk.cmd) return;
    for (uint32_t binding = 0; binding < VERTEX_BINDINGS.size(); ++binding) {
        if (streams & VERTEX_BINDINGS[binding].stream) BindStream(binding, stage, VERTEX_BINDINGS[binding].layer);
    }
}

void vk_bind_light_pass_streams(const stageRecord_t& stage, int layer) {
    if (!vk.cmd) return;
    for (const uint32_t binding : {BINDING_POSITION, BINDING_ST0, BINDING_NORMAL}) BindStream(binding, &stage, layer);
}

void vk_bind_tess_indexes() {
    if (!tess.staticItem) vk_bind_index_array(std::span{tess.indexes}.first(tess.usedIndexes));
}

void vk_bind_index_array(std::span<const uint32_t> indexes) {
    if (!vk.cmd) return;
    // After an overflow the offset 0 is not used, as CanDraw turns the draw away.
    wanted.indexOffset = vk_stream_bytes(Bytes_OfArray(indexes), sizeof(uint32_t)).value_or(0);
    wanted.indexCount = static_cast<uint32_t>(indexes.size());
}

void vk_draw_batch(vk_depth_range_t depthRange, bool indexed) {
    // A missing pipeline drops the draw before any other state is sent, and that state stays stale
    // for the next one.
    if (!CanDraw() || !FlushPipeline()) return;
    vk_flush_set_bindings();
    FlushStreams();
    FlushView(depthRange);

    if (tess.staticItem) {
        RB_DrawStaticRanges();
    } else if (indexed) {
        vk_draw_index_range(vk_current_stream().buffer.handle, wanted.indexOffset, wanted.indexCount);
    } else {
        yvkCmdDraw(vk.cmd, tess.usedVertexes, 1, 0, 0);
    }
}

// Bound from its start, a buffer serves every range in it.
void vk_draw_index_range(VkBuffer buffer, uint32_t offset, uint32_t count) {
    if (buffer != bound.indexBuffer) yvkCmdBindIndexBuffer(vk.cmd, buffer, 0, VK_INDEX_TYPE_UINT32);
    bound.indexBuffer = buffer;
    // The byte offset becomes a first index: 4096 / 4 = 1024. It must be a multiple of 4, which
    // vk_bind_index_array ensures for streamed indexes.
    yvkCmdDrawIndexed(vk.cmd, count, 1, offset / sizeof(uint32_t), 0, 0);
}

void vk_clear_color_attachment(const vector4_t& color) {
    Clear({VK_IMAGE_ASPECT_COLOR_BIT, 0, {.color = {{color.x, color.y, color.z, color.w}}}});
}

void vk_clear_depth_attachment(bool stencilToo) {
    VkImageAspectFlags aspects = VK_IMAGE_ASPECT_DEPTH_BIT;
    if (stencilToo && vk.has_stencil) aspects |= VK_IMAGE_ASPECT_STENCIL_BIT;
    if (progress.depthWritten) Clear({aspects});
}
