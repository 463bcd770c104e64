// What becomes of a video's pictures: drawn on the screen, uploaded for a surface, or shown full screen.
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "client/cinematics/handles.h"
#include "client/screen/draw.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/command.h"
#include "common/hunk.h"
#include "sound/sound.h"

namespace {

constexpr int REDUCED_SIDE = 256;
constexpr size_t REDUCED_BYTES = size_t{REDUCED_SIDE} * REDUCED_SIDE * RGBA_BYTES;

// The size to draw differs from the decoded size only when the picture has to be scaled down
// before the renderer gets it.
bool IsReduced(const cinematic_t& video) {
    return video.drawWidth != video.frameWidth || video.drawHeight != video.frameHeight;
}

// For hardware whose textures have at most 256 pixels a side. Halves by averaging where that fits, and otherwise
// takes every n-th pixel of every n-th row.
void Reduce(const cinematic_t& video, std::span<uint8_t, REDUCED_BYTES> out) {
    // The pixels come from the decoder in `cin`, not from the video itself. currentFrame is used
    // as an index, so callers must first rule out a negative one.
    const std::span<const uint8_t> in = cin.decoder.frames[video.currentFrame];
    const int across = video.frameWidth / REDUCED_SIDE;
    const int down = video.frameHeight / REDUCED_SIDE;
    constexpr size_t OUT_ROW = REDUCED_SIDE * RGBA_BYTES;
    const size_t inRow = size_t{static_cast<unsigned>(video.frameWidth)} * RGBA_BYTES;

    if (across == 2 && down == 2) {
        for (size_t row = 0; row < REDUCED_SIDE; ++row)
            for (size_t byte = 0; byte < OUT_ROW; ++byte) {
                // Byte 5 of output row 1 is the green of pixel 1. In a 512 x 512 picture it starts
                // at 2 * 2048 + 8 + 1 = 4105, the green of pixel 2 in row 2, and is averaged with
                // its neighbours to the right, below and diagonally.
                const size_t at = 2 * row * inRow + (byte / RGBA_BYTES) * 2 * RGBA_BYTES + byte % RGBA_BYTES;
                out[row * OUT_ROW + byte] = static_cast<uint8_t>(
                    (in[at] + in[at + RGBA_BYTES] + in[at + inRow] + in[at + inRow + RGBA_BYTES]) / 4);
            }
    } else if (across == 2 && down == 1) {
        for (size_t row = 0; row < REDUCED_SIDE; ++row)
            for (size_t byte = 0; byte < OUT_ROW; ++byte) {
                // At 512 x 256 the rows already match, so only neighbours in the same row are
                // averaged.
                const size_t at = row * inRow + (byte / RGBA_BYTES) * 2 * RGBA_BYTES + byte % RGBA_BYTES;
                out[row * OUT_ROW + byte] = static_cast<uint8_t>((in[at] + in[at + RGBA_BYTES]) / 2);
            }
    } else {
        const size_t sourceRow = (video.frameWidth == 2 * REDUCED_SIDE ? 2 : 1) * OUT_ROW;
        for (size_t row = 0; row < REDUCED_SIDE; ++row)
            for (size_t pixel = 0; pixel < REDUCED_SIDE; ++pixel) {
                // A 256 x 512 picture has across = 1 and down = 2: output row 3 is source row 6,
                // from byte 3 * 2 * 1024 = 6144.
                const size_t at = row * down * sourceRow + pixel * across * RGBA_BYTES;
                std::copy_n(&in[at], RGBA_BYTES, &out[(row * REDUCED_SIDE + pixel) * RGBA_BYTES]);
            }
    }
}

}  // namespace

// The extents are in the virtual 640-wide screen and are converted at each draw. Setting dirty
// makes the next draw hand the picture over as new.
void CIN_SetExtents(int handle, int x, int y, int width, int height) {
    cinematic_t* const video = CIN_Video(handle);
    if (!video || video->status == CIN_STATUS_EOF) return;

    video->x = x, video->y = y, video->width = width, video->height = height;
    video->dirty = true;
}

void CIN_DrawCinematic(int handle) {
    cinematic_t* const video = CIN_Video(handle);
    // A negative currentFrame means that no picture is decoded yet. The renderer's entry may be
    // null too.
    if (!video || video->status == CIN_STATUS_EOF || video->currentFrame < 0 || !re.RE_StretchRaw) return;

    const rectangle_t area = SCR_AdjustFrom640({static_cast<float>(video->x), static_cast<float>(video->y),
                                                static_cast<float>(video->width), static_cast<float>(video->height)});
    const int x = Math_FloatToInt(area.x);
    const int y = Math_FloatToInt(area.y);
    const int width = Math_FloatToInt(area.width);
    const int height = Math_FloatToInt(area.height);
    // Scaling down passes over the whole picture, so it is done only for a new one. An unchanged
    // picture takes the other branch, with dirty false.
    if (video->dirty && IsReduced(*video)) {
        const TempBlock reduced{REDUCED_BYTES};
        Reduce(*video, reduced.Bytes().first<REDUCED_BYTES>());
        re.RE_StretchRaw(x, y, width, height, REDUCED_SIDE, REDUCED_SIDE, reduced.Bytes(), handle, true);
    } else {
        re.RE_StretchRaw(x, y, width, height, video->drawWidth, video->drawHeight, CIN_Picture(*video), handle,
                         video->dirty);
    }
    // Cleared only after the renderer was told, or the new picture would count as old.
    video->dirty = false;
}

// With r_inGameVideo off, two more pictures are uploaded, and then the surface stands still.
void CIN_UploadCinematic(int handle) {
    cinematic_t* const video = CIN_Video(handle);
    if (!video || video->currentFrame < 0 || !re.RE_UploadCinematic) return;

    // Once the variable is off, playOnWalls falls from 0 to -1 and then to -2 with one new picture
    // each. At -2 the dirty flag is dropped instead, and the renderer is called with nothing new.
    if (video->playOnWalls <= 0 && video->dirty) {
        if (video->playOnWalls >= -1) {
            --video->playOnWalls;
        } else {
            video->dirty = false;
        }
    }
    if (video->dirty && IsReduced(*video)) {
        const TempBlock reduced{REDUCED_BYTES};
        Reduce(*video, reduced.Bytes().first<REDUCED_BYTES>());
        re.RE_UploadCinematic(REDUCED_SIDE, REDUCED_SIDE, reduced.Bytes(), handle, true);
    } else {
        re.RE_UploadCinematic(video->drawWidth, video->drawHeight, CIN_Picture(*video), handle, video->dirty);
    }
    video->dirty = false;

    // Done after the upload, so a change of the variable takes effect with the next call.
    // Switching it on sets the count back to 1 from any value.
    const bool inGameVideo = Cvar_IsOn(cl_vars.inGameVideo);
    if (!inGameVideo && video->playOnWalls == 1) {
        video->playOnWalls = 0;
    } else if (inGameVideo) {
        video->playOnWalls = 1;
    }
}

void SCR_RunCinematic() {
    if (CIN_Video(cin.fullscreen)) CIN_RunCinematic(cin.fullscreen);
}

void SCR_DrawCinematic() {
    if (CIN_Video(cin.fullscreen)) CIN_DrawCinematic(cin.fullscreen);
}

void SCR_StopCinematic() {
    if (!CIN_Video(cin.fullscreen)) return;

    // The handle is reset before CIN_StopCinematic runs, so code called from there finds no
    // full-screen video and cannot stop it a second time.
    CIN_StopCinematic(std::exchange(cin.fullscreen, -1));
    S_Front_StopAllSounds();
}

void CL_PlayCinematic_f() {
    Com_DevPrintf("CL_PlayCinematic_f\n");
    if (cls.state == CONN_CINEMATIC) SCR_StopCinematic();

    const char* name = Cmd_Argv(1);
    // Only the first character counts, and without a second argument it is the terminating zero.
    const char mode = *Cmd_Argv(2);
    int flags = CIN_SYSTEM;
    // The two named videos hold their last picture whatever the mode, so with mode 2 they get both
    // CIN_HOLD and CIN_LOOP.
    if (mode == '1' || Str_EqualNoCase(name, "demoend.roq") || Str_EqualNoCase(name, "end.roq")) flags |= CIN_HOLD;
    if (mode == '2') flags |= CIN_LOOP;

    // Comes before the start, so that it does not silence the new video's own sound.
    S_Front_StopAllSounds();
    // If the video cannot be started, the handle finds no video and the loop is not entered.
    // Otherwise it runs until there is a picture, the status leaves CIN_STATUS_PLAY or the handle
    // is reset.
    cin.fullscreen = CIN_PlayCinematic(name, 0, 0, VIRTUAL_WIDTH, VIRTUAL_HEIGHT, flags);

    // The first picture waits for the codebook and the sound before it.
    for (const cinematic_t* video = CIN_Video(cin.fullscreen);
         video && video->currentFrame < 0 && video->status == CIN_STATUS_PLAY && cin.fullscreen >= 0;)
        SCR_RunCinematic();
}
