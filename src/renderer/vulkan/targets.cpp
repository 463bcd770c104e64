/*
 * Builds the render passes and framebuffers that the renderer draws through, and opens a pass for
 * recording. vk_make_targets makes the attachment images first, then describes a pass by a list of
 * attachments and ties it to matching views. With offscreen rendering the scene goes to an image
 * that is sampled later, and the gamma pass writes to the window; otherwise the main pass draws
 * into the swapchain's images. The swapchain and the formats in `vk_caps` must be there
 * beforehand. Attachment lists and view lists share one order, colour, depth, multisampled, on
 * which the indexes here rely.
 */
#include "renderer/vulkan/targets.h"

#include <algorithm>

#include "base/text.h"
#include "renderer/vulkan/attachments.h"
#include "renderer/vulkan/helpers.h"
#include "renderer/vulkan/swapchain.h"

namespace {

// A pass has the first one, two or three of these.
enum attachmentIndex_t : uint32_t { COLOR, DEPTH, MULTISAMPLED, ATTACHMENT_LIMIT };

using attachmentList_t = std::vector<VkAttachmentDescription>;

// Depth may be tested before or after the fragment shader runs, so both test stages are named.
constexpr VkPipelineStageFlags DRAWING_STAGES = VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                                VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                                                VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
constexpr VkAccessFlags DRAWING_WRITES =
    VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
constexpr VkAccessFlags DRAWING_READS =
    VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT;
// A finished attachment is either sampled by a fragment shader or copied by a transfer.
constexpr VkPipelineStageFlags READING_STAGES = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT;

// Both frames in flight share the attachments, so a pass waits for all earlier drawing into them, depth included, and
// for all reading of them. Neither is by region: blurring and scaling read pixels far from the one they write.
constexpr VkSubpassDependency DEPENDENCIES[] = {
    {VK_SUBPASS_EXTERNAL, 0, DRAWING_STAGES | READING_STAGES, DRAWING_STAGES, DRAWING_WRITES,
     DRAWING_READS | DRAWING_WRITES},
    {0, VK_SUBPASS_EXTERNAL, DRAWING_STAGES, READING_STAGES, DRAWING_WRITES,
     VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_TRANSFER_READ_BIT},
};

// One that starts with no content, and is kept.
VkAttachmentDescription ColorAttachment(VkFormat format, VkImageLayout finalLayout) {
    return {.format = format,
            .samples = VK_SAMPLE_COUNT_1_BIT,
            .loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE,
            .storeOp = VK_ATTACHMENT_STORE_OP_STORE,
            .stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE,
            .stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE,
            .initialLayout = VK_IMAGE_LAYOUT_UNDEFINED,
            .finalLayout = finalLayout};
}

// Colour, cleared depth and, with several samples, the image that is resolved into the colour. A `resumed` pass keeps
// the last two for the pass after it.
attachmentList_t SceneAttachments(VkImageLayout finalLayout, VkSampleCountFlagBits samples, bool resumed) {
    // Depth and samples are of no use once the pass has resolved, so they are stored only if
    // another pass goes on from them. Discarding them spares memory traffic on tiled devices.
    const VkAttachmentStoreOp store = resumed ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachmentList_t list = {
        ColorAttachment(vk_caps.offscreen_format, finalLayout),
        {.format = vk_caps.depth_stencil_format,
         .samples = samples,
         .loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR,
         .storeOp = store,
         .stencilLoadOp = VK_ATTACHMENT_LOAD_OP_CLEAR,
         .stencilStoreOp = store,
         .initialLayout = VK_IMAGE_LAYOUT_UNDEFINED,
         .finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL},
    };
    // With one sample there is nothing to resolve, and the list ends at depth. Otherwise this
    // entry lands at index 2, which is MULTISAMPLED.
    if (samples != VK_SAMPLE_COUNT_1_BIT) {
        list.push_back(ColorAttachment(vk_caps.offscreen_format, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL));
        list[MULTISAMPLED].samples = samples;
        list[MULTISAMPLED].storeOp = store;
    }
    return list;
}

// The same attachments, starting with what a pass left in them.
attachmentList_t Resuming(attachmentList_t list) {
    for (VkAttachmentDescription& attachment : list) {
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        // The earlier pass left the image in its final layout, so this one must start from it.
        // Starting from UNDEFINED would allow the driver to throw the content away.
        attachment.initialLayout = attachment.finalLayout;
    }
    // Stencil has a load operation of its own; left at CLEAR, it would wipe what the earlier pass
    // wrote.
    list[DEPTH].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    return list;
}

// The length of the list decides the pass's form: one entry is colour alone, two add depth, three
// add a multisampled image. The pass has a single subpass.
VkRenderPass MakeRenderPass(const attachmentList_t& attachments, const char* name) {
    const VkAttachmentReference color = {COLOR, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    const VkAttachmentReference depth = {DEPTH, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    const VkAttachmentReference multisampled = {MULTISAMPLED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    // When resolving, drawing goes to attachment 2 and its samples are averaged into attachment 0,
    // so attachment 0 holds the finished picture in either case.
    const bool resolves = attachments.size() > MULTISAMPLED;

    const VkSubpassDescription subpass = {.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS,
                                          .colorAttachmentCount = 1,
                                          .pColorAttachments = resolves ? &multisampled : &color,
                                          .pResolveAttachments = resolves ? &color : nullptr,
                                          .pDepthStencilAttachment = attachments.size() > DEPTH ? &depth : nullptr};
    const VkRenderPassCreateInfo info = {.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO,
                                         .attachmentCount = static_cast<uint32_t>(attachments.size()),
                                         .pAttachments = attachments.data(),
                                         .subpassCount = 1,
                                         .pSubpasses = &subpass,
                                         .dependencyCount = std::size(DEPENDENCIES),
                                         .pDependencies = DEPENDENCIES};
    VkRenderPass pass;
    vk_check(yvkCreateRenderPass(vk.device, &info, nullptr, &pass), "yvkCreateRenderPass");
    vk_name_object(pass, VK_DEBUG_REPORT_OBJECT_TYPE_RENDER_PASS_EXT, Str_Format("render pass - %s", name).c_str());
    return pass;
}

using viewList_t = std::array<VkImageView, ATTACHMENT_LIMIT>;

// Adds one framebuffer for the target's pass, which must exist already, along with the size.
void AddFramebuffer(vk_target_t& target, const viewList_t& views, const char* name) {
    // The first null view ends the list: colour and depth followed by null give 2. The count has
    // to equal that of the pass's attachments, so the multisampled view must be null when the pass
    // has one sample.
    const auto count = std::ranges::find(views, VkImageView{}) - views.begin();
    const VkFramebufferCreateInfo info = {.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO,
                                          .renderPass = target.pass,
                                          .attachmentCount = static_cast<uint32_t>(count),
                                          .pAttachments = views.data(),
                                          .width = target.size.width,
                                          .height = target.size.height,
                                          .layers = 1};
    VkFramebuffer framebuffer;
    vk_check(yvkCreateFramebuffer(vk.device, &info, nullptr, &framebuffer), "yvkCreateFramebuffer");
    vk_name_object(framebuffer, VK_DEBUG_REPORT_OBJECT_TYPE_FRAMEBUFFER_EXT,
                   Str_Format("framebuffer - %s", name).c_str());
    target.framebuffers.push_back(framebuffer);
}

// For a target with images of its own: one framebuffer, at index 0, whichever swapchain image is
// current.
void MakeTarget(vk_target_t& target, const char* name, const attachmentList_t& attachments, VkExtent2D size,
                const viewList_t& views) {
    // Replaces the whole target without destroying what it held, so it must have been dropped
    // before.
    target = {MakeRenderPass(attachments, name), size};
    AddFramebuffer(target, views, name);
}

// For a target that ends in the window: one pass, and a framebuffer for each swapchain image, at
// that image's index. The depth image is shared by them all. With no swapchain images the pass is
// made but has no framebuffers.
void MakeWindowTarget(vk_target_t& target, const char* name, const attachmentList_t& attachments, VkExtent2D size,
                      VkImageView depth) {
    target = {MakeRenderPass(attachments, name), size};
    for (uint32_t i = 0; i < vk_swapchain.images.size(); ++i) {
        AddFramebuffer(target, {vk_swapchain.images[i].view, depth}, Str_FormatTemp("%s %i", name, i));
    }
}

void MakeDirectTarget() {
    // A framebuffer may not be larger than any of its attachments. Rendering at 1024x768 into an
    // 800x600 window gives 800x600; into a 1920x1080 one it stays 1024x768.
    const VkExtent2D size = {std::min(vk.render_size.width, vk_swapchain.extent.width),
                             std::min(vk.render_size.height, vk_swapchain.extent.height)};
    MakeWindowTarget(vk_targets.main, "main", SceneAttachments(VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, vk.main_samples, false),
                     size, vk_targets.depth.view);
}

void MakeBloomTargets() {
    vk_targets_t& t = vk_targets;
    // The glow images are sampled by the passes that follow, so they end in the sampled layout.
    // They have the main surface format, not that of the scene.
    const attachmentList_t glow = {ColorAttachment(vk.main_surface_format.format, USE_SAMPLED.layout)};

    MakeTarget(t.bloom_extract, "bloom_extract", glow, vk_bloom_image_size(0), {t.bloom_images[0].view});
    // Extraction fills image 0 and blur pass i fills image i + 1, at that image's size: pass 0
    // writes image 1, pass 1 image 2.
    for (uint32_t i = 0; i < BLUR_PASSES; ++i) {
        MakeTarget(t.blur[i], Str_FormatTemp("blur %i", i), glow, vk_bloom_image_size(i + 1),
                   {t.bloom_images[i + 1].view});
    }
    // Goes on drawing over the main pass's picture and depth, so it uses the same views, formats
    // and sample count. Nothing resumes after it, hence the false: depth and samples are discarded
    // at its end.
    MakeTarget(t.post_bloom, "post_bloom", Resuming(SceneAttachments(USE_SAMPLED.layout, vk.main_samples, false)),
               vk.render_size, {t.color.view, t.depth.view, t.multisampled.view});
}

void MakeOffscreenTargets() {
    vk_targets_t& t = vk_targets;
    // `vk.bloom` stands for `resumed` here: only with bloom is there a post_bloom pass, which
    // loads the depth and samples that this one must then store.
    MakeTarget(t.main, "main", SceneAttachments(USE_SAMPLED.layout, vk.main_samples, vk.bloom), vk.render_size,
               {t.color.view, t.depth.view, t.multisampled.view});
    // Has attachments, size and sample count of its own, so drawing it leaves the main picture
    // alone.
    MakeTarget(t.screenmap, "screenmap", SceneAttachments(USE_SAMPLED.layout, vk.smap_samples, false), vk.smap_size,
               {t.smap_color.view, t.smap_depth.view, t.smap_multisampled.view});
    if (vk.bloom) MakeBloomTargets();
    if (vk_caps.has_capture_image) {
        // Drawn in the read-back format and left in the copy source layout, ready to be copied out
        // without another transition.
        MakeTarget(t.capture, "capture", {ColorAttachment(vk_caps.readback_format, USE_COPY_SOURCE.layout)},
                   vk.capture_size, {t.capture_image.view});
    }

    VkAttachmentDescription window = ColorAttachment(vk_caps.present_format, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    // The content is otherwise undefined at the start, so any part of the window that the picture
    // does not cover would show garbage.
    if (vk.keep_aspect) window.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    // The null depth view ends the view list after the colour, matching the single attachment.
    MakeWindowTarget(t.gamma, "gamma", {window}, vk_swapchain.extent, VK_NULL_HANDLE);
}

// Resetting the target empties its framebuffer list too, so no destroyed handle can be used or
// destroyed again.
void Drop(vk_target_t& target) {
    for (VkFramebuffer& framebuffer : target.framebuffers) vk_destroy(yvkDestroyFramebuffer, framebuffer);
    vk_destroy(yvkDestroyRenderPass, target.pass);
    target = {};
}

}  // namespace

void vk_make_targets() {
    // Comes first, as the framebuffers take their views from these images. It is needed without
    // offscreen rendering too, because the direct target uses the depth image.
    vk_make_offscreen_targets();
    if (vk_caps.offscreen) {
        MakeOffscreenTargets();
    } else {
        MakeDirectTarget();
    }
}

// Goes through all targets, whichever way they were made. The images go last, after the
// framebuffers that refer to them. The device must not be using any of it.
void vk_drop_targets() {
    vk_targets_t& t = vk_targets;
    for (vk_target_t* target : {&t.main, &t.post_bloom, &t.screenmap, &t.bloom_extract, &t.capture, &t.gamma})
        Drop(*target);
    for (vk_target_t& target : t.blur) Drop(target);
    vk_drop_offscreen_targets();
}

// Begins the target's pass in `vk.cmd`, covering its whole size; the caller has to end it.
// `swapchainIndex` picks the framebuffer: the acquired image's index for a window target, 0 for
// one with its own images, since those have a single framebuffer.
void vk_open_pass(const vk_target_t& target, uint32_t swapchainIndex) {
    // Values are matched to attachments by index, and those that are not cleared ignore theirs, so
    // one array serves for every pass. Cleared depth starts at 0, not 1, which the depth
    // comparison has to suit.
    static constexpr VkClearValue ZEROS[ATTACHMENT_LIMIT] = {};
    const VkRenderPassBeginInfo info = {.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO,
                                        .renderPass = target.pass,
                                        .framebuffer = target.framebuffers[swapchainIndex],
                                        .renderArea = {{0, 0}, target.size},
                                        .clearValueCount = ATTACHMENT_LIMIT,
                                        .pClearValues = ZEROS};
    yvkCmdBeginRenderPass(vk.cmd, &info, VK_SUBPASS_CONTENTS_INLINE);
}
