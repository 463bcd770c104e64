// Records draws into the open frame. State is bound lazily and never twice. Geometry is copied into the frame's buffer;
// when that is full the frame is dropped, and the next one has a larger buffer.
#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <span>

#include "base/vector.h"

struct stageRecord_t;
struct viewSetup_t;

// The vertex arrays of the batch. The colours and coordinates are those that stage evaluation put out for each layer:
// layer j has STREAM_COLOR0 << j and STREAM_ST0 << j.
enum vk_stream_flags_t : uint32_t {
    STREAM_POSITION = 0x01,
    STREAM_COLOR0 = 0x02,
    STREAM_COLOR1 = 0x04,
    STREAM_COLOR2 = 0x08,
    STREAM_ST0 = 0x10,
    STREAM_ST1 = 0x20,
    STREAM_ST2 = 0x40,
    STREAM_NORMAL = 0x80,
};

// Depth is reversed: 1 is nearest.
enum vk_depth_range_t { DEPTH_RANGE_NORMAL, DEPTH_RANGE_NEAREST, DEPTH_RANGE_FARTHEST, DEPTH_RANGE_WEAPON };

enum vk_descriptor_slot_t : uint32_t {
    SLOT_STORAGE = 0,
    SLOT_UNIFORMS = 1,
    SLOT_TEXTURE0 = 2,   // layer j samples SLOT_TEXTURE0 + j
    SLOT_PASS_FOG = 3,   // the fog image of the fog pass and of the light pass
    SLOT_STAGE_FOG = 5,  // the fog image of a stage that applies its own fog
    SLOT_COUNT = 6,
};

// What the GPU programs know of the eye, the fog and the light; positions are in the current orientation.
struct vk_uniforms_t {
    vector3_t eye;
    float unused0;
    vector3_t lightOrigin;
    float unused1;
    vector4_t fogDistance;  // a plane, giving the fog image's s
    vector4_t fogDepth;     // a plane, giving the depth below the fog's surface
    float eyeFogDepth;
    float eyeInFog;  // 1 or 0
    float unused2[2];
    vector3_t lightColor;
    float lightInverseRadiusSquared;
    vector4_t fogColor;
    vector3_t lightVector;  // of a line light, from its start to its end
    float lightInverseLengthSquared;
};
static_assert(sizeof(vk_uniforms_t) == 128);

// Column-major.
using vk_matrix_t = std::span<const float, 16>;

// Draws and clears go through this view's viewport, scissor and projection from now on.
void vk_set_view(const viewSetup_t& view);

// Draws and clears cover the whole image from now on, and positions are pixels from its top left corner.
void vk_set_2d_view();

// Positions go through this matrix and then the view's projection.
void vk_push_model_view(vk_matrix_t modelView);

// Positions go through this matrix alone.
void vk_push_mvp_matrix(vk_matrix_t matrix);

// A texture slot that the device does not have is ignored.
void vk_set_descriptor_slot(uint32_t slot, VkDescriptorSet set);

// The draws that follow read these. False when the frame's buffer is full.
bool vk_upload_uniforms(const vk_uniforms_t& uniforms);

void vk_bind_pipeline_index(uint32_t index);

// Binds the batch's arrays that `streams` names; the others stay as they are. A batch from the static world buffer
// needs the stage for its colours and coordinates.
void vk_bind_vertex_streams(uint32_t streams, const stageRecord_t* stage = nullptr);

// Binds positions, normals and the coordinates of one layer, as the per-pixel light pipelines take them.
void vk_bind_light_pass_streams(const stageRecord_t& stage, int layer);

// The batch's own indexes, or any others into its vertexes.
void vk_bind_tess_indexes();
void vk_bind_index_array(std::span<const uint32_t> indexes);

// Draws the bound indexes, or else the batch's vertexes in their order.
void vk_draw_batch(vk_depth_range_t depthRange, bool indexed);

// Both clear the current view's scissor rectangle. Depth is cleared only when some may have been written in this pass.
void vk_clear_color_attachment(const vector4_t& color);
void vk_clear_depth_attachment(bool stencilToo);
