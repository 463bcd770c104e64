/*
 * Packs the world's unchanging meshes into one buffer and draws them from it by ranges of indexes.
 * The build picks surfaces, sorts them by shader and runs the ordinary tessellator on each,
 * packing what that leaves in `tess`. While drawing, visible surfaces are queued by item number;
 * before the draw the queue is sorted and neighbours are joined into runs. Long runs are drawn
 * from the static buffer, and short ones are copied to the frame's stream and drawn together.
 * Number 0 means no item, so a nonzero `tess.staticItem` marks the batch as static.
 */
#include "renderer/vulkan/static_world.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/scalar.h"
#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/imports.h"
#include "renderer/shaders/draw_batch.h"
#include "renderer/shaders/registry.h"
#include "renderer/shaders/stage_data.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/buffers.h"
#include "renderer/vulkan/draw_state.h"
#include "renderer/vulkan/vertex_layout.h"
#include "renderer/world/world.h"

namespace {

// Fewer indexes than this are cheaper to copy than to give a draw of their own.
constexpr uint32_t SHORTEST_RANGE = 320;

constexpr int FEWEST_TEXTURE_UNITS = 3;
constexpr uint32_t INDEX_BYTES = sizeof(uint32_t);

// A map can be made to tessellate into any amount.
constexpr uint64_t MAX_BUFFER_BYTES = 1 << 30;

// Positions in the host's copy of the indexes, which holds them in the order of the items, as the buffer does.
struct staticItem_t {
    uint32_t firstIndex;
    // One past the last index, so the next item begins here.
    uint32_t endIndex;
    int vertexes;
};

// In the static world buffer or the frame's.
struct staticRange_t {
    uint32_t offset;
    uint32_t count;
};

struct {
    // Slot 0 is left unused, since 0 stands for no item.
    std::span<staticItem_t> items;  // by number
    // The values count from the first vertex of the item's shader, not from that of the item.
    std::span<uint32_t> indexes;

    std::span<int> queue;
    size_t queued;
    meshCounts_t queuedCounts;  // of the items in the queue

    std::span<staticRange_t> ranges;
    size_t rangeCount;
    // A count of zero means that nothing was streamed for this batch.
    staticRange_t streamed;
} world;

// What the build is packing into. It points at `build` for as long as that lives.
struct build_t;
// Null outside a build, which is how R_IsBuildingStaticWorld tells. Only one build may live at a
// time.
build_t* building;

struct build_t {
    std::vector<uint8_t> bytes;
    // Counts over all shaders, unlike the count in each shader's area, and so gives the place in
    // `world.indexes`.
    uint32_t packedIndexes = 0;
    shaderRecord_t* shader = nullptr;

    build_t() { building = this; }
    ~build_t() { building = nullptr; }
};

// The cast is unchecked, so R_IsMesh must have accepted the payload first.
meshSurface_t& MeshOf(const worldSurface_t& surface) {
    return static_cast<meshSurface_t&>(*surface.payload);
}

// The entity and its light count as changing: a brush model's surfaces are drawn for whichever entity carries it.
bool IsStaticLayer(const texLayer_t& layer) {
    // These kinds give the same coordinates at any time, so their result can be computed once and
    // kept.
    const auto isFixed = [](const texModRecord_t& mod) {
        return mod.type == TCMOD_NONE || mod.type == TCMOD_TRANSFORM || mod.type == TCMOD_SCALE;
    };
    const auto among = [](auto value, auto... choices) { return ((value == choices) || ...); };

    return std::ranges::all_of(layer.texMods, isFixed) && layer.fogAdjust == FOG_ADJUST_NONE &&
           among(layer.tcGen, TCGEN_UNSET, TCGEN_LIGHTMAP, TCGEN_TEXTURE, TCGEN_VECTOR) &&
           among(layer.rgbGen, RGBGEN_UNSET, RGBGEN_IDENTITY_LIGHTING, RGBGEN_IDENTITY, RGBGEN_EXACT_VERTEX,
                 RGBGEN_VERTEX, RGBGEN_ONE_MINUS_VERTEX, RGBGEN_CONST) &&
           among(layer.alphaGen, ALPHAGEN_IDENTITY, ALPHAGEN_SKIP, ALPHAGEN_VERTEX, ALPHAGEN_ONE_MINUS_VERTEX,
                 ALPHAGEN_CONST);
}

// One changing layer rules out the whole shader, because the arrays of all its stages are packed
// together and drawn with the same indexes.
bool R_IsStaticShader(const shaderRecord_t& shader) {
    if (shader.isSky || shader.remapTarget || shader.deformCount > 0 || shader.stages.empty()) return false;
    return std::ranges::all_of(shader.stages, [](const stageRecord_t& stage) {
        return !stage.isDepthFragment && std::ranges::all_of(stage.layers, IsStaticLayer);
    });
}

// Positions and normals take one vector each, and every colour or coordinate stream that a stage
// computes adds an array. A stage with two coordinate streams adds 2 * ST_STRIDE. This must agree
// with what LayOut reserves.
uint64_t BytesPerVertex(const shaderRecord_t& shader) {
    uint64_t bytes = 2 * VECTOR_STRIDE;
    for (const stageRecord_t& stage : shader.stages) {
        bytes += COLOR_STRIDE * std::popcount(stage.streams & STREAM_COLORS);
        bytes += ST_STRIDE * std::popcount(stage.streams & STREAM_COORDINATES);
    }
    return bytes;
}

struct census_t {
    std::vector<const worldSurface_t*> surfaces;  // those of a shader side by side
    uint32_t vertexes = 0;
    uint32_t indexes = 0;
};

// Chooses the surfaces, as many as the buffer may hold, and totals them in their shaders.
census_t TakeCensus(std::span<const worldSurface_t> surfaces) {
    census_t census;
    uint64_t bytes = 0;
    for (const worldSurface_t& surface : surfaces) {
        if (!R_IsMesh(*surface.payload) || !R_IsStaticShader(*surface.shader)) continue;

        const meshCounts_t counts = RB_StaticTessellationCounts(MeshOf(surface));
        bytes += counts.vertexes * BytesPerVertex(*surface.shader) + counts.indexes * uint64_t{INDEX_BYTES};
        // The choice ends at the first surface that would pass the limit. The surfaces after it
        // get no item number from this build.
        if (bytes > MAX_BUFFER_BYTES) break;
        if (counts.indexes == 0) continue;

        // The totals add up from zero only because R_BuildStaticWorldBuffer clears the areas
        // beforehand. LayOut takes the array sizes from them.
        surface.shader->staticArea.vertexTotal += counts.vertexes;
        surface.shader->staticArea.indexTotal += counts.indexes;
        census.vertexes += counts.vertexes;
        census.indexes += counts.indexes;
        census.surfaces.push_back(&surface);
    }

    // PackSurfaces lays out a shader whenever the shader changes, so those of one shader must be
    // adjacent or it would be laid out twice. This also gives them consecutive item numbers, which
    // lets runs form. Within a shader the map's order is kept.
    std::stable_sort(
        census.surfaces.begin(), census.surfaces.end(),
        [](const worldSurface_t* a, const worldSurface_t* b) { return a->shader->handle < b->shader->handle; });
    return census;
}

// Makes room for all of the shader's arrays behind what the buffer holds.
void LayOut(shaderRecord_t& shader, std::vector<uint8_t>& bytes) {
    size_t end = bytes.size();
    const auto reserve = [&end](uint32_t count, uint32_t stride) {
        // Each array starts at a multiple of its own stride. With a stride of 16 and 100 bytes in
        // use, it starts at 112, and 10 vertexes move the end to 272.
        const uint64_t offset = Math_RoundUp(end, stride);
        end = offset + size_t{count} * stride;
        return static_cast<uint32_t>(offset);
    };

    staticShaderArea_t& area = shader.staticArea;
    area.indexOffset = reserve(area.indexTotal, INDEX_BYTES);
    area.positionOffset = reserve(area.vertexTotal, VECTOR_STRIDE);
    area.normalOffset = reserve(area.vertexTotal, VECTOR_STRIDE);

    // An array that a stage does not compute is the one that the stages before it left.
    staticStageArrays_t arrays;
    for (stageRecord_t& stage : shader.stages) {
        for (int layer = 0; layer < STAGE_LAYER_LIMIT; ++layer) {
            // The shift binds before the mask, so layer 1 tests the bit after STREAM_COLOR0.
            if (stage.streams & STREAM_COLOR0 << layer)
                arrays.colorOffsets[layer] = reserve(area.vertexTotal, COLOR_STRIDE);
            if (stage.streams & STREAM_ST0 << layer)
                arrays.texCoordOffsets[layer] = reserve(area.vertexTotal, ST_STRIDE);
        }
        // A copy is taken after each stage while `arrays` lives on, so if the first stage put its
        // colours at 5000 and the second computes none, the second also reads from 5000.
        stage.staticArrays = arrays;
    }
    // Growing may move the storage, so only offsets are kept and PackArray asks for the address
    // each time.
    bytes.resize(end);
}

// Copies one of the batch's arrays behind the vertexes that its shader has so far.
void PackArray(uint32_t arrayOffset, const void* source, size_t stride) {
    uint8_t* const array = building->bytes.data() + arrayOffset;
    // The count of packed vertexes stays put until all arrays of the batch are copied, so a vertex
    // has the same index in each of them. With 24 vertexes packed and a stride of 16, the copy
    // lands 384 bytes into the array.
    std::memcpy(array + building->shader->staticArea.packedVertexes * stride, source, tess.usedVertexes * stride);
}

void PackStage(const stageRecord_t& stage) {
    for (int layer = 0; layer < STAGE_LAYER_LIMIT; ++layer) {
        if (stage.streams & STREAM_COLOR0 << layer) {
            // The batch has one colour array for each layer, shared by all stages, so the result
            // must be copied before the next stage computes its own.
            RB_ComputeStageColors(layer, stage.layers[layer]);
            PackArray(stage.staticArrays.colorOffsets[layer], tess.layerColors[layer].data(), COLOR_STRIDE);
        }
        if (stage.streams & STREAM_ST0 << layer) {
            RB_ComputeStageTexCoords(layer, stage.layers[layer]);
            PackArray(stage.staticArrays.texCoordOffsets[layer], tess.uploadTexCoords[layer], ST_STRIDE);
        }
    }
}

void PackSurfaces(std::span<const worldSurface_t* const> surfaces, build_t& build) {
    // The tessellators and the stage computations read this state, and nothing left over from an
    // earlier frame may get into the packed data.
    backEnd.view = {};
    backEnd.entity = &backEnd.noEntity;

    int number = 0;
    for (const worldSurface_t* surface : surfaces) {
        if (surface->shader != build.shader) LayOut(*surface->shader, build.bytes);
        // This has to be set before packing, because R_PackStaticSurface and PackArray find the
        // shader's area through it.
        build.shader = surface->shader;

        // Counting starts at 1, which keeps 0 free for a surface without an item.
        MeshOf(*surface).staticItemNumber = ++number;
        world.items[number].firstIndex = build.packedIndexes;
        RB_BeginSurface(surface->shader, 0);
        RB_Tessellate(*surface->payload);
        R_PackStaticSurface(number);
    }
}

void QueueRun(staticItem_t run) {
    const uint32_t count = run.endIndex - run.firstIndex;
    if (count >= SHORTEST_RANGE) {
        const staticShaderArea_t& area = tess.shader->staticArea;
        // Host indexes run on through all shaders, so the shader's own start is taken off first.
        // With the shader starting at 1000, a run from 1300 and an index offset of 8192, the range
        // begins at 8192 + 300 * 4 = 9392. This holds only while all queued items belong to the
        // batch's shader.
        world.ranges[world.rangeCount++] = {area.indexOffset + (run.firstIndex - area.firstIndex) * INDEX_BYTES, count};
        return;
    }

    // Nothing else is streamed between the runs of a batch, so together they make one range.
    const auto offset = vk_stream_bytes(Bytes_OfArray(world.indexes.subspan(run.firstIndex, count)), INDEX_BYTES);
    // The first short run settles where the range begins and later ones lengthen it: runs of 120
    // and 60 indexes become one draw of 180.
    if (world.streamed.count == 0) world.streamed.offset = offset.value_or(0);
    world.streamed.count += count;
}

}  // namespace

void R_BuildStaticWorldBuffer(std::span<worldSurface_t> surfaces) {
    // This comes before any early return, so that no item or range of a previous map remains.
    world = {};
    if (!r_vbo->intValue) return;
    if (video.config.texture_units < FEWEST_TEXTURE_UNITS) {
        ri.Printf(PRINTLEVEL_WARNING, "... not enough texture units for VBO\n");
        return;
    }

    for (shaderRecord_t* shader : R_Shaders()) shader->staticArea = {};
    const census_t census = TakeCensus(surfaces);
    const size_t count = census.surfaces.size();
    if (count == 0) {
        ri.Printf(PRINTLEVEL_ALL, "...no static surfaces for VBO\n");
        return;
    }
    ri.Printf(PRINTLEVEL_ALL, "...found %i VBO surfaces (%i vertexes, %i indexes)\n", static_cast<int>(count),
              census.vertexes, census.indexes);

    // The extra item is the unused number 0. The queue and the ranges have room for each item
    // once, as in the worst case no two of them are neighbours.
    world.items = R_HunkArray<staticItem_t>(count + 1);
    world.indexes = R_HunkArray<uint32_t>(census.indexes);
    world.queue = R_HunkArray<int>(count);
    world.ranges = R_HunkArray<staticRange_t>(count);

    build_t build;
    PackSurfaces(census.surfaces, build);
    // The counts were taken before tessellating, and the arrays and offsets rest on them, so a
    // difference means that the layout does not fit the data.
    if (build.packedIndexes != census.indexes) Com_Error(ERROR_DROP, "Unexpected grid vertexes/indexes count");
    vk_make_world_vertex_buffer(build.bytes);

    // Not before now, or the tessellators would have queued the surfaces in place of tessellating them.
    for (const worldSurface_t* surface : census.surfaces) surface->shader->staticArea.eligible = true;
}

bool R_IsBuildingStaticWorld() {
    return building;
}

void R_PackStaticSurface(int itemNumber) {
    staticShaderArea_t& area = building->shader->staticArea;
    // Both checks come before any writing, because the arrays lie one behind another and an excess
    // would run into the next.
    if (area.packedIndexes + tess.usedIndexes > area.indexTotal) Com_Error(ERROR_DROP, "Index0 overflow");
    if (area.packedVertexes + tess.usedVertexes > area.vertexTotal) Com_Error(ERROR_DROP, "Vertex overflow");
    // Set by the shader's first indexes. QueueRun subtracts it to turn a host position into one
    // within the shader.
    if (area.packedIndexes == 0) area.firstIndex = building->packedIndexes;

    const std::span<uint32_t> indexes = world.indexes.subspan(building->packedIndexes, tess.usedIndexes);
    // The batch numbers its vertexes from 0, so they are moved behind those already packed: with
    // 24 packed, index 5 becomes 29.
    for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = tess.indexes[i] + area.packedVertexes;
    std::ranges::copy(Bytes_OfArray(indexes),
                      building->bytes.data() + area.indexOffset + area.packedIndexes * INDEX_BYTES);

    PackArray(area.positionOffset, tess.positions.data(), VECTOR_STRIDE);
    PackArray(area.normalOffset, tess.normals.data(), VECTOR_STRIDE);
    if (tess.usedVertexes > 0) std::ranges::for_each(building->shader->stages, PackStage);

    // The counters move only now, as the copies above use them as the place to write to.
    area.packedIndexes += tess.usedIndexes;
    area.packedVertexes += tess.usedVertexes;
    // Added rather than set, so a surface may be packed in several pieces, each of which extends
    // its item.
    world.items[itemNumber].vertexes += tess.usedVertexes;
    world.items[itemNumber].endIndex = building->packedIndexes += tess.usedIndexes;
    // Leaves the batch empty, so the same data is not packed again with the next piece.
    tess.usedIndexes = tess.usedVertexes = 0;
}

void RB_QueueStaticItem(int itemNumber) {
    // The first static item closes the ordinary batch before it, since the two kinds are drawn
    // from different buffers.
    if (!tess.staticItem) {
        RB_RestartBatch();
        tess.usedIndexes = 1;  // a batch without indexes is not drawn
        world.queued = 0;
        world.queuedCounts = {};
    }
    if (world.queued == world.queue.size()) Com_Error(ERROR_DROP, "VBO queue overflow");

    // The batch needs only a nonzero value here; the items to draw are those in the queue.
    tess.staticItem = itemNumber;
    world.queue[world.queued++] = itemNumber;
    const staticItem_t& item = world.items[itemNumber];
    world.queuedCounts.vertexes += item.vertexes;
    world.queuedCounts.indexes += static_cast<int>(item.endIndex - item.firstIndex);
}

// The batch itself holds a single placeholder index, so the real numbers have to come from the
// queue.
meshCounts_t RB_StaticBatchCounts() {
    return tess.staticItem ? world.queuedCounts : meshCounts_t{};
}

void RB_LeaveStaticBatch() {
    // The restart comes while the flag is still set, so that what is queued is treated as a static
    // batch.
    if (tess.staticItem) RB_RestartBatch();
    RB_ClearStaticBatchFlag();
}

void RB_ClearStaticBatchFlag() {
    // Takes back the placeholder index, which an ordinary batch would otherwise count as its own.
    if (tess.staticItem) tess.usedIndexes = 0;
    tess.staticItem = 0;
}

void RB_PrepareStaticRanges() {
    world.rangeCount = 0;
    world.streamed = {};
    // Without an open command buffer both kinds of range stay empty, and RB_DrawStaticRanges then
    // draws nothing.
    if (!vk.cmd) return;

    const std::span<int> queue = world.queue.first(world.queued);
    // Surfaces are queued in the order they are met, and sorting brings neighbours in the buffer
    // together. A queue of 7, 3, 4, 5 becomes the runs 3 to 5 and 7.
    std::sort(queue.begin(), queue.end());
    for (size_t first = 0, end; first < queue.size(); first = end) {
        for (end = first + 1; end < queue.size() && queue[end] == queue[end - 1] + 1;) ++end;
        // Items with consecutive numbers were packed back to back, so the first one's start and
        // the last one's end enclose exactly the run.
        QueueRun({world.items[queue[first]].firstIndex, world.items[queue[end - 1]].endIndex});
    }
}

// May be called again for each stage, since it reads the ranges without changing them. The
// streamed offset belongs to the frame's stream that was current when the ranges were prepared.
void RB_DrawStaticRanges() {
    for (const staticRange_t& range : world.ranges.first(world.rangeCount)) {
        vk_draw_index_range(vk_world_vertex_buffer(), range.offset, range.count);
    }
    if (world.streamed.count > 0) {
        vk_draw_index_range(vk_current_stream().buffer.handle, world.streamed.offset, world.streamed.count);
    }
}
