/*
 * Hands out room in a mapped buffer for each frame, and holds the static world buffer and the
 * words that fragment programs write. vk_begin_stream picks a frame's buffer and rewinds the
 * shared position; each request for space then moves the position on, even past the end. That
 * overrun makes the frame's further requests for space fail, and later tells
 * vk_grow_stream_buffers how much is needed. The buffers must exist before their descriptors are
 * written.
 */
#include "renderer/vulkan/buffers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/scalar.h"
#include "base/text.h"
#include "renderer/imports.h"
#include "renderer/vulkan/draw.h"

namespace {

constexpr VkDeviceSize FIRST_STREAM_BYTES = 4 << 20;
constexpr VkBufferUsageFlags USAGE_GEOMETRY = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT;

// Besides geometry, a frame's buffer holds its uniforms and the texels of the videos that it shows.
constexpr VkBufferUsageFlags USAGE_STREAMED =
    USAGE_GEOMETRY | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT;

struct {
    std::array<vk_stream_t, FRAMES_IN_FLIGHT> streams;
    uint32_t frame;
    VkDeviceSize position;  // runs on past the end, to tell how much room the frame needed
    VkDeviceSize peakUse;

    vk_buffer_t world;
    vk_buffer_t storage;
    VkDescriptorSet storageDescriptor;
} buffers;

// Leaves the uniform descriptors pointing at the buffers it dropped, so once sets exist they must
// be written again. It does not wait for the device either.
void vk_make_stream_buffers(VkDeviceSize size) {
    for (uint32_t i = 0; i < FRAMES_IN_FLIGHT; ++i) {
        vk_buffer_t& buffer = buffers.streams[i].buffer;
        vk_drop_buffer(buffer);
        buffer = vk_make_buffer(size, USAGE_STREAMED, MEMORY_SHARED, Str_Format("geometry buffer %i", i).c_str());
    }
    vk_reset_stream_statistics();
}

void vk_write_uniform_set(const vk_stream_t& stream) {
    vk_write_buffer_set(stream.uniform_descriptor, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, stream.buffer.handle,
                        sizeof(vk_uniforms_t));
}

}  // namespace

void vk_make_buffers() {
    vk_make_stream_buffers(FIRST_STREAM_BYTES);

    // The offset of the word after the last is the size of them all: with a 64-byte step, 256 * 64
    // = 16384 bytes.
    buffers.storage = vk_make_buffer(vk_storage_offset(STORAGE_WORD_COUNT), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                     MEMORY_SHARED, "storage buffer");
    std::memset(buffers.storage.mapped, 0, buffers.storage.size);
}

void vk_drop_buffers() {
    for (vk_stream_t& stream : buffers.streams) vk_drop_buffer(stream.buffer);
    vk_drop_buffer(buffers.world);
    vk_drop_buffer(buffers.storage);
    buffers = {};
}

void vk_alloc_buffer_descriptors() {
    buffers.storageDescriptor = vk_allocate_set(vk.storage_set_layout, "storage descriptor");
    vk_write_buffer_set(buffers.storageDescriptor, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC, buffers.storage.handle,
                        sizeof(int32_t));

    for (uint32_t i = 0; i < FRAMES_IN_FLIGHT; ++i) {
        vk_stream_t& stream = buffers.streams[i];
        stream.uniform_descriptor = vk_allocate_set(vk.uniform_set_layout, Str_FormatTemp("uniform descriptor %i", i));
        vk_write_uniform_set(stream);
    }
}

void vk_begin_stream(uint32_t frame) {
    // Must come before the rewind, which would lose the ending frame's use.
    buffers.peakUse = vk_peak_stream_use();
    buffers.frame = frame;
    buffers.position = 0;
}

const vk_stream_t& vk_current_stream() {
    return buffers.streams[buffers.frame];
}

std::optional<uint32_t> vk_stream_bytes(std::span<const uint8_t> bytes, VkDeviceSize alignment) {
    // Takes no room, and succeeds with offset 0 even after an overflow.
    if (bytes.empty()) return 0;

    const auto space = vk_stream_space(bytes.size(), alignment);
    if (!space) return std::nullopt;
    std::ranges::copy(bytes, space->begin());
    return vk_stream_offset_of(*space);
}

std::optional<std::span<uint8_t>> vk_stream_space(VkDeviceSize size, VkDeviceSize alignment) {
    const VkDeviceSize offset = Math_RoundUp(buffers.position, alignment);
    // From position 100, 50 bytes at an alignment of 32 start at 128 and leave the position at
    // 178. It is not put back when the request does not fit.
    buffers.position = offset + size;
    if (vk_stream_overflowed()) return std::nullopt;
    return std::span{vk_current_stream().buffer.mapped + offset, static_cast<size_t>(size)};
}

uint32_t vk_stream_offset_of(std::span<const uint8_t> space) {
    return static_cast<uint32_t>(space.data() - vk_current_stream().buffer.mapped);
}

bool vk_stream_overflowed() {
    return buffers.position > vk_current_stream().buffer.size;
}

void vk_grow_stream_buffers() {
    // Read before the buffers are remade, because that sets the position to 0. A need of 5 MiB
    // gives 8 MiB. The old contents are not carried over.
    const VkDeviceSize size = std::bit_ceil(buffers.position);
    vk_device_wait_idle();
    vk_make_stream_buffers(size);
    for (const vk_stream_t& stream : buffers.streams) vk_write_uniform_set(stream);
    ri.Printf(PRINTLEVEL_DEVELOPER, "...geometry buffer resized to %iK\n", static_cast<int>(size / 1024));
}

uint64_t vk_peak_stream_use() {
    return std::max(buffers.peakUse, buffers.position);
}

void vk_reset_stream_statistics() {
    buffers.position = 0;
    buffers.peakUse = 0;
}

void vk_make_world_vertex_buffer(std::span<const uint8_t> bytes) {
    if (!vk_caps.ready) return;

    // Earlier frames may still be reading the old world buffer.
    vk_device_wait_idle();
    vk_drop_buffer(buffers.world);
    buffers.world =
        vk_make_buffer(bytes.size(), USAGE_GEOMETRY | VK_BUFFER_USAGE_TRANSFER_DST_BIT, MEMORY_ON_DEVICE, "static VBO");

    // Device memory need not be mappable, so the bytes go by way of a shared buffer.
    vk_buffer_t staging =
        vk_make_buffer(bytes.size(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT, MEMORY_SHARED, "staging buffer");
    std::memcpy(staging.mapped, bytes.data(), bytes.size());

    const VkCommandBuffer commands = vk_oneshot_begin();
    const VkBufferCopy everything = {.size = bytes.size()};
    yvkCmdCopyBuffer(commands, staging.handle, buffers.world.handle, 1, &everything);
    vk_cmd_memory_barrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                          VK_PIPELINE_STAGE_VERTEX_INPUT_BIT,
                          VK_ACCESS_INDEX_READ_BIT | VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT);
    vk_oneshot_submit(commands);
    // Dropped at once, so vk_oneshot_submit must have seen the copy through by the time it
    // returns.
    vk_drop_buffer(staging);
}

VkBuffer vk_world_vertex_buffer() {
    return buffers.world.handle;
}

VkDescriptorSet vk_storage_descriptor() {
    return buffers.storageDescriptor;
}

uint32_t vk_storage_offset(uint32_t word) {
    // Vulkan wants dynamic offsets in multiples of the limit, so each word has a step of its own:
    // with a limit of 64, word 3 is at 192.
    return word *
           static_cast<uint32_t>(std::max<VkDeviceSize>(vk.limits.minStorageBufferOffsetAlignment, sizeof(int32_t)));
}

// The device may be writing it at this moment.
int32_t vk_take_storage_word(uint32_t word) {
    auto* const value = reinterpret_cast<volatile int32_t*>(buffers.storage.mapped + vk_storage_offset(word));
    const int32_t result = *value;
    // Writing 0 over a 0 could wipe out an answer that the device stored after the read.
    if (result != 0) *value = 0;
    return result;
}
