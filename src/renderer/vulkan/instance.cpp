/*
 * Brings Vulkan up from nothing to a logical device with one queue, and takes it down again.
 * vk_open_device binds entry points in stages, because each level of functions can only be looked
 * up once the object above it exists: global ones, then the instance's, then the device's. Between
 * them the window surface is made, since choosing a device depends on what can present to it.
 * Devices are tried in turn, beginning with the one r_device prefers, and the choices are left in
 * the shared `vk` and `vk_caps` state and in the texts of the video configuration.
 */
#include "renderer/vulkan/instance.h"

#include <algorithm>

#include "abi/video_config.h"
#include "base/error.h"
#include "base/text.h"
#include "renderer/imports.h"
#include "renderer/variables.h"
#include "renderer/vulkan/helpers.h"
#include "renderer/vulkan/swapchain.h"

namespace {

// The values of r_device that are no index.
constexpr int FIRST_DISCRETE_DEVICE = -1;
constexpr int FIRST_INTEGRATED_DEVICE = -2;

// Compared with the vendorID that a device reports. These are PCI vendor numbers, except the last,
// which lies above 0xffff in the range that Khronos assigns to vendors without one.
enum vendor_t : uint32_t {
    VENDOR_AMD = 0x1002,
    VENDOR_APPLE = 0x106b,
    VENDOR_NVIDIA = 0x10de,
    VENDOR_BROADCOM = 0x14e4,
    VENDOR_GOOGLE = 0x1ae0,
    VENDOR_INTEL = 0x8086,
    VENDOR_MESA = 0x10005,
};

bool Lists(std::span<const VkExtensionProperties> extensions, const char* name) {
    return std::ranges::any_of(extensions, [name](const auto& entry) { return Str_Equal(entry.extensionName, name); });
}

// Every kind of surface, since only the platform knows which it will make.
bool IsWantedOnInstance(const char* name) {
    return Str_EndsWithNoCase(name, "_surface") || Str_EqualNoCase(name, VK_KHR_SWAPCHAIN_EXTENSION_NAME) ||
           Str_EqualNoCase(name, VK_EXT_DEBUG_UTILS_EXTENSION_NAME) ||
           Str_EqualNoCase(name, VK_EXT_DEBUG_REPORT_EXTENSION_NAME);
}

// Returns whether it has the extension that the device's debug markers depend on.
bool CreateInstance() {
    const auto available = vk_enumerate<VkExtensionProperties>(
        "yvkEnumerateInstanceExtensionProperties",
        [](uint32_t* count, auto list) { return yvkEnumerateInstanceExtensionProperties(nullptr, count, list); });

    // These pointers lead into the entries of `available`, so that list has to stay alive and
    // unchanged until the instance has been created.
    std::vector<const char*> names;
    for (const VkExtensionProperties& extension : available) {
        const auto same = [&](const char* name) { return Str_EqualNoCase(name, extension.extensionName); };
        // An extension may be reported more than once, for instance by different layers; each name
        // is requested a single time.
        if (IsWantedOnInstance(extension.extensionName) && std::ranges::none_of(names, same)) {
            names.push_back(extension.extensionName);
        }
    }

    // Without application info Vulkan assumes version 1.0, which is why later abilities, such as
    // dedicated allocation, are asked for as device extensions.
    const VkInstanceCreateInfo info = {.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO,
                                       .enabledExtensionCount = static_cast<uint32_t>(names.size()),
                                       .ppEnabledExtensionNames = names.data()};
    VkInstance instance;
    const VkResult result = yvkCreateInstance(&info, nullptr, &instance);
    if (result < VK_SUCCESS) Com_Error(ERROR_FATAL, "Vulkan: instance creation failed with %s", vk_result_name(result));

    vk.instance = instance;
    // The device's debug marker extension requires this one on the instance. IsWantedOnInstance
    // accepts it, so being listed also means that it was enabled.
    return Lists(available, VK_EXT_DEBUG_REPORT_EXTENSION_NAME);
}

VkPhysicalDeviceProperties PropertiesOf(VkPhysicalDevice gpu) {
    VkPhysicalDeviceProperties properties;
    yvkGetPhysicalDeviceProperties(gpu, &properties);
    return properties;
}

std::vector<VkPhysicalDevice> ListDevices() {
    uint32_t found = 0;
    const VkResult result = yvkEnumeratePhysicalDevices(vk.instance, &found, nullptr);
    if (result < VK_SUCCESS) Com_Error(ERROR_FATAL, "vkEnumeratePhysicalDevices returned %s", vk_result_name(result));
    // Stops here so that the callers can count on at least one device: PreferredDevice falls back
    // to index 0, and CreateDevice divides by the length of the list.
    if (found == 0) Com_Error(ERROR_FATAL, "Vulkan: no physical devices found");

    std::vector<VkPhysicalDevice> gpus(found);
    vk_check(yvkEnumeratePhysicalDevices(vk.instance, &found, gpus.data()), "yvkEnumeratePhysicalDevices");
    // The second call writes back how many handles it filled in, which may be fewer than the first
    // one announced.
    gpus.resize(found);

    ri.Printf(PRINTLEVEL_ALL, ".......................\nAvailable physical devices:\n");
    for (uint32_t i = 0; i < found; ++i) {
        ri.Printf(PRINTLEVEL_ALL, " %i: %s\n", i, vk_describe_device(PropertiesOf(gpus[i])).c_str());
    }
    ri.Printf(PRINTLEVEL_ALL, ".......................\n");
    return gpus;
}

// Returns where the search should begin, not a final choice. For an integrated device at 0 and a
// discrete one at 1, r_device 1 or -1 gives 1, while 0 or -2 gives 0. A wish that nothing meets,
// such as 5, gives 0 as well.
size_t PreferredDevice(std::span<const VkPhysicalDevice> gpus) {
    const int wish = r_device->intValue;
    for (size_t i = 0; i < gpus.size(); ++i) {
        const VkPhysicalDeviceType type = PropertiesOf(gpus[i]).deviceType;
        if (wish == static_cast<int>(i) ||
            (wish == FIRST_DISCRETE_DEVICE && type == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU) ||
            (wish == FIRST_INTEGRATED_DEVICE && type == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU)) {
            return i;
        }
    }
    return 0;
}

// Looks for one family that can both draw and present to the window's surface, because a single
// queue does both jobs. A device that offers these only in separate families is turned down.
bool FindQueueFamily() {
    uint32_t count = 0;
    yvkGetPhysicalDeviceQueueFamilyProperties(vk.gpu, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    yvkGetPhysicalDeviceQueueFamilyProperties(vk.gpu, &count, families.data());

    for (uint32_t family = 0; family < count; ++family) {
        VkBool32 presents;
        vk_check(yvkGetPhysicalDeviceSurfaceSupportKHR(vk.gpu, family, vk.surface, &presents),
                 "yvkGetPhysicalDeviceSurfaceSupportKHR");
        if (presents && (families[family].queueFlags & VK_QUEUE_GRAPHICS_BIT)) {
            // Written only on success; device creation, and later the fetching of the queue, use
            // this index.
            vk.gfx_family = family;
            return true;
        }
    }
    ri.Printf(PRINTLEVEL_ERROR, "...failed to find graphics queue family\n");
    return false;
}

void ListExtensions(std::span<const VkExtensionProperties> extensions, std::span<char> text) {
    std::string list;
    for (const VkExtensionProperties& extension : extensions) {
        const std::string entry = (list.empty() ? "" : " ") + std::string{extension.extensionName};
        // The strict comparison leaves room for the terminating zero. With 8 bytes and "abcd" in
        // the list, " ef" makes 7 and fits, but " efg" would make 8 and is left out. Names are
        // thus never cut in half, and a shorter one further on may still be added.
        if (list.size() + entry.size() < text.size()) list += entry;
    }
    Y_strncpyz(text, list);
}

// The extensions to enable; none when the device cannot present.
std::vector<const char*> ChooseExtensions(video_config_t& config, bool allowMarkers) {
    const auto available = vk_enumerate<VkExtensionProperties>(
        "yvkEnumerateDeviceExtensionProperties",
        [](uint32_t* count, auto list) { return yvkEnumerateDeviceExtensionProperties(vk.gpu, nullptr, count, list); });
    // Done before the device is judged, so the text describes the device tried last, which after a
    // success is the one in use.
    ListExtensions(available, config.extensions_text);

    if (!Lists(available, VK_KHR_SWAPCHAIN_EXTENSION_NAME)) {
        ri.Printf(PRINTLEVEL_ERROR, "...required device extension is not available: %s\n",
                  VK_KHR_SWAPCHAIN_EXTENSION_NAME);
        return {};
    }
    // The dedicated allocation extension depends on the other one, so both must be there or
    // neither is enabled. Like the flag below, this is worked out anew for each device that gets
    // this far.
    vk.use_dedicated_alloc = Lists(available, VK_KHR_DEDICATED_ALLOCATION_EXTENSION_NAME) &&
                             Lists(available, VK_KHR_GET_MEMORY_REQUIREMENTS_2_EXTENSION_NAME);
    vk.has_debug_names = allowMarkers && Lists(available, VK_EXT_DEBUG_MARKER_EXTENSION_NAME);

    // The swapchain extension makes a successful answer non-empty, which lets TryDevice read an
    // empty list as a refusal.
    std::vector<const char*> names = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    if (vk.use_dedicated_alloc) {
        names.push_back(VK_KHR_DEDICATED_ALLOCATION_EXTENSION_NAME);
        names.push_back(VK_KHR_GET_MEMORY_REQUIREMENTS_2_EXTENSION_NAME);
    }
    if (vk.has_debug_names) names.push_back(VK_EXT_DEBUG_MARKER_EXTENSION_NAME);
    return names;
}

std::optional<VkPhysicalDeviceFeatures> ChooseFeatures() {
    VkPhysicalDeviceFeatures available;
    yvkGetPhysicalDeviceFeatures(vk.gpu, &available);
    // The only feature the device cannot do without; the ones below are switched on where they
    // exist.
    if (!available.fillModeNonSolid) {
        ri.Printf(PRINTLEVEL_ERROR, "...fillModeNonSolid feature is not supported\n");
        return std::nullopt;
    }

    vk.has_wide_lines = available.wideLines;
    // Anisotropic filtering is also left off when the user's variable is 0. Because this is
    // settled at device creation, a later change of the variable cannot enable the feature on the
    // same device.
    vk.has_aniso = available.samplerAnisotropy && r_ext_texture_filter_anisotropic->intValue;
    vk_caps.has_fragment_writes = available.fragmentStoresAndAtomics;
    // Requesting a feature that the device lacks would make its creation fail, so this is built
    // from the flags above. Those flags therefore tell the rest of the renderer what was enabled,
    // not merely what the hardware offers.
    return VkPhysicalDeviceFeatures{.fillModeNonSolid = VK_TRUE,
                                    .wideLines = vk.has_wide_lines,
                                    .samplerAnisotropy = vk.has_aniso,
                                    .fragmentStoresAndAtomics = vk_caps.has_fragment_writes};
}

// Makes the logical device on `vk.gpu`, or says why not.
bool TryDevice(video_config_t& config, bool allowMarkers) {
    // The checks read `vk.gpu`, which the caller sets beforehand. A refusal is not fatal, since
    // another device may still do; whatever was stored in `vk` for this one is replaced as the
    // next attempt gets to the same step.
    if (!vk_pick_surface_formats() || !FindQueueFamily()) return false;
    const std::vector<const char*> extensions = ChooseExtensions(config, allowMarkers);
    if (extensions.empty()) return false;
    const auto features = ChooseFeatures();
    if (!features) return false;

    const float priority = 1;
    const VkDeviceQueueCreateInfo queue = {.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO,
                                           .queueFamilyIndex = vk.gfx_family,
                                           .queueCount = 1,
                                           .pQueuePriorities = &priority};
    // Holds pointers to the queue description, the extension names and the features, all of them
    // locals that must outlive the call below.
    const VkDeviceCreateInfo info = {.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO,
                                     .queueCreateInfoCount = 1,
                                     .pQueueCreateInfos = &queue,
                                     .enabledExtensionCount = static_cast<uint32_t>(extensions.size()),
                                     .ppEnabledExtensionNames = extensions.data(),
                                     .pEnabledFeatures = &*features};
    VkDevice device;
    const VkResult result = yvkCreateDevice(vk.gpu, &info, nullptr, &device);
    if (result < VK_SUCCESS) {
        ri.Printf(PRINTLEVEL_ERROR, "vkCreateDevice returned %s\n", vk_result_name(result));
        return false;
    }
    // Stored only after success, so a failed attempt never leaves an undefined handle in the
    // shared state.
    vk.device = device;
    return true;
}

void CreateDevice(video_config_t& config, bool allowMarkers) {
    const std::vector<VkPhysicalDevice> gpus = ListDevices();
    const size_t first = PreferredDevice(gpus);

    for (size_t attempt = 0; attempt < gpus.size(); ++attempt) {
        // Starts at the preferred device and wraps round, so each is tried once. With three
        // devices and a preference for 2, the order is 2, 0, 1.
        const size_t index = (first + attempt) % gpus.size();
        ri.Printf(PRINTLEVEL_ALL, "...selected physical device: %i\n", static_cast<int>(index));
        vk.gpu = gpus[index];
        if (TryDevice(config, allowMarkers)) return;
    }
    Com_Error(ERROR_FATAL, "Vulkan: unable to find any suitable physical device");
}

const char* VendorName(uint32_t vendor) {
    switch (vendor) {
    case VENDOR_AMD: return "Advanced Micro Devices, Inc.";
    case VENDOR_APPLE: return "Apple Inc.";
    case VENDOR_NVIDIA: return "NVIDIA";
    case VENDOR_BROADCOM: return "Broadcom Inc.";
    case VENDOR_GOOGLE: return "Google Inc.";
    case VENDOR_INTEL: return "Intel Corporation";
    case VENDOR_MESA: return "MESA";
    // An unknown vendor is shown by its number, at least four hex digits wide: 0x1234 becomes
    // "VendorID: 1234". The text is a temporary one, and DescribeDevice copies it at once.
    default: return Str_FormatTemp("VendorID: %04x", vendor);
    }
}

std::string VersionText(uint32_t version) {
    // Vulkan packs the patch into the low 12 bits, the minor number into the next 10 and the major
    // above them, so 0x402003 reads as "1.2.3".
    return Str_Format("%i.%i.%i", VK_VERSION_MAJOR(version), VK_VERSION_MINOR(version), VK_VERSION_PATCH(version));
}

// Two vendors pack the number in ways of their own.
std::string DriverVersionText(uint32_t vendor, uint32_t v) {
    if (vendor == VENDOR_NVIDIA) return Str_Format("%i.%i.%i.%i", v >> 22, v >> 14 & 0xff, v >> 6 & 0xff, v & 0x3f);
    // Here the low 14 bits are the second number and the rest the first: 0x194843 becomes
    // "101.2115".
    if (vendor == VENDOR_INTEL) return Str_Format("%i.%i", v >> 14, v & 0x3fff);
    return VersionText(v);
}

void DescribeDevice(const VkPhysicalDeviceProperties& properties, video_config_t& config) {
    Y_strncpyz(config.renderer_text, vk_describe_device(properties));
    Y_strncpyz(config.vendor_text, VendorName(properties.vendorID));
    Com_sprintf(config.version_text, "API: %s, Driver: %s", VersionText(properties.apiVersion).c_str(),
                DriverVersionText(properties.vendorID, properties.driverVersion).c_str());
    // Uses the text filled in above as the device's debug name. The optional entry points must be
    // bound by now, or the name is silently dropped.
    vk_name_object(vk.device, VK_DEBUG_REPORT_OBJECT_TYPE_DEVICE_EXT, config.renderer_text);
}

}  // namespace

void vk_open_device(video_config_t& config) {
    vk_bind_global_functions();
    const bool allowMarkers = CreateInstance();
    vk_bind_instance_functions(vk.instance);
    // The surface has to exist before a device is chosen, because formats and queue families are
    // judged by it.
    if (!ri.GLW_CreateVulkanSurface(vk.instance, &vk.surface)) Com_Error(ERROR_FATAL, "Error creating Vulkan surface");

    CreateDevice(config, allowMarkers);
    vk_bind_device_functions(vk.device);
    vk_bind_optional_functions(vk.device, vk.use_dedicated_alloc, vk.has_debug_names);
    // The extension can be listed and its function still not be found. Clearing the flag sends
    // both the memory query and the allocation in the helpers down the plain path, instead of
    // through a null pointer.
    if (!yvkGetImageMemoryRequirements2KHR) vk.use_dedicated_alloc = false;
    // Index 0 is the only valid one, since TryDevice asks for a single queue.
    yvkGetDeviceQueue(vk.device, vk.gfx_family, 0, &vk.queue);

    const VkPhysicalDeviceProperties properties = PropertiesOf(vk.gpu);
    vk.limits = properties.limits;
    DescribeDevice(properties, config);
}

void vk_close_device() {
    // Children go before their parents: first the device, then the surface, then the instance both
    // came from. Everything made from the device must be gone already. The null tests allow for a
    // start that stopped halfway.
    if (vk.device && yvkDestroyDevice) yvkDestroyDevice(vk.device, nullptr);
    if (vk.surface) yvkDestroySurfaceKHR(vk.instance, vk.surface, nullptr);
    if (vk.instance && yvkDestroyInstance) yvkDestroyInstance(vk.instance, nullptr);
    // Comes last because the calls above go through the very pointers that this clears.
    vk_unbind_functions();
}
