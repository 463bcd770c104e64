/*
 * Runs a frame from the caller's side: drawing calls between its beginning and its end only queue
 * commands, and the end hands the whole list to the back end or discards it. Changed variables
 * take effect at the beginning, before anything is queued. The timings of both halves are returned
 * at the end, so their counters are reset in a fixed order round the run. Most entry points do
 * nothing until the renderer is registered.
 */
#include "renderer/frame.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "base/error.h"
#include "base/scalar.h"
#include "renderer/backend/backend.h"
#include "renderer/backend/capture.h"
#include "renderer/backend/commands.h"
#include "renderer/images/color_tables.h"
#include "renderer/images/image.h"
#include "renderer/imports.h"
#include "renderer/reports.h"
#include "renderer/scene/front_end.h"
#include "renderer/shaders/registry.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/device.h"

namespace {

// Clears the flag as it reads it, so one change is acted on once.
bool TakeModified(cvar_t* var) {
    return std::exchange(var->modified, false);
}

void ApplyChangedVariables() {
    if (TakeModified(r_textureMode)) R_SetTextureMode(r_textureMode->text);

    bool colorsChanged = false;
    // `|=` does not stop early as `||` would, so all three flags are cleared and the tables are
    // built once.
    for (cvar_t* var : {r_gamma, r_greyscale, r_dither}) colorsChanged |= TakeModified(var);
    if (colorsChanged) R_BuildColorTables();
}

void CheckEye(stereoEye_t eye) {
    if (!video.config.stereo_enabled && eye != STEREO_CENTER)
        Com_Error(ERROR_FATAL, "RE_BeginFrame: Stereo is disabled, but stereoFrame was %i", eye);
    if (video.config.stereo_enabled && eye != STEREO_LEFT && eye != STEREO_RIGHT)
        Com_Error(ERROR_FATAL, "RE_BeginFrame: Stereo is enabled, but stereoFrame was %i", eye);
}

void R_FlushCommandList() {
    // Taken before the early returns, so that the commands of a frame that is not drawn do not
    // stay queued.
    const commandList_t commands = R_TakeCommandList();

    // A requested capture overrides a dropped frame. It is cancelled only if the window is
    // minimized and nothing can be rendered offscreen.
    if (!R_CaptureIsRequested()) {
        if (ri.CL_IsMinimized() || renderer.dropFrame) return;
    } else if (ri.CL_IsMinimized() && !RE_CanRenderMinimized()) {
        return R_CancelCaptures();
    }
    if (!r_skipBackEnd->intValue) RB_RunCommandList(commands);
}

// The times of what the frame did are summed in microseconds, so that short pieces of work count too.
int Milliseconds(int64_t microseconds) {
    constexpr int64_t PER_MILLISECOND = 1000;
    // Rounds down, so 1999 gives 1, and limits the value before the cast can overflow.
    return static_cast<int>(std::min<int64_t>(microseconds / PER_MILLISECOND, INT32_MAX));
}

bool IsPowerOfTwo(int value) {
    // The sign is tested first, because the lowest negative int has a single bit set once it is
    // unsigned.
    return value > 0 && std::has_single_bit(static_cast<unsigned>(value));
}

}  // namespace

// `RE_BeginFrame` and the sky's drawing both ask this, so the sky is left out only where a clear
// can take its place.
bool R_UsesFastSky() {
    return r_fastsky->intValue && vk_caps.swap_can_clear;
}

void RE_BeginFrame(stereoEye_t eye) {
    if (!renderer.isRegistered) return;

    // Wraps round on overflow, which would be undefined for a plain signed addition.
    renderer.frameNumber = Math_WrapAdd(renderer.frameNumber, 1);
    frontEnd.sceneNumber = 0;
    frontEnd.eye = eye;
    ApplyChangedVariables();
    CheckEye(eye);

    R_QueueCommand(plainCommand_t{RCMD_DRAW_BUFFER});
    // In stereo the clear is queued with the left eye only.
    if (R_UsesFastSky() && eye != STEREO_RIGHT) R_QueueCommand(plainCommand_t{RCMD_CLEAR_COLOR});
}

void RE_EndFrame(int* frontEndMsec, int* backEndMsec) {
    if (!renderer.isRegistered) return;

    // Printed and read before the counters are reset below.
    R_PrintSpeeds();
    if (frontEndMsec) *frontEndMsec = Milliseconds(frontEnd.counters.usec);
    frontEnd.counters = {};
    backEnd.counters = {};
    // Reset before the commands run and read after them, so a frame that is not drawn does not
    // report the time of the one before.
    backEnd.usec = 0;

    // The records stay where they are, but an error in the back end must not leave them counted.
    R_ResetSceneStore();
    R_FlushCommandList();
    R_CancelVideoCapture();
    // A request to drop lasts for one frame.
    renderer.dropFrame = false;
    if (backEndMsec) *backEndMsec = Milliseconds(backEnd.usec);
}

void RE_DropFrameCommands() {
    renderer.dropFrame = true;
}

void RE_ApplyBloomNow() {
    if (renderer.isRegistered) R_QueueCommand(plainCommand_t{RCMD_FINISH_BLOOM});
}

bool RE_CanRenderMinimized() {
    return vk_caps.offscreen;
}

void RE_SetDrawColor(const vector4_t* color) {
    // Null means white. The color is copied at once, so the caller need not keep it.
    if (renderer.isRegistered) R_QueueCommand(setColorCommand_t{.color = color ? *color : vector4_t{1, 1, 1, 1}});
}

void RE_DrawStretchPic(float x, float y, float width, float height, float s1, float t1, float s2, float t2,
                       refHandle_t shader) {
    if (!renderer.isRegistered) return;
    R_QueueCommand(stretchPicCommand_t{
        .shader = R_GetShaderByHandle(shader), .area = {x, y, width, height}, .first = {s1, t1}, .last = {s2, t2}});
}

void RE_UploadCinematic(int columns, int rows, std::span<const uint8_t> pixels, int cinematic, bool dirty) {
    if (!renderer.isRegistered) return;

    // Creates the image at first use. After that the pixels are replaced only if they are dirty or
    // the size differs, as old pixels cannot serve a new size.
    texImage_t* image = R_FindScratchImage(cinematic);
    if (!image)
        R_ScratchImage(cinematic, pixels, columns, rows);
    else if (dirty || image->width != columns || image->height != rows)
        R_ReplaceImagePixels(*image, pixels, columns, rows);
}

void RE_StretchRaw(int x, int y, int width, int height, int columns, int rows, std::span<const uint8_t> pixels,
                   int cinematic, bool dirty) {
    if (!renderer.isRegistered) return;
    if (!IsPowerOfTwo(columns) || !IsPowerOfTwo(rows))
        Com_Error(ERROR_DROP, "%s(): size not a power of 2: %i by %i", "RE_StretchRaw", columns, rows);

    const int64_t start = ri.Microseconds();
    // The upload happens now, while the picture that shows it waits in the command list.
    RE_UploadCinematic(columns, rows, pixels, cinematic, dirty);
    if (r_speeds->intValue) {
        ri.Printf(PRINTLEVEL_ALL, "RE_UploadCinematic( %i, %i ): %i msec\n", columns, rows,
                  Milliseconds(ri.Microseconds() - start));
    }

    const auto real = [](int value) { return static_cast<float>(value); };
    // Insets the picture to the centers of its outer texels, so that filtering does not reach past
    // the edge. For 256 columns, s runs from about 0.002 to 0.998.
    const texCoord_t halfTexel = {0.5f / real(columns), 0.5f / real(rows)};
    R_QueueCommand(stretchPicCommand_t{.cinematic = cinematic,
                                       .shader = builtinShaders.cinematic,
                                       .area = {real(x), real(y), real(width), real(height)},
                                       .first = halfTexel,
                                       .last = {1 - halfTexel.s, 1 - halfTexel.t}});
}
