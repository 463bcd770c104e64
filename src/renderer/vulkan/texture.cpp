/*
 * Gives textures device memory carved from a few large chunks, and never hands back the space of a
 * single image. Creating a texture makes its image, places it in a chunk and points its descriptor
 * at the view and a shared sampler. Uploading lays the levels out in staging memory and records a
 * copy, either in a submission of its own or in the open frame's setup commands. Chunks, samplers
 * and the staging buffer sit in one state object, which the release empties as a whole. Creation
 * comes first: without an image, uploading and changing the sampler do nothing.
 */
#include "renderer/vulkan/texture.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/error.h"
#include "base/scalar.h"
#include "base/text.h"
#include "renderer/variables.h"
#include "renderer/vulkan/buffers.h"
#include "renderer/vulkan/frame.h"
#include "renderer/vulkan/helpers.h"
#include "renderer/vulkan/texture_memory.h"

namespace {

constexpr size_t MAX_VK_SAMPLERS = 32;
constexpr size_t MAX_CHUNKS = 48;
constexpr uint32_t MAX_LEVELS = 16;

constexpr VkDeviceSize SMALL_CHUNK_BYTES = 32 << 20;
constexpr VkDeviceSize LARGE_CHUNK_BYTES = 64 << 20;
// Nine tenths of a small chunk, about 28.8 MiB. NextChunkBytes takes a lone chunk filled no
// further than this as a sign that small chunks are enough.
constexpr VkDeviceSize COMFORTABLE_FILL = SMALL_CHUNK_BYTES * 9 / 10;

// Keeps to level 0, yet tells minification from magnification.
constexpr float LOD_WITHOUT_MIPMAPS = 0.25f;

// Images are laid one after another from the start. `used` is where the last one ends, alignment
// gaps included, and `type` is the index of the memory type.
struct vk_image_chunk_t {
    VkDeviceMemory memory;
    uint32_t type;
    VkDeviceSize used;
};

struct cachedSampler_t {
    vk_sampler_def_t def;
    VkSampler handle;
};

// Chunks do not store a size because all of them have `chunk_bytes`, which changes only when the
// release replaces the whole state.
struct vk_world_t {
    VkDeviceSize chunk_bytes = SMALL_CHUNK_BYTES;
    std::vector<vk_image_chunk_t> chunks;
    std::vector<cachedSampler_t> samplers;
    vk_buffer_t staging;
} vk_world;

// First fit, in the order in which the chunks were made. A new chunk always serves: the image is
// no larger than a chunk, and offset 0 suits every alignment. The reference points into the
// vector, so it holds only until the next chunk is added.
vk_image_chunk_t& ChunkWithRoom(const VkMemoryRequirements& needs) {
    if (needs.size > vk_world.chunk_bytes) {
        Com_Error(ERROR_FATAL, "Vulkan: could not allocate memory, image is too large (%ikbytes).",
                  static_cast<int>(needs.size / 1024));
    }
    for (vk_image_chunk_t& chunk : vk_world.chunks) {
        const bool fits = Math_RoundUp(chunk.used, needs.alignment) + needs.size <= vk_world.chunk_bytes;
        // Each bit of memoryTypeBits stands for one memory type, so a chunk of type 3 will do only
        // when bit 3 is set.
        if (fits && (needs.memoryTypeBits >> chunk.type & 1)) return chunk;
    }
    if (vk_world.chunks.size() == MAX_CHUNKS) Com_Error(ERROR_FATAL, "Vulkan: image chunk limit has been reached");

    const uint32_t type = vk_memory_type_required(needs.memoryTypeBits, MEMORY_ON_DEVICE);
    const std::string name = Str_Format("image memory chunk %i", vk_texture_chunk_count());
    vk_world.chunks.push_back({vk_allocate_memory(vk_world.chunk_bytes, type, name.c_str()), type, 0});
    return vk_world.chunks.back();
}

// With 1000 bytes used, an alignment of 256 and a size of 5000, the image goes to offset 1024 and
// `used` becomes 6024. Nothing lowers `used` again, so a texture that is made anew takes fresh
// space.
void PlaceInChunk(VkImage image) {
    const VkMemoryRequirements needs = vk_image_mem_needs(image);
    vk_image_chunk_t& chunk = ChunkWithRoom(needs);
    const VkDeviceSize offset = Math_RoundUp(chunk.used, needs.alignment);
    chunk.used = offset + needs.size;
    vk_check(yvkBindImageMemory(vk.device, image, chunk.memory, offset), "yvkBindImageMemory");
}

// Judges by the chunks still in the list, so it must run before the list is emptied. Two chunks or
// more lead to large ones. A lone chunk of 64 MiB with 20 MiB used leads back to small ones, while
// one with 40 MiB used keeps its size, as does a world without chunks.
VkDeviceSize NextChunkBytes() {
    if (vk_world.chunks.size() > 1) return LARGE_CHUNK_BYTES;
    if (vk_world.chunks.size() == 1 && vk_world.chunks[0].used <= COMFORTABLE_FILL) return SMALL_CHUNK_BYTES;
    return vk_world.chunk_bytes;
}

VkFilter TexelFilter(vk_texture_filter_t filter) {
    const bool linear =
        filter == FILTER_LINEAR || filter == FILTER_LINEAR_MIPMAP_NEAREST || filter == FILTER_LINEAR_MIPMAP_LINEAR;
    return linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
}

// The comparisons of filters here rest on the order of vk_texture_filter_t: the two plain filters
// come first, then those that pick one mipmap, then those that blend two.
VkSampler MakeSampler(const vk_sampler_def_t& def) {
    const vk_texture_filter_t minify = def.mode.minify;
    if (def.mode.magnify > FILTER_LINEAR) Com_Error(ERROR_FATAL, "vk_find_sampler: invalid gl_mag_filter");
    if (minify > FILTER_LINEAR_MIPMAP_LINEAR) Com_Error(ERROR_FATAL, "vk_find_sampler: invalid gl_min_filter");

    const bool anisotropic = vk.has_aniso && !def.no_aniso;
    // The setting may ask for more than the device can do, and Vulkan does not allow maxAnisotropy
    // above the device's limit.
    const float anisotropy =
        std::min(static_cast<float>(r_ext_max_anisotropy->intValue), vk.limits.maxSamplerAnisotropy);
    const float lastLevel = minify >= FILTER_NEAREST_MIPMAP_NEAREST ? vk.mip_lod_limit : LOD_WITHOUT_MIPMAPS;
    const VkSamplerCreateInfo info = {.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO,
                                      .magFilter = TexelFilter(def.mode.magnify),
                                      .minFilter = TexelFilter(minify),
                                      .mipmapMode = minify >= FILTER_NEAREST_MIPMAP_LINEAR
                                                        ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                        : VK_SAMPLER_MIPMAP_MODE_NEAREST,
                                      .addressModeU = def.wrap,
                                      .addressModeV = def.wrap,
                                      .addressModeW = def.wrap,
                                      .anisotropyEnable = anisotropic,
                                      .maxAnisotropy = anisotropic ? anisotropy : 1,
                                      .compareOp = VK_COMPARE_OP_ALWAYS,
                                      .maxLod = def.lod_cap_one ? 1 : lastLevel,
                                      .borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK};
    VkSampler sampler;
    vk_check(yvkCreateSampler(vk.device, &info, nullptr, &sampler), "yvkCreateSampler");
    return sampler;
}

// Every format but these two counts as four bytes. A format of another size needs a case here,
// since the staging offsets and the check for too few texels are built on it.
uint32_t BytesPerTexel(VkFormat format) {
    return format == VK_FORMAT_B4G4R4A4_UNORM_PACK16 || format == VK_FORMAT_A1R5G5B5_UNORM_PACK16 ? 2 : 4;
}

// The offsets in `regions` count from the start of the staging space. Only the first `levels`
// entries are filled in, and `bytes` includes the padding between levels.
struct uploadPlan_t {
    std::array<VkBufferImageCopy, MAX_LEVELS> regions;
    uint32_t levels;
    VkDeviceSize bytes;
};

// A copy must start on a multiple of 4 bytes, which the last levels of 16-bit texels need not do when packed.
constexpr VkDeviceSize COPY_ALIGNMENT = 4;

VkDeviceSize LevelBytes(const VkBufferImageCopy& region, VkFormat format) {
    return VkDeviceSize{region.imageExtent.width} * region.imageExtent.height * BytesPerTexel(format);
}

// A 4x4 image of 16-bit texels with three levels gets offsets 0, 32 and 40. The last level has
// only 2 bytes but takes up 4, which makes 44 in all. `bytes` starts at zero because the
// initializer leaves it out, and it serves as the running offset.
uploadPlan_t PlanUpload(const vk_texture_desc_t& desc) {
    uploadPlan_t plan = {.levels = std::min(desc.levels, MAX_LEVELS)};
    for (uint32_t level = 0; level < plan.levels; ++level) {
        // A side that reaches zero before the other is held at one texel: 8x2 goes on as 4x1, 2x1
        // and 1x1.
        plan.regions[level] = {
            .bufferOffset = plan.bytes,
            .imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1},
            .imageExtent = {std::max(desc.width >> level, 1u), std::max(desc.height >> level, 1u), 1}};
        plan.bytes += Math_RoundUp(LevelBytes(plan.regions[level], desc.format), COPY_ALIGNMENT);
    }
    return plan;
}

// Lays the levels out in `staging` as the plan has them.
void Stage(const uploadPlan_t& plan, VkFormat format, std::span<const uint8_t> texels, std::span<uint8_t> staging) {
    for (const VkBufferImageCopy& region : std::span{plan.regions}.first(plan.levels)) {
        const VkDeviceSize bytes = LevelBytes(region, format);
        if (bytes > texels.size()) Com_Error(ERROR_FATAL, "vk_upload_image_levels: too few texels");
        std::memcpy(&staging[region.bufferOffset], texels.data(), bytes);
        // The source is packed without gaps, so it advances by the bare size, while the offsets in
        // staging include the padding.
        texels = texels.subspan(bytes);
    }
}

// The first transition names no earlier use, even for an image that was filled before, since the
// copy replaces the content as a whole.
void RecordCopy(VkCommandBuffer commands, VkImage image, VkBuffer staging, const uploadPlan_t& plan) {
    vk_cmd_image_transition(commands, image, USE_NONE, USE_COPY_TARGET);
    yvkCmdCopyBufferToImage(commands, staging, image, USE_COPY_TARGET.layout, plan.levels, plan.regions.data());
    vk_cmd_image_transition(commands, image, USE_COPY_TARGET, USE_SAMPLED);
}

// Through the world's staging buffer, waiting for the device.
void UploadNow(const vk_texture_t& texture, const uploadPlan_t& plan, std::span<const uint8_t> texels) {
    // The buffer only grows, and later uploads share it. It can be dropped here because the upload
    // that last used it has already been waited for.
    if (vk_world.staging.size < plan.bytes) {
        vk_drop_buffer(vk_world.staging);
        vk_world.staging =
            vk_make_buffer(plan.bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, MEMORY_SHARED, "staging buffer");
    }
    Stage(plan, texture.desc.format, texels, {vk_world.staging.mapped, static_cast<size_t>(plan.bytes)});

    const VkCommandBuffer commands = vk_oneshot_begin();
    RecordCopy(commands, texture.handle, vk_world.staging.handle, plan);
    vk_oneshot_submit(commands);
}

// Through the frame's own buffer, ahead of the frame: a video's new picture costs no wait. The frames before it may
// still be drawing with the old one, and the barriers of the copy wait for them on the device.
void UploadInFrame(VkCommandBuffer commands, const vk_texture_t& texture, uploadPlan_t plan,
                   std::span<const uint8_t> texels) {
    // The alignment asked for here keeps the offsets valid after the shift below: a multiple of 4
    // plus a multiple of 4 is still one.
    const auto staging = vk_stream_space(plan.bytes, COPY_ALIGNMENT);
    if (!staging) return;  // the frame is dropped, and the next one has room

    Stage(plan, texture.desc.format, texels, *staging);
    // Stage needs offsets from the start of its own space, the copy needs them from the start of
    // the stream's buffer, so the shift must come between the two. With the space at 1000, a level
    // at 32 is copied from 1032. The plan is passed by value for this reason.
    for (VkBufferImageCopy& region : std::span{plan.regions}.first(plan.levels))
        region.bufferOffset += vk_stream_offset_of(*staging);
    RecordCopy(commands, texture.handle, vk_current_stream().buffer.handle, plan);
}

}  // namespace

VkSampler vk_find_sampler(const vk_sampler_def_t& def) {
    for (const cachedSampler_t& sampler : vk_world.samplers) {
        if (sampler.def == def) return sampler.handle;
    }
    const size_t index = vk_world.samplers.size();
    // Tested before the sampler is made, so that the error leaves no handle outside the list.
    if (index == MAX_VK_SAMPLERS) Com_Error(ERROR_DROP, "vk_find_sampler: MAX_VK_SAMPLERS hit\n");

    const VkSampler sampler = MakeSampler(def);
    vk_name_object(sampler, VK_DEBUG_REPORT_OBJECT_TYPE_SAMPLER_EXT,
                   Str_Format("image sampler %i", static_cast<int>(index)).c_str());
    vk_world.samplers.push_back({def, sampler});
    return sampler;
}

// Without `adapt` the next world starts again with small chunks, whatever this one used. Images
// bound to the chunks lose their memory here.
void vk_release_texture_memory(bool adapt) {
    const VkDeviceSize chunkBytes = adapt ? NextChunkBytes() : SMALL_CHUNK_BYTES;
    for (vk_image_chunk_t& chunk : vk_world.chunks) vk_destroy(yvkFreeMemory, chunk.memory);
    for (cachedSampler_t& sampler : vk_world.samplers) vk_destroy(yvkDestroySampler, sampler.handle);
    vk_drop_buffer(vk_world.staging);
    vk_world = {.chunk_bytes = chunkBytes};
}

uint32_t vk_texture_chunk_count() {
    return static_cast<uint32_t>(vk_world.chunks.size());
}

void vk_create_texture_image(vk_texture_t& texture, const vk_texture_desc_t& desc, vk_texture_mode_t mode,
                             const char* name) {
    if (texture.handle) {
        // The open frame may be about to copy into the old image.
        if (texture.setup_serial != 0 && texture.setup_serial == vk_frame_setup_serial()) vk_abandon_frame();
        vk_device_wait_idle();
        vk_destroy_texture_image(texture);
    }

    // Kept even without a device, where the description is all there is to a texture.
    texture.desc = desc;
    texture.filled = false;
    if (!vk_caps.ready) return;

    texture.handle = vk_make_image({.size = {desc.width, desc.height},
                                    .format = desc.format,
                                    .usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                    .levels = desc.levels},
                                   name);
    PlaceInChunk(texture.handle);
    texture.view = vk_make_image_view(texture.handle, desc.format, VK_IMAGE_ASPECT_COLOR_BIT, name);

    if (!texture.descriptor) texture.descriptor = vk_allocate_set(vk.texture_set_layout, name);
    // This also writes the new view into the descriptor, which is kept from the old image and
    // would otherwise still name the destroyed view.
    vk_set_image_sampler(texture, mode);
}

void vk_upload_image_levels(vk_texture_t& texture, std::span<const uint8_t> texels) {
    if (!texture.handle) return;

    // An image that was never filled must not be left without content by a dropped frame.
    const uploadPlan_t plan = PlanUpload(texture.desc);
    // The immediate path serves two cases: the image's first content, and an upload for which
    // there are no setup commands.
    if (const VkCommandBuffer commands = texture.filled ? vk_frame_setup_commands() : VK_NULL_HANDLE) {
        UploadInFrame(commands, texture, plan, texels);
        // Lets vk_create_texture_image find out that the open frame holds a copy into this image.
        texture.setup_serial = vk_frame_setup_serial();
    } else {
        UploadNow(texture, plan, texels);
    }
    texture.filled = true;
}

void vk_set_image_sampler(const vk_texture_t& texture, vk_texture_mode_t mode) {
    if (!texture.handle) return;

    // With a single level there is nothing for the mode to choose between, so such textures share
    // a plain linear sampler for each wrap mode.
    const bool mipmapped = texture.desc.levels > 1;
    const vk_sampler_def_t def = {.wrap = texture.desc.wrap,
                                  .mode = mipmapped ? mode : vk_texture_mode_t{FILTER_LINEAR, FILTER_LINEAR},
                                  .no_aniso = !mipmapped};
    vk_write_image_set(texture.descriptor, texture.view, vk_find_sampler(def));
}

// The view goes before the image it was made from. The descriptor stays for the next image.
void vk_destroy_texture_image(vk_texture_t& texture) {
    vk_destroy(yvkDestroyImageView, texture.view);
    vk_destroy(yvkDestroyImage, texture.handle);
}
