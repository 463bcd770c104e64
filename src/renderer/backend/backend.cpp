/*
 * Plays back a frame's queued render commands. RB_RunCommandList begins the device's frame, walks
 * the packed records through RunCommand, and ends with SwapBuffers, which presents the frame and
 * writes any screenshots. Pictures gather in the shared batch `tess` while their shader stays the
 * same, and RB_EndSurface has to close that batch before the view, shader or target changes. The
 * global backEnd carries the state between commands, including whether 2D drawing is on and
 * whether the bloom is finished.
 */
#include "renderer/backend/backend.h"

#include "base/byte_reader.h"
#include "base/error.h"
#include "base/scalar.h"
#include "renderer/backend/batch.h"
#include "renderer/backend/capture.h"
#include "renderer/backend/commands.h"
#include "renderer/backend/debug_draw.h"
#include "renderer/images/image.h"
#include "renderer/imports.h"
#include "renderer/shaders/draw_batch.h"
#include "renderer/shaders/registry.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/frame.h"

namespace {

constexpr vector4_t GARISH_PINK = {1, 0, 0.5f, 1};  // r_clear: shows what nothing has drawn over
constexpr vector4_t BLACK = {0, 0, 0, 1};

void ClearFrame(const vector4_t& color) {
    // Closes what was gathered before the clear, so that the order of the commands holds.
    RB_EndSurface();
    vk_set_2d_view();
    vk_clear_color_attachment(color);
    // The 2D view is set, but with the flag off the next picture goes through RB_Enter2D and
    // starts a new batch.
    backEnd.is2D = false;
}

// Components outside 0 to 1 wrap.
void SetColor(const setColorCommand_t& command) {
    // 1.0 gives 255, while 2.0 gives 510, which as a byte is 254.
    const auto byte = [&](int i) { return static_cast<uint8_t>(Math_FloatToInt(command.color[i] * UINT8_MAX)); };
    backEnd.color2D = {byte(0), byte(1), byte(2), byte(3)};
}

void BeginPictureBatch(const stretchPicCommand_t& command) {
    const bool isCinematic = command.shader == builtinShaders.cinematic;
    // A cinematic starts a new batch even with the same shader, because its image is exchanged
    // below and would also change the pictures already gathered.
    if (backEnd.is2D && command.shader == tess.shader && !isCinematic) return;

    // Must precede RB_Enter2D, which needs an empty batch.
    RB_EndSurface();
    RB_Enter2D();
    vk_run_bloom_pass();  // only what lies behind the first picture glows
    if (isCinematic) {
        texImage_t* image = R_FindScratchImage(command.cinematic);
        command.shader->stages[0].layers[0].frames[0] = image ? image : standardImages.black;
    }
    RB_BeginSurface(command.shader, 0);
}

void StretchPic(const stretchPicCommand_t& command) {
    BeginPictureBatch(command);

    const auto [x, y, width, height] = command.area;
    RB_AddQuadCorners({{{x, y, 0}, {x + width, y, 0}, {x + width, y + height, 0}, {x, y + height, 0}}}, backEnd.color2D,
                      command.first, command.last);
    // Counts pixels: a 640 by 480 picture adds 307,200.
    backEnd.counters.overdraw += width * height;
}

void FinishBloom() {
    RB_EndSurface();
    vk_run_bloom_pass();
    // Drawn after the bloom pass so that the browser does not glow. SwapBuffers draws it only if
    // this function has not run.
    if (r_showImages->intValue) RB_DrawImageBrowser();
    backEnd.bloomFinished = true;
}

// Looks at the id without moving on, then reads the whole record as its own type. Cases that break
// share the plain record consumed at the end. A command with a larger record must read it and
// return, or the next id would be taken from the middle of it.
void RunCommand(ByteReader& records) {
    switch (records.ReadAt<renderCommandId_t>(static_cast<int64_t>(records.Position()))) {
    case RCMD_SET_COLOR: return SetColor(records.Read<setColorCommand_t>());
    case RCMD_STRETCH_PIC: return StretchPic(records.Read<stretchPicCommand_t>());
    case RCMD_DRAW_SURFACES: return RB_DrawView(records.Read<drawSurfacesCommand_t>());
    case RCMD_DRAW_BUFFER:
        if (r_clear->intValue) ClearFrame(GARISH_PINK);
        break;
    case RCMD_FINISH_BLOOM: FinishBloom(); break;
    case RCMD_CLEAR_COLOR: ClearFrame(BLACK); break;
    }
    records.Read<plainCommand_t>();
}

// A frame that the device dropped leaves its screenshots to the next one.
void SwapBuffers() {
    RB_EndSurface();
    if (r_showImages->intValue && !backEnd.bloomFinished) RB_DrawImageBrowser();
    // Reset for the next frame, so its first picture enters 2D anew.
    backEnd.is2D = backEnd.viewDrawnThisFrame = backEnd.bloomFinished = false;

    const bool capture = R_CaptureIsRequested();
    // The frame must be ended whether or not a capture is wanted, so vk_end_frame stands first in
    // the condition.
    if (vk_end_frame(capture) && capture) R_WriteCaptures();
}

}  // namespace

void RB_RunCommandList(const commandList_t& commands) {
    const int64_t start = ri.Microseconds();
    vk_begin_frame(standardImages.white->texture.descriptor, commands.beginsScreenMapPass);
    backEnd.depthRange = DEPTH_RANGE_NORMAL;

    for (ByteReader records{commands.records}; records.Remaining() > 0;) RunCommand(records);
    SwapBuffers();
    backEnd.usec = ri.Microseconds() - start;
}

void RB_Enter2D() {
    if (backEnd.is2D) return;

    backEnd.is2D = true;
    // Pictures use the engine's time in place of the scene's: 2,500 ms gives 2.5 seconds.
    backEnd.scene.timeMs = ri.Milliseconds();
    backEnd.scene.timeSeconds = backEnd.scene.timeMs * 0.001;
    vk_set_2d_view();
}

void RB_SetOrientation(const viewOrientation_t& space) {
    backEnd.orient = space;
    vk_push_model_view(space.modelView);
}

void GL_SelectTexture(int unit) {
    // Units count from zero: with 8 of them, 7 is the last and 8 raises the error.
    if (unit >= video.config.texture_units) Com_Error(ERROR_DROP, "GL_SelectTexture: unit = %i", unit);
    backEnd.textureUnit = unit;
}

void GL_Bind(texImage_t* image) {
    if (!image) {
        ri.Printf(PRINTLEVEL_WARNING, "GL_Bind: NULL image\n");
        image = standardImages.missing;
    }
    // Replaces the image before the counting below, so the counter shows what is really bound.
    if (r_nobind->intValue && standardImages.dynamicLight) image = standardImages.dynamicLight;

    // The frame number stamped on the image makes repeated binds in one frame count once. The
    // product is taken in 64 bits.
    if (image->frameUsed != renderer.frameNumber) {
        backEnd.counters.texels += int64_t{image->texture.desc.width} * image->texture.desc.height;
        image->frameUsed = renderer.frameNumber;
    }
    vk_set_descriptor_slot(SLOT_TEXTURE0 + backEnd.textureUnit, image->texture.descriptor);
}
