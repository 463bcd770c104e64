// The instance, the window's surface, and the choice of a device that can draw on it.
#pragma once

struct video_config_t;

// Fills `vk` up to its queue and features, binds every function, and describes the device in `config`.
void vk_open_device(video_config_t& config);

// Destroys as much as vk_open_device made.
void vk_close_device();
