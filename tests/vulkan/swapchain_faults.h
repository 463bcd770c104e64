// Has the swapchain fail as it does with other drivers.
#pragma once

#include <deque>

#include "renderer_fixture/vulkan_spy.h"

// What the next acquires and presents are to return. A failed present has still used up its image.
inline std::deque<VkResult> acquireFaults, presentFaults;

inline VkResult TakeFault(std::deque<VkResult>& faults, VkResult otherwise) {
    if (faults.empty()) return otherwise;
    const VkResult fault = faults.front();
    faults.pop_front();
    return fault;
}

inline void InjectSwapchainFaults() {
    Test_ReplaceVulkan<PFN_vkAcquireNextImageKHR>("vkAcquireNextImageKHR", [](auto... arguments) {
        const VkResult fault = TakeFault(acquireFaults, VK_SUCCESS);
        return fault ? fault : Test_RealVulkan<PFN_vkAcquireNextImageKHR>("vkAcquireNextImageKHR")(arguments...);
    });
    Test_ReplaceVulkan<PFN_vkQueuePresentKHR>("vkQueuePresentKHR", [](auto... arguments) {
        return TakeFault(presentFaults, Test_RealVulkan<PFN_vkQueuePresentKHR>("vkQueuePresentKHR")(arguments...));
    });
}
