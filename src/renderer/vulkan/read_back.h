// The copy of a finished frame that the host can read. Its image is made for the first capture and kept.
#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>

// Records the copy after the frame's last pass, into `vk.cmd`. `done` is the fence that the frame will be submitted
// with, or null for commands that are waited on before the copy is read.
void vk_record_read_back(uint32_t swapchainIndex, VkFence done);

void vk_drop_read_back();
