// The back end's own side of the frame: what the frames in flight are made of, and what follows the window.
#pragma once

// The command buffers, semaphores and fences.
void vk_make_frame_sync();
void vk_drop_frame_sync();

// The formats, the swapchain, the targets and the post-processing pipelines. The device must be idle.
void vk_make_window_objects();
void vk_drop_window_objects();
