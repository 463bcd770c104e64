/*
 * Copies the finished frame into a linear image in host memory and later unpacks it into rows of
 * RGB bytes, bottom row first. Recording and reading are separate steps that share `copy`: the
 * first notes the size and the fence of the frame, the second waits for that fence before it
 * touches the mapping. Reading without a recorded copy gives black.
 */
#include "renderer/vulkan/read_back.h"

#include <algorithm>

#include "base/bytes.h"
#include "base/error.h"
#include "renderer/vulkan/frame.h"
#include "renderer/vulkan/helpers.h"
#include "renderer/vulkan/swapchain.h"
#include "renderer/vulkan/targets.h"

namespace {

// A thousand seconds.
constexpr uint64_t READ_TIMEOUT_NS = 1'000'000'000'000;
constexpr size_t RGB_BYTES = 3;

// Presentation happens outside the pipeline, so there is a layout to restore but no access to
// name.
constexpr vk_image_use_t USE_PRESENTED = {0, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR};
constexpr vk_image_use_t USE_HOST_READ = {VK_ACCESS_HOST_READ_BIT, VK_IMAGE_LAYOUT_GENERAL};

// It is all zero at the start and after vk_drop_read_back, which makes the format undefined, so
// the next recording finds a mismatch and makes the image.
struct {
    VkImage image;
    VkFormat format;
    VkDeviceMemory memory;
    const uint8_t* mapped;
    VkSubresourceLayout layout;
    VkExtent2D copied;
    bool recorded;
    VkFence done;  // null once the copy is known to be done
} copy;

struct source_t {
    VkImage image;
    vk_image_use_t use;  // before and after the copy
    VkExtent2D size;
};

// Takes the last image that the frame was drawn to, so the order of the tests matters: a capture
// image is made from the off-screen scene and goes before it, and the window's image is read only
// when there is neither. `use` is the state that the frame's last pass leaves it in.
source_t FinishedImage(uint32_t swapchainIndex) {
    if (vk_caps.has_capture_image) return {vk_targets.capture_image.image, USE_COPY_SOURCE, vk.capture_size};
    if (vk_caps.offscreen) return {vk_targets.color.image, USE_SAMPLED, vk.render_size};
    return {vk_swapchain.images[swapchainIndex].image, USE_PRESENTED, vk_targets.main.size};
}

// Reading memory that the processor does not cache is very slow.
uint32_t ReadableMemoryType(uint32_t typeMask) {
    constexpr VkMemoryPropertyFlags CACHED = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    // From best to worst: the last choice may be uncached. Cached memory need not be coherent,
    // which is why vk_read_pixels invalidates the mapping.
    for (const VkMemoryPropertyFlags properties : {CACHED | MEMORY_SHARED, CACHED, MEMORY_SHARED}) {
        if (const auto type = vk_memory_type_or_none(typeMask, properties)) return *type;
    }
    Com_Error(ERROR_FATAL, "%s(): failed to find matching memory type for image capture", "vk_read_pixels");
}

void MakeImage() {
    // This zeroes `copy`, so the new format has to be stored after it.
    vk_drop_read_back();
    copy.format = vk_caps.readback_format;
    copy.image = vk_make_image({.size = vk.capture_size,
                                .format = copy.format,
                                .usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                                .tiling = VK_IMAGE_TILING_LINEAR},
                               "read-back image");
    const VkMemoryRequirements needs = vk_image_mem_needs(copy.image);
    copy.memory = vk_allocate_memory(needs.size, ReadableMemoryType(needs.memoryTypeBits), "read-back memory");
    vk_check(yvkBindImageMemory(vk.device, copy.image, copy.memory, 0), "yvkBindImageMemory");
    // The memory stays mapped for as long as it lives, and freeing it ends the mapping.
    copy.mapped = vk_map_memory(copy.memory);

    // The driver chooses the start and the pitch of the rows, and a pitch may be wider than the
    // texels of a row.
    const VkImageSubresource subresource = {VK_IMAGE_ASPECT_COLOR_BIT};
    yvkGetImageSubresourceLayout(vk.device, copy.image, &subresource, &copy.layout);
}

void RecordCopy(VkImage source, VkExtent2D size) {
    constexpr VkImageSubresourceLayers COLOR = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    // A blit converts between formats, whereas a copy moves the bits of each texel unchanged. Both
    // ends have the same size, so the blit does not scale.
    if (vk.readback_blit) {
        const VkOffset3D end = {static_cast<int32_t>(size.width), static_cast<int32_t>(size.height), 1};
        const VkImageBlit region = {COLOR, {{}, end}, COLOR, {{}, end}};
        yvkCmdBlitImage(vk.cmd, source, USE_COPY_SOURCE.layout, copy.image, USE_COPY_TARGET.layout, 1, &region,
                        VK_FILTER_NEAREST);
    } else {
        const VkImageCopy region = {COLOR, {}, COLOR, {}, {size.width, size.height, 1}};
        yvkCmdCopyImage(vk.cmd, source, USE_COPY_SOURCE.layout, copy.image, USE_COPY_TARGET.layout, 1, &region);
    }
}

// Which bytes of a texel hold the top of red, green and blue.
struct texelLayout_t {
    size_t size, red, green, blue;
};

texelLayout_t LayoutOf(VkFormat format) {
    switch (format) {
    // The high byte of a little-endian 16-bit channel comes second: 0x8040 is stored as 40 80, and
    // byte 1 gives 0x80.
    case VK_FORMAT_R16G16B16A16_UNORM: return {8, 1, 3, 5};
    case VK_FORMAT_B8G8R8A8_UNORM:
    case VK_FORMAT_B8G8R8A8_SNORM:
    case VK_FORMAT_B8G8R8A8_UINT:
    case VK_FORMAT_B8G8R8A8_SINT:
    case VK_FORMAT_B8G8R8A8_SRGB: return {4, 2, 1, 0};
    default: return {4, 0, 1, 2};
    }
}

void ConvertRow(const uint8_t* in, uint8_t* out, uint32_t width) {
    if (copy.format == VK_FORMAT_B4G4R4A4_UNORM_PACK16) {
        constexpr uint8_t HIGH_NIBBLE = 0xf0;
        for (uint32_t x = 0; x < width; ++x, in += sizeof(uint16_t)) {
            const auto texel = Bytes_Load<uint16_t>(in);
            // Red, green and blue sit in bits 4, 8 and 12 upwards, and each is moved to the top of
            // its byte: 0xB5A7 gives A0, 50, B0.
            for (const int shift : {0, 4, 8}) *out++ = texel >> shift & HIGH_NIBBLE;
        }
        return;
    }

    const texelLayout_t texel = LayoutOf(copy.format);
    for (uint32_t x = 0; x < width; ++x, in += texel.size) {
        for (const size_t channel : {texel.red, texel.green, texel.blue}) *out++ = in[channel];
    }
}

}  // namespace

void vk_record_read_back(uint32_t swapchainIndex, VkFence done) {
    if (copy.format != vk_caps.readback_format) MakeImage();
    const source_t source = FinishedImage(swapchainIndex);
    copy.copied = source.size;
    copy.recorded = true;
    copy.done = done;

    // The source is handed back in the use it came in, because whatever follows in the frame
    // expects that layout. The barrier to host reading makes the copied texels available to the
    // processor once the fence has signalled.
    vk_cmd_image_transition(vk.cmd, source.image, source.use, USE_COPY_SOURCE);
    vk_cmd_image_transition(vk.cmd, copy.image, USE_NONE, USE_COPY_TARGET);
    RecordCopy(source.image, source.size);
    vk_cmd_image_transition(vk.cmd, copy.image, USE_COPY_TARGET, USE_HOST_READ);
    vk_cmd_image_transition(vk.cmd, source.image, USE_COPY_SOURCE, source.use);
}

void vk_drop_read_back() {
    vk_destroy(yvkDestroyImage, copy.image);
    vk_destroy(yvkFreeMemory, copy.memory);
    copy = {};
}

void vk_read_pixels(std::span<uint8_t> rgb, int width, int height) {
    std::ranges::fill(rgb, 0);
    if (!copy.recorded || width <= 0 || height <= 0) return;
    const size_t rowBytes = RGB_BYTES * width;
    // Dividing avoids a product that could overflow. At 640 by 480 a row takes 1920 bytes, and the
    // buffer must hold at least 480 of them.
    if (rgb.size() / rowBytes < static_cast<size_t>(height)) return;

    if (copy.done) vk_wait_for_fence(copy.done, READ_TIMEOUT_NS);
    const VkMappedMemoryRange everything = {
        .sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, .memory = copy.memory, .size = VK_WHOLE_SIZE};
    vk_check(yvkInvalidateMappedMemoryRanges(vk.device, 1, &everything), "yvkInvalidateMappedMemoryRanges");

    // Image rows run downwards and the output's upwards, so with a height of 480 row 0 goes to row
    // 479. If only 400 rows were copied, they fill rows 479 to 80 and the rest stays black.
    for (uint32_t row = 0; row < std::min<uint32_t>(height, copy.copied.height); ++row) {
        ConvertRow(copy.mapped + copy.layout.offset + row * copy.layout.rowPitch, &rgb[(height - 1 - row) * rowBytes],
                   std::min<uint32_t>(width, copy.copied.width));
    }
}
