// The static world buffer: surfaces whose shaders give the same vertexes every frame are tessellated once, at load,
// into device memory. Each is an item, numbered from 1; a batch of them is a queue of numbers.
#pragma once

#include <array>
#include <cstdint>
#include <span>

struct worldSurface_t;
struct meshCounts_t;

// Where a shader's geometry lies. Offsets are bytes into the buffer.
struct staticShaderArea_t {
    bool eligible = false;
    uint32_t indexOffset = 0;
    uint32_t positionOffset = 0;
    uint32_t normalOffset = 0;
    uint32_t firstIndex = 0;  // how many indexes the shaders before it have
    uint32_t indexTotal = 0;
    uint32_t vertexTotal = 0;
    uint32_t packedIndexes = 0;
    uint32_t packedVertexes = 0;
};

// Where a stage's arrays lie, by layer.
struct staticStageArrays_t {
    std::array<uint32_t, 3> colorOffsets{};
    std::array<uint32_t, 3> texCoordOffsets{};
};

// The world loader's last step. Gives the surfaces that qualify their `staticItemNumber`; nothing without r_vbo.
void R_BuildStaticWorldBuffer(std::span<worldSurface_t> surfaces);

// Whether the tessellators are being called for the build.
bool R_IsBuildingStaticWorld();

// During the build: moves the batch's geometry to the item and empties the batch.
void R_PackStaticSurface(int itemNumber);

// In place of tessellating a surface: makes the batch a static one, drawing what else it holds, and queues the item.
void RB_QueueStaticItem(int itemNumber);

// The vertexes and indexes of the items queued in a static batch; none in an ordinary one.
meshCounts_t RB_StaticBatchCounts();

// Before tessellating: draws a static batch and begins an ordinary one with the same shader and fog.
void RB_LeaveStaticBatch();

// Makes the batch an ordinary one without drawing it.
void RB_ClearStaticBatchFlag();

// Turns the queue into index ranges, once before a static batch's stages are drawn.
void RB_PrepareStaticRanges();

// What vk_draw_batch records for a static batch.
void RB_DrawStaticRanges();
