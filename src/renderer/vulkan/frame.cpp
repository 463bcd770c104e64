/*
 * Runs the life of a frame: wait for its record's fence, acquire a swapchain image, record the
 * passes, submit, present. The state lives in `frames`, and `vk.cmd` is non-null just while
 * commands can be recorded. A frame that is dropped leaves the current record, its signalled fence
 * and its acquired image in place, so the next one starts from the same point. An outdated
 * swapchain is rebuilt on acquiring or on presenting. Drawing may start in the screen-map pass,
 * then moves to the main pass and, with bloom, to the pass after it.
 */
#include "renderer/vulkan/frame.h"

#include <array>
#include <optional>
#include <utility>

#include "base/error.h"
#include "base/text.h"
#include "renderer/imports.h"
#include "renderer/vulkan/buffers.h"
#include "renderer/vulkan/draw_state.h"
#include "renderer/vulkan/frame_sync.h"
#include "renderer/vulkan/pipeline_table.h"
#include "renderer/vulkan/post_process.h"
#include "renderer/vulkan/read_back.h"
#include "renderer/vulkan/swapchain.h"
#include "renderer/vulkan/targets.h"

namespace {

// Running out of this time is no error to Vulkan: VK_TIMEOUT is a positive code, and the frame
// goes on without an image.
constexpr uint64_t ACQUIRE_TIMEOUT_NS = 5'000'000'000;
constexpr uint64_t FENCE_TIMEOUT_NS = 10'000'000'000;

// What one frame in flight owns. None of it may be reused before its fence has signalled.
struct vk_frame_t {
    VkCommandBuffer command_buffer;
    VkCommandBuffer setup_buffer;  // submitted ahead of the other when it has commands
    VkSemaphore image_acquired;
    VkFence rendering_finished_fence;  // signalled except while the device works on the frame
};

struct {
    std::array<vk_frame_t, FRAMES_IN_FLIGHT> records;
    uint32_t current;                       // moves on with each submission
    std::optional<uint32_t> acquiredIndex;  // held until it is presented, through dropped frames too

    bool open;  // `vk.cmd` is null in an open frame that has nothing to draw into
    bool setupRecorded;
    uint64_t setupSerial;  // of the last setup commands begun
    vk_render_pass_index_t pass = RENDER_PASS_MAIN;
    bool screenMapDrawn;
    bool drawnIntoTargets;  // a frame was submitted since the attachments were made
} frames;

// Submit moves on to the next record, so after it this no longer names the frame just sent.
vk_frame_t& Current() {
    return frames.records[frames.current];
}

// The device must be idle first, as submitted frames may still use the objects that are dropped.
// Neither caller holds an acquired image here; an index kept across the rebuild would belong to
// the old swapchain.
void vk_rebuild_swapchain(const char* caller) {
    ri.Printf(PRINTLEVEL_WARNING, "%s(): restarting swapchain...\n", caller);
    vk_device_wait_idle();
    vk_drop_window_objects();
    vk_pick_surface_formats();
    vk_make_window_objects();
    vk_write_post_sets();
}

// Whether the swapchain is still good, be there an image or not.
bool TryAcquire() {
    // Without a swapchain, all is well as long as the surface has no area. Once it has one, false
    // makes the caller build the swapchain.
    if (!vk_swapchain.handle) return !vk_surface_has_area();

    uint32_t index;
    const VkResult result = yvkAcquireNextImageKHR(vk.device, vk_swapchain.handle, ACQUIRE_TIMEOUT_NS,
                                                   Current().image_acquired, VK_NULL_HANDLE, &index);
    // Out of date is a negative code too, so it has to be picked out before the general failure
    // test.
    if (result == VK_ERROR_OUT_OF_DATE_KHR) return false;
    if (result < VK_SUCCESS) Com_Error(ERROR_FATAL, "vkAcquireNextImageKHR returned %s", vk_result_name(result));

    // A timeout falls through here: the index stays empty, but true keeps the swapchain from being
    // rebuilt.
    if (result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR) frames.acquiredIndex = index;
    return true;
}

void AcquireImage() {
    // An image held from a dropped frame is used again. Its semaphore is still that of the current
    // record, which moves on only in Submit, and acquiring with it a second time before a wait
    // would be invalid.
    if (frames.acquiredIndex || ri.CL_IsMinimized() || TryAcquire()) return;
    vk_rebuild_swapchain("vk_begin_frame");
    // The result is not needed: if there is still no image, vk_begin_frame decides whether the
    // frame can do without.
    TryAcquire();
}

void EnterPass(vk_render_pass_index_t pass, const vk_target_t& target) {
    frames.pass = pass;
    vk_enter_drawing_pass(pass, target.size);
}

void OpenPass(vk_render_pass_index_t pass) {
    const vk_target_t& target = pass == RENDER_PASS_SCREENMAP ? vk_targets.screenmap : vk_targets.main;
    // Without offscreen targets the swapchain image picks what is drawn into. The index is then
    // present, because vk_begin_frame stops earlier when it is not.
    vk_open_pass(target, vk_caps.offscreen ? 0 : *frames.acquiredIndex);
    EnterPass(pass, target);
}

void BeginCommands(VkCommandBuffer commands) {
    const VkCommandBufferBeginInfo begin = {.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO,
                                            .flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT};
    vk_check(yvkBeginCommandBuffer(commands, &begin), "yvkBeginCommandBuffer");
}

void RecordLastPasses(bool capture) {
    // Does something only if the frame never left the screen-map pass. The bloom pass needs the
    // main pass to be current.
    vk_begin_main_render_pass();
    vk_run_bloom_pass();
    // Ends either the main pass or the one that bloom left open. The copies and passes below
    // cannot be recorded inside it.
    yvkCmdEndRenderPass(vk.cmd);

    if (capture && vk_caps.has_capture_image) vk_record_capture_pass();
    if (vk_caps.offscreen && frames.acquiredIndex) vk_record_gamma_pass(*frames.acquiredIndex);
    if (capture) vk_record_read_back(frames.acquiredIndex.value_or(0), Current().rendering_finished_fence);

    // The flares' answers.
    if (vk_caps.has_fragment_writes) {
        // A signalled fence alone does not make shader writes visible to the CPU; this barrier
        // does.
        vk_cmd_memory_barrier(vk.cmd, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT,
                              VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
    }
    vk_check(yvkEndCommandBuffer(vk.cmd), "yvkEndCommandBuffer");
    if (frames.setupRecorded) vk_check(yvkEndCommandBuffer(Current().setup_buffer), "yvkEndCommandBuffer");
}

void Submit() {
    const vk_frame_t& frame = Current();
    const VkPipelineStageFlags firstUseOfImage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;

    // In submission order.
    const VkCommandBuffer commands[] = {frame.setup_buffer, frame.command_buffer};
    const bool withSetup = std::exchange(frames.setupRecorded, false);
    VkSubmitInfo submit = {.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
                           .commandBufferCount = withSetup ? 2u : 1u,
                           .pCommandBuffers = withSetup ? commands : &commands[1]};
    // With no image there is nothing to wait for and no present that would consume a signal, so
    // both semaphores are left out.
    if (frames.acquiredIndex) {
        submit.waitSemaphoreCount = submit.signalSemaphoreCount = 1;
        submit.pWaitSemaphores = &frame.image_acquired;
        // Work before colour output, such as vertex processing, may start while the image is not
        // yet available.
        submit.pWaitDstStageMask = &firstUseOfImage;
        // This semaphore belongs to the image and not to the frame, since the frame's fence does
        // not tell when the present has finished waiting on it.
        submit.pSignalSemaphores = &vk_swapchain.images[*frames.acquiredIndex].rendering_finished;
    }
    // Reset only now, when a submission is sure to follow. Had it been reset at the start of the
    // frame, a dropped frame would leave it unsignalled and the next wait would run into its
    // timeout.
    vk_check(yvkResetFences(vk.device, 1, &frame.rendering_finished_fence), "yvkResetFences");
    vk_check(yvkQueueSubmit(vk.queue, 1, &submit, frame.rendering_finished_fence), "yvkQueueSubmit");
    frames.current = (frames.current + 1) % FRAMES_IN_FLIGHT;
}

void Present(uint32_t index) {
    const VkPresentInfoKHR info = {.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR,
                                   .waitSemaphoreCount = 1,
                                   .pWaitSemaphores = &vk_swapchain.images[index].rendering_finished,
                                   .swapchainCount = 1,
                                   .pSwapchains = &vk_swapchain.handle,
                                   .pImageIndices = &index};
    const VkResult result = yvkQueuePresentKHR(vk.queue, &info);
    // A lost device is only logged here, ahead of the test that would make it fatal. A suboptimal
    // swapchain is a positive code, so it passes every branch and is kept.
    if (result == VK_ERROR_DEVICE_LOST) {
        ri.Printf(PRINTLEVEL_DEVELOPER, "vkQueuePresentKHR: device lost\n");
    } else if (result == VK_ERROR_OUT_OF_DATE_KHR) {
        vk_rebuild_swapchain("vk_end_frame");
    } else if (result < VK_SUCCESS) {
        Com_Error(ERROR_FATAL, "vkQueuePresentKHR returned %s", vk_result_name(result));
    }
}

// Leaves `setupRecorded` to Submit, which runs after this and still needs it, and `acquiredIndex`
// to whoever presents the image.
void CloseFrame() {
    vk.cmd = VK_NULL_HANDLE;
    frames.open = false;
    frames.pass = RENDER_PASS_MAIN;
    frames.screenMapDrawn = false;
}

}  // namespace

void vk_make_frame_sync() {
    const VkCommandBufferAllocateInfo commands = {.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO,
                                                  .commandPool = vk.command_pool,
                                                  .level = VK_COMMAND_BUFFER_LEVEL_PRIMARY,
                                                  .commandBufferCount = 2};
    // Created signalled, so that the first wait on a record that was never submitted returns at
    // once.
    const VkFenceCreateInfo fence = {.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO,
                                     .flags = VK_FENCE_CREATE_SIGNALED_BIT};

    for (uint32_t i = 0; i < FRAMES_IN_FLIGHT; ++i) {
        vk_frame_t& frame = frames.records[i];
        VkCommandBuffer buffers[2];
        vk_check(yvkAllocateCommandBuffers(vk.device, &commands, buffers), "yvkAllocateCommandBuffers");
        frame.command_buffer = buffers[0];
        frame.setup_buffer = buffers[1];
        frame.image_acquired = vk_make_semaphore(Str_FormatTemp("image_acquired semaphore %i", i));
        vk_check(yvkCreateFence(vk.device, &fence, nullptr, &frame.rendering_finished_fence), "yvkCreateFence");
        vk_name_object(frame.rendering_finished_fence, VK_DEBUG_REPORT_OBJECT_TYPE_FENCE_EXT,
                       Str_FormatTemp("rendering_finished fence %i", i));
    }
}

// The command buffers go with their pool.
void vk_drop_frame_sync() {
    for (vk_frame_t& frame : frames.records) {
        vk_destroy(yvkDestroySemaphore, frame.image_acquired);
        vk_destroy(yvkDestroyFence, frame.rendering_finished_fence);
    }
    // All goes back to its defaults except the serial, which counts on so that a number remembered
    // from before cannot come up again.
    frames = {.setupSerial = frames.setupSerial};
}

// Nothing was submitted, so the record, its fence and the acquired image stay as they are for the
// next frame.
void vk_abandon_frame() {
    if (vk.cmd) vk_check(yvkResetCommandBuffer(vk.cmd, 0), "yvkResetCommandBuffer");
    if (std::exchange(frames.setupRecorded, false)) {
        vk_check(yvkResetCommandBuffer(Current().setup_buffer, 0), "yvkResetCommandBuffer");
    }
    CloseFrame();
}

// The first call in a frame begins the buffer, and later ones append to it. Null means that no
// frame is being recorded.
VkCommandBuffer vk_frame_setup_commands() {
    if (!vk.cmd) return VK_NULL_HANDLE;
    if (!std::exchange(frames.setupRecorded, true)) {
        BeginCommands(Current().setup_buffer);
        ++frames.setupSerial;
    }
    return Current().setup_buffer;
}

// The serial is raised before its first use, so 0 is free to mean that this frame has no setup
// commands.
uint64_t vk_frame_setup_serial() {
    return frames.setupRecorded ? frames.setupSerial : 0;
}

void vk_make_window_objects() {
    frames.drawnIntoTargets = false;
    get_depth_format();
    create_swapchain();
    vk_make_targets();
    vk_make_post_pipelines();
}

// Takes things down in the reverse of the order in which vk_make_window_objects builds them.
void vk_drop_window_objects() {
    vk_drop_pipeline_objects();
    vk_drop_post_pipelines();
    vk_drop_targets();
    vk_drop_swapchain_objects();
}

void vk_begin_frame(VkDescriptorSet white, bool screenMapFirst) {
    if (frames.open || !vk_caps.ready) return;
    frames.open = true;

    // Until the fence is passed, the frame's last submission may still be waiting on its semaphore.
    vk_wait_for_fence(Current().rendering_finished_fence, FENCE_TIMEOUT_NS);
    AcquireImage();
    // The frame stays open with a null `vk.cmd`, and vk_end_frame then drops it.
    if (!frames.acquiredIndex && !vk_caps.offscreen) return;

    BeginCommands(Current().command_buffer);
    vk.cmd = Current().command_buffer;

    vk_begin_stream(frames.current);
    vk_reset_draw_state(white);
    OpenPass(screenMapFirst && vk_caps.offscreen ? RENDER_PASS_SCREENMAP : RENDER_PASS_MAIN);
}

bool vk_end_frame(bool capture) {
    // Read before the frame is abandoned, which clears `vk.cmd`.
    const bool outgrown = vk.cmd && vk_stream_overflowed();
    if (!vk.cmd || outgrown) {
        vk_abandon_frame();
        if (outgrown) vk_grow_stream_buffers();
        return false;
    }

    RecordLastPasses(capture);
    CloseFrame();
    Submit();
    frames.drawnIntoTargets = true;
    // The index is cleared before presenting, because Present may rebuild the swapchain that it
    // refers to.
    if (const auto index = std::exchange(frames.acquiredIndex, std::nullopt)) Present(*index);
    return true;
}

// Both frames in flight are done before the copy: it is submitted after them, and the queue is waited on.
bool vk_read_shown_frame(std::span<uint8_t> rgb, int width, int height) {
    if (!vk_caps.ready || !vk_caps.offscreen || frames.open || !frames.drawnIntoTargets) return false;

    // The recording functions write to `vk.cmd`, so it is lent to them for this one buffer. That
    // is possible only because no frame is open.
    vk.cmd = vk_oneshot_begin();
    if (vk_caps.has_capture_image) vk_record_capture_pass();
    vk_record_read_back(0, VK_NULL_HANDLE);
    vk_oneshot_submit(std::exchange(vk.cmd, VK_NULL_HANDLE));
    vk_read_pixels(rgb, width, height);
    return true;
}

vk_render_pass_index_t vk_current_pass() {
    return frames.pass;
}

void vk_begin_main_render_pass() {
    if (frames.pass != RENDER_PASS_SCREENMAP) return;
    yvkCmdEndRenderPass(vk.cmd);
    OpenPass(RENDER_PASS_MAIN);
    // Set once the screen-map pass has ended; until then vk_screen_map_descriptor returns null, as
    // an image cannot be sampled while it is drawn into.
    frames.screenMapDrawn = true;
}

VkDescriptorSet vk_screen_map_descriptor() {
    return frames.screenMapDrawn ? vk_screen_map_set() : VK_NULL_HANDLE;
}

bool vk_run_bloom_pass() {
    // A successful run changes the current pass, so a second call in the same frame returns false.
    // That lets RecordLastPasses call this whether or not bloom was already done.
    if (!vk.bloom || !vk.cmd || frames.pass != RENDER_PASS_MAIN || !vk_view_was_drawn()) return false;
    yvkCmdEndRenderPass(vk.cmd);
    vk_record_bloom_chain();
    // The bloom chain must leave a render pass open, as none is begun here and RecordLastPasses
    // ends one.
    EnterPass(RENDER_PASS_POST_BLOOM, vk_targets.post_bloom);
    return true;
}
