/*
 * Builds the images that frames are drawn into and puts them all in a single allocation. A plan,
 * local to one call, pairs each wanted attachment with its description; LayOut turns it into
 * images, offsets and memory, after which each image is bound and given its view. The handles stay
 * in `vk_targets` until they are dropped. Nothing here waits for the device, so callers must make
 * sure that it has finished with the images.
 */
#include "renderer/vulkan/attachments.h"

#include <algorithm>

#include "base/scalar.h"
#include "base/text.h"
#include "renderer/vulkan/helpers.h"
#include "renderer/vulkan/targets.h"

namespace {

constexpr VkImageUsageFlags USAGE_DRAWN = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
constexpr VkImageUsageFlags USAGE_SAMPLED = USAGE_DRAWN | VK_IMAGE_USAGE_SAMPLED_BIT;
constexpr VkImageUsageFlags USAGE_COPIED = USAGE_DRAWN | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
constexpr VkImageUsageFlags USAGE_RESOLVED = USAGE_DRAWN | VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT;
// AspectOf tells depth images by this exact value, so a depth image planned with one more flag
// would get a colour view.
constexpr VkImageUsageFlags USAGE_DEPTH =
    VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT;

struct plannedImage_t {
    vk_attachment_t* attachment;
    vk_image_desc_t desc;
    std::string name;
    VkDeviceSize offset = 0;
};

void PlanOffscreenImages(std::vector<plannedImage_t>& plan) {
    vk_targets_t& t = vk_targets;
    const VkFormat scene = vk_caps.offscreen_format;

    for (uint32_t i = 0; vk.bloom && i < t.bloom_images.size(); ++i) {
        plan.push_back({&t.bloom_images[i],
                        {vk_bloom_image_size(i), vk.main_surface_format.format, USAGE_SAMPLED},
                        Str_Format("bloom attachment %i", i)});
    }

    plan.push_back({&t.color, {vk.render_size, scene, USAGE_SAMPLED | USAGE_COPIED}, "color attachment"});
    // Vulkan lets a transient image be nothing but an attachment, so the multisampled image cannot
    // also be sampled or copied; `color` takes that role.
    if (vk.main_samples != VK_SAMPLE_COUNT_1_BIT) {
        plan.push_back(
            {&t.multisampled, {vk.render_size, scene, USAGE_RESOLVED, vk.main_samples}, "multisampled attachment"});
    }

    plan.push_back({&t.smap_color, {vk.smap_size, scene, USAGE_SAMPLED}, "screenmap color"});
    plan.push_back(
        {&t.smap_depth, {vk.smap_size, vk_caps.depth_stencil_format, USAGE_DEPTH, vk.smap_samples}, "screenmap depth"});
    if (vk.smap_samples != VK_SAMPLE_COUNT_1_BIT) {
        plan.push_back(
            {&t.smap_multisampled, {vk.smap_size, scene, USAGE_RESOLVED, vk.smap_samples}, "screenmap multisampled"});
    }

    if (vk_caps.has_capture_image) {
        plan.push_back({&t.capture_image, {vk.capture_size, vk_caps.readback_format, USAGE_COPIED}, "capture image"});
    }
}

// Makes the images, gives each its offset and returns the memory for them all.
VkDeviceMemory LayOut(std::span<plannedImage_t> plan) {
    VkDeviceSize size = 0;
    uint32_t typeMask = UINT32_MAX;
    for (plannedImage_t& planned : plan) {
        planned.attachment->image = vk_make_image(planned.desc, planned.name.c_str());
        const VkMemoryRequirements needs = vk_image_mem_needs(planned.attachment->image);
        // With 1000 bytes laid out and an alignment of 256, the image starts at 1024; if it needs
        // 500 bytes, the size becomes 1524.
        planned.offset = Math_RoundUp(size, needs.alignment);
        size = planned.offset + needs.size;
        typeMask &= needs.memoryTypeBits;
    }

    // A depth image on its own may never need real memory.
    const VkImage only = plan.size() == 1 ? plan[0].attachment->image : VK_NULL_HANDLE;
    const auto lazyType = vk_memory_type_or_none(typeMask, MEMORY_ON_DEVICE | VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT);
    // Lazily allocated memory may be bound to transient images alone. A plan of one image holds
    // just the depth image, which is transient; a longer plan has images that are sampled, so it
    // takes ordinary device memory.
    const uint32_t type = only && lazyType ? *lazyType : vk_memory_type_required(typeMask, MEMORY_ON_DEVICE);
    return vk_allocate_memory(size, type, "framebuffer memory chunk 0", only);
}

VkImageAspectFlags AspectOf(const vk_image_desc_t& desc) {
    if (desc.usage != USAGE_DEPTH) return VK_IMAGE_ASPECT_COLOR_BIT;
    return vk.has_stencil ? VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT : VK_IMAGE_ASPECT_DEPTH_BIT;
}

void Drop(vk_attachment_t& attachment) {
    vk_destroy(yvkDestroyImageView, attachment.view);
    vk_destroy(yvkDestroyImage, attachment.image);
}

}  // namespace

VkExtent2D vk_bloom_image_size(uint32_t index) {
    // Indexes 0 to 4 give 0, 1, 1, 2 and 2 halvings, so a width of 1920 becomes 1920, 960, 960,
    // 480 and 480. The floor of 1 keeps a small side from reaching 0, which no image may have.
    const uint32_t halvings = (index + 1) / 2;
    return {std::max(vk.capture_size.width >> halvings, 1u), std::max(vk.capture_size.height >> halvings, 1u)};
}

// None needs a first layout: each is cleared or drawn over, from the undefined layout, before it is read.
void vk_make_offscreen_targets() {
    std::vector<plannedImage_t> plan;
    if (vk_caps.offscreen) PlanOffscreenImages(plan);
    // Planned with or without offscreen rendering, so the plan is not empty, and a plan of one
    // holds this image.
    plan.push_back({&vk_targets.depth,
                    {vk.render_size, vk_caps.depth_stencil_format, USAGE_DEPTH, vk.main_samples},
                    "depth attachment"});

    vk_targets.memory = LayOut(plan);
    for (const plannedImage_t& planned : plan) {
        vk_attachment_t& attachment = *planned.attachment;
        // A view may be made once its image has memory, so the binding comes first.
        vk_check(yvkBindImageMemory(vk.device, attachment.image, vk_targets.memory, planned.offset),
                 "yvkBindImageMemory");
        attachment.view =
            vk_make_image_view(attachment.image, planned.desc.format, AspectOf(planned.desc), planned.name.c_str());
    }
}

void vk_drop_offscreen_targets() {
    vk_targets_t& t = vk_targets;
    // The list does not depend on the settings, so each image that a plan may hold must appear
    // here or in the bloom loop.
    for (vk_attachment_t* attachment :
         {&t.color, &t.multisampled, &t.depth, &t.smap_color, &t.smap_multisampled, &t.smap_depth, &t.capture_image}) {
        Drop(*attachment);
    }
    for (vk_attachment_t& attachment : t.bloom_images) Drop(attachment);
    vk_destroy(yvkFreeMemory, t.memory);
}
