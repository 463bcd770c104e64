/*
 * Fits the renderer to the window's surface: picks formats, size, present mode and image count
 * from what the surface offers, then makes and destroys the swapchain held in `vk_swapchain`. The
 * formats go into `vk` and `vk_caps`, where the code for the render targets finds them.
 * vk_pick_surface_formats has to run first, because get_depth_format falls back on its main format
 * and create_swapchain asks for its swap format. All three read `vk_caps.offscreen`, so that must
 * be settled before any of them. Without it the scene is drawn straight into the swapchain's
 * images, which therefore need the scene's format and more usage flags.
 */
#include "renderer/vulkan/swapchain.h"

#include <algorithm>
#include <array>

#include "base/error.h"
#include "base/text.h"
#include "renderer/imports.h"
#include "renderer/variables.h"
#include "renderer/vulkan/helpers.h"

namespace {

constexpr uint32_t WANTED_IMAGE_COUNT = 3;
// Vulkan's mark in currentExtent for a surface that takes its size from the swapchain.
constexpr uint32_t EXTENT_UNDECIDED = UINT32_MAX;

// r_hdr.
constexpr int COLOR_4_BITS = -1;
constexpr int COLOR_16_BITS = 1;

// r_swapInterval; any other value waits for the vertical blank.
constexpr int SWAP_AT_ONCE = 0;
constexpr int SWAP_LATEST = 2;

using formatPair_t = std::array<VkFormat, 2>;

// Eight bits for each colour, 24 without the alpha.
constexpr formatPair_t FORMATS_24_BITS = {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM};

// Turns r_presentBits into two formats that differ only in channel order: 16 gives 5-6-5, 24 gives
// eight bits a channel, 30 gives ten. Values below 16 give eight bits too. The order within a pair
// matters only when the surface takes any format, as the second is used then.
formatPair_t PreferredPresentFormats() {
    const int bits = r_presentBits->intValue;
    if (bits < 16) return {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM};
    if (bits < 24) return {VK_FORMAT_B5G6R5_UNORM_PACK16, VK_FORMAT_R5G6B5_UNORM_PACK16};
    if (bits < 30) return FORMATS_24_BITS;
    return {VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_FORMAT_A2R10G10B10_UNORM_PACK32};
}

// The surface's order decides, not that of `wanted`: if it offers R8G8B8A8 before B8G8R8A8, the
// former wins. A wanted format in another colour space is passed over.
VkSurfaceFormatKHR FirstOf(std::span<const VkSurfaceFormatKHR> offered, formatPair_t wanted,
                           VkSurfaceFormatKHR fallback) {
    for (const VkSurfaceFormatKHR& candidate : offered) {
        const bool isWanted = candidate.format == wanted[0] || candidate.format == wanted[1];
        if (isWanted && candidate.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) return candidate;
    }
    return fallback;
}

VkFormatProperties PropertiesOf(VkFormat format) {
    VkFormatProperties properties;
    yvkGetPhysicalDeviceFormatProperties(vk.gpu, format, &properties);
    return properties;
}

// Tries 16 or 24 bits first, as `short_depth` says, then 32-bit float. Finding neither usable as a
// depth attachment is fatal.
VkFormat DepthFormat() {
    const formatPair_t withStencil = {vk.short_depth ? VK_FORMAT_D16_UNORM_S8_UINT : VK_FORMAT_D24_UNORM_S8_UINT,
                                      VK_FORMAT_D32_SFLOAT_S8_UINT};
    const formatPair_t without = {vk.short_depth ? VK_FORMAT_D16_UNORM : VK_FORMAT_X8_D24_UNORM_PACK32,
                                  VK_FORMAT_D32_SFLOAT};
    for (const VkFormat format : vk.has_stencil ? withStencil : without) {
        if (PropertiesOf(format).optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) return format;
    }
    Com_Error(ERROR_FATAL, "get_depth_format: failed to find depth attachment format");
}

VkFormat SceneFormat() {
    // r_hdr counts only when the scene has its own image; drawn straight to the window, it must
    // have the window's format.
    const int depth = vk_caps.offscreen ? r_hdr->intValue : 0;
    if (depth != COLOR_4_BITS && depth != COLOR_16_BITS) return vk.main_surface_format.format;

    // A device need not be able to draw into either.
    const VkFormat wanted = depth == COLOR_4_BITS ? VK_FORMAT_B4G4R4A4_UNORM_PACK16 : VK_FORMAT_R16G16B16A16_UNORM;
    // Being a colour attachment is not enough: the scene's pipelines blend, which a format may not
    // support.
    const bool usable = PropertiesOf(wanted).optimalTilingFeatures & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT;
    return usable ? wanted : vk.main_surface_format.format;
}

// Asked anew at each call, since the extent and its limits change with the window.
VkSurfaceCapabilitiesKHR SurfaceCapabilities() {
    VkSurfaceCapabilitiesKHR caps;
    vk_check(yvkGetPhysicalDeviceSurfaceCapabilitiesKHR(vk.gpu, vk.surface, &caps),
             "yvkGetPhysicalDeviceSurfaceCapabilitiesKHR");
    return caps;
}

VkExtent2D ExtentFor(const VkSurfaceCapabilitiesKHR& caps) {
    // A surface that states its size must get exactly that. Vulkan sets both width and height to
    // the mark or neither, so testing the width is enough.
    if (caps.currentExtent.width != EXTENT_UNDECIDED) return caps.currentExtent;
    // The window's own size, brought within the limits: a width of 800 with limits 1 and 640 gives
    // 640. Limits of 0 give 0, which callers take as a window without area.
    return {std::min(std::max(vk.window_size.width, caps.minImageExtent.width), caps.maxImageExtent.width),
            std::min(std::max(vk.window_size.height, caps.minImageExtent.height), caps.maxImageExtent.height)};
}

// Besides returning the flags, sets `swap_can_clear`, so it has to run for each new swapchain.
VkImageUsageFlags ChooseUsage(VkImageUsageFlags supported) {
    vk_caps.swap_can_clear = true;
    // Offscreen, the window's images are only drawn into by the gamma pass, and Vulkan promises
    // colour attachment usage for every surface.
    if (vk_caps.offscreen) return VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;

    if (!(supported & VK_IMAGE_USAGE_TRANSFER_DST_BIT)) {
        vk_caps.swap_can_clear = false;
        ri.Printf(PRINTLEVEL_WARNING, "VK_IMAGE_USAGE_TRANSFER_DST_BIT is not supported by the swapchain\n");
    }
    if (!(supported & VK_IMAGE_USAGE_TRANSFER_SRC_BIT)) {
        Com_Error(ERROR_FATAL, "create_swapchain: VK_IMAGE_USAGE_TRANSFER_SRC_BIT is not supported by the swapchain");
    }
    // Only flags that the surface supports may be asked for, so the destination flag is masked in
    // rather than added.
    return VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
           (supported & VK_IMAGE_USAGE_TRANSFER_DST_BIT);
}

const char* PresentModeName(VkPresentModeKHR mode) {
    switch (mode) {
    case VK_PRESENT_MODE_IMMEDIATE_KHR: return "IMMEDIATE";
    case VK_PRESENT_MODE_MAILBOX_KHR: return "MAILBOX";
    case VK_PRESENT_MODE_FIFO_KHR: return "FIFO";
    case VK_PRESENT_MODE_FIFO_RELAXED_KHR: return "FIFO_RELAXED";
    default: return Str_FormatTemp("mode#%x", mode);
    }
}

// Prints what the surface offers, then takes the first match for r_swapInterval. With 0 it tries
// IMMEDIATE, MAILBOX, FIFO_RELAXED, FIFO; with 2 it starts at MAILBOX; with 1 at FIFO_RELAXED.
VkPresentModeKHR ChoosePresentMode() {
    const auto modes =
        vk_enumerate<VkPresentModeKHR>("yvkGetPhysicalDeviceSurfacePresentModesKHR", [](uint32_t* count, auto list) {
            return yvkGetPhysicalDeviceSurfacePresentModesKHR(vk.gpu, vk.surface, count, list);
        });
    ri.Printf(PRINTLEVEL_ALL, "...presentation modes:");
    for (const VkPresentModeKHR mode : modes) ri.Printf(PRINTLEVEL_ALL, " %s", PresentModeName(mode));
    ri.Printf(PRINTLEVEL_ALL, "\n");

    const auto offers = [&modes](VkPresentModeKHR mode) { return std::ranges::find(modes, mode) != modes.end(); };
    const int interval = ri.Cvar_GetIntegerValue("r_swapInterval");
    if (interval == SWAP_AT_ONCE && offers(VK_PRESENT_MODE_IMMEDIATE_KHR)) return VK_PRESENT_MODE_IMMEDIATE_KHR;
    if ((interval == SWAP_AT_ONCE || interval == SWAP_LATEST) && offers(VK_PRESENT_MODE_MAILBOX_KHR)) {
        return VK_PRESENT_MODE_MAILBOX_KHR;
    }
    // FIFO needs no check, as Vulkan requires every surface to offer it. The relaxed kind shows a
    // late frame at once instead of waiting for another blank.
    return offers(VK_PRESENT_MODE_FIFO_RELAXED_KHR) ? VK_PRESENT_MODE_FIFO_RELAXED_KHR : VK_PRESENT_MODE_FIFO_KHR;
}

// Gives the new swapchain's images a view and a semaphore each. The images themselves belong to
// the swapchain and go with it; the views and semaphores have to be destroyed separately.
void AdoptImages() {
    const auto images = vk_enumerate<VkImage>("yvkGetSwapchainImagesKHR", [](uint32_t* count, auto list) {
        return yvkGetSwapchainImagesKHR(vk.device, vk_swapchain.handle, count, list);
    });

    // The driver may make more images than were asked for, so the list is sized by what it
    // reports.
    vk_swapchain.images.resize(images.size());
    for (uint32_t i = 0; i < images.size(); ++i) {
        vk_swapchain_image_t& entry = vk_swapchain.images[i];
        const std::string name = Str_Format("swapchain image %i", i);
        entry.image = images[i];
        vk_name_object(entry.image, VK_DEBUG_REPORT_OBJECT_TYPE_IMAGE_EXT, name.c_str());
        entry.view = vk_make_image_view(entry.image, vk_caps.present_format, VK_IMAGE_ASPECT_COLOR_BIT, name.c_str());
        entry.rendering_finished = vk_make_semaphore(Str_FormatTemp("rendering_finished semaphore %i", i));
    }
}

}  // namespace

// Three keep the device busy without making the picture late. A surface whose least is more gets its least: asking
// for fewer is not allowed, and holding fewer of the images that it makes would leave some that it hands out
// undrawable.
uint32_t vk_swapchain_image_count(const VkSurfaceCapabilitiesKHR& caps) {
    const uint32_t count = std::max(WANTED_IMAGE_COUNT, caps.minImageCount);
    // A maxImageCount of 0 means no limit. A least of 2 and a most of 0 give 3; 4 and 8 give 4; 1
    // and 2 give 2.
    return caps.maxImageCount ? std::min(count, caps.maxImageCount) : count;
}

bool vk_pick_surface_formats() {
    uint32_t count = 0;
    const VkResult result = yvkGetPhysicalDeviceSurfaceFormatsKHR(vk.gpu, vk.surface, &count, nullptr);
    // Error codes are negative. They are reported and returned here rather than passed to
    // vk_check, so the caller decides what follows.
    if (result < VK_SUCCESS) {
        ri.Printf(PRINTLEVEL_ERROR, "vkGetPhysicalDeviceSurfaceFormatsKHR returned %s\n", vk_result_name(result));
        return false;
    }
    if (count == 0) {
        ri.Printf(PRINTLEVEL_ERROR, "...no surface formats found\n");
        return false;
    }
    std::vector<VkSurfaceFormatKHR> offered(count);
    vk_check(yvkGetPhysicalDeviceSurfaceFormatsKHR(vk.gpu, vk.surface, &count, offered.data()),
             "yvkGetPhysicalDeviceSurfaceFormatsKHR");

    // A single undefined entry is the surface's way of saying that it has no preference.
    const bool takesAnyFormat = count == 1 && offered[0].format == VK_FORMAT_UNDEFINED;
    if (takesAnyFormat) {
        vk.main_surface_format = {VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
        // With r_presentBits at 24 this is R8G8B8A8, the same as the main format; at 30 it is
        // A2R10G10B10.
        vk.swap_surface_format = {PreferredPresentFormats()[1], VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    } else {
        vk.main_surface_format = FirstOf(offered, FORMATS_24_BITS, offered[0]);
        // If the wanted depth is not offered, the window gets the main format, which by then is
        // known to be on offer.
        vk.swap_surface_format = FirstOf(offered, PreferredPresentFormats(), vk.main_surface_format);
    }
    // With no gamma pass in between, one format has to serve for both the scene and the window.
    if (!vk_caps.offscreen) vk.swap_surface_format = vk.main_surface_format;

    vk_caps.present_format = vk.swap_surface_format.format;
    return true;
}

// The order matters: the read-back format is worked out from the scene format set just before.
void get_depth_format() {
    vk_caps.depth_stencil_format = DepthFormat();
    vk_caps.offscreen_format = SceneFormat();

    // A blit converts while copying, so read-back can be plain RGBA bytes whatever the scene's
    // format. It needs support at both ends: the source with optimal tiling, the destination with
    // linear. Failing either, pixels arrive in the scene's own format and whoever reads them has
    // to convert.
    vk.readback_blit =
        (PropertiesOf(vk_caps.offscreen_format).optimalTilingFeatures & VK_FORMAT_FEATURE_BLIT_SRC_BIT) &&
        (PropertiesOf(VK_FORMAT_R8G8B8A8_UNORM).linearTilingFeatures & VK_FORMAT_FEATURE_BLIT_DST_BIT);
    vk_caps.readback_format = vk.readback_blit ? VK_FORMAT_R8G8B8A8_UNORM : vk_caps.offscreen_format;
}

// Applies the same size rule as create_swapchain, so it tells beforehand whether that would make
// any images.
bool vk_surface_has_area() {
    const VkExtent2D extent = ExtentFor(SurfaceCapabilities());
    return extent.width > 0 && extent.height > 0;
}

// Names no old swapchain to replace, so an earlier one on this surface has to be dropped first.
void create_swapchain() {
    const VkSurfaceCapabilitiesKHR caps = SurfaceCapabilities();
    const VkImageUsageFlags usage = ChooseUsage(caps.supportedUsageFlags);
    vk_swapchain.extent = ExtentFor(caps);
    // Vulkan forbids a swapchain without area, as for a minimised window. The handle stays null
    // and the image list empty, but the extent is already stored as zero.
    if (vk_swapchain.extent.width == 0 || vk_swapchain.extent.height == 0) return;

    const VkPresentModeKHR mode = ChoosePresentMode();
    const uint32_t imageCount = vk_swapchain_image_count(caps);
    ri.Printf(PRINTLEVEL_ALL, "...selected presentation mode: %s, image count: %i\n", PresentModeName(mode),
              imageCount);

    const VkSwapchainCreateInfoKHR info = {.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR,
                                           .surface = vk.surface,
                                           .minImageCount = imageCount,
                                           .imageFormat = vk.swap_surface_format.format,
                                           .imageColorSpace = vk.swap_surface_format.colorSpace,
                                           .imageExtent = vk_swapchain.extent,
                                           .imageArrayLayers = 1,
                                           .imageUsage = usage,
                                           .preTransform = caps.currentTransform,
                                           .compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR,
                                           .presentMode = mode,
                                           .clipped = VK_TRUE};
    vk_check(yvkCreateSwapchainKHR(vk.device, &info, nullptr, &vk_swapchain.handle), "yvkCreateSwapchainKHR");
    AdoptImages();
}

// The device must have finished with all of these. Views go before the images they show, and the
// semaphores after the swapchain whose presents wait on them.
void vk_drop_swapchain_objects() {
    for (vk_swapchain_image_t& image : vk_swapchain.images) vk_destroy(yvkDestroyImageView, image.view);
    vk_destroy(yvkDestroySwapchainKHR, vk_swapchain.handle);
    for (vk_swapchain_image_t& image : vk_swapchain.images) vk_destroy(yvkDestroySemaphore, image.rendering_finished);
    // Empties the list and the extent as well, so no stale handle is left for the next
    // create_swapchain.
    vk_swapchain = {};
}
