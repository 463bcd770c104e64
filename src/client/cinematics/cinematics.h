// RoQ videos: the full-screen cinematic, videos that the modules draw, and videos on the world's surfaces. Up to
// MAX_CINEMATICS play at once. They share one decoder, so advancing one video after another restarts it.
#pragma once

#include "client/screen/video.h"

enum cinStatus_t : int {
    CIN_STATUS_IDLE = 0,  // stopped, or holding its last picture
    CIN_STATUS_PLAY = 1,
    CIN_STATUS_EOF = 2,
    CIN_STATUS_LOOPED = 5,  // restarted in this advance
};

// The bits of a video's flags.
enum cinFlag_t : int {
    CIN_SYSTEM = 1,  // full screen, in the connection state CONN_CINEMATIC
    CIN_LOOP = 2,
    CIN_HOLD = 4,  // the last picture stays
    CIN_SILENT = 8,
    CIN_SHADER = 16,  // on a surface of the world
};

constexpr int MAX_CINEMATICS = 16;

// A name without a directory is looked for in "video/". Returns the handle, or -1 for a file that is missing, empty
// or no RoQ. With no handle free it is a drop error. A video that is not of the system and already plays is shared.
int CIN_PlayCinematic(const char* name, int x, int y, int width, int height, int flags);

// Bad handles answer CIN_STATUS_EOF. A video that ends or is stopped gives its handle up.
cinStatus_t CIN_StopCinematic(int handle);
cinStatus_t CIN_RunCinematic(int handle);

// The rectangle is on the virtual screen of 640 x 480.
void CIN_DrawCinematic(int handle);
void CIN_SetExtents(int handle, int x, int y, int width, int height);

// Hands the latest picture to the renderer for a surface.
void CIN_UploadCinematic(int handle);

// Stops every video.
void CIN_CloseAllVideos();

// The full-screen cinematic of the "cinematic" command; each does nothing without one.
void SCR_RunCinematic();
void SCR_DrawCinematic();
void SCR_StopCinematic();
void CL_PlayCinematic_f();

// The time that videos follow, in milliseconds: CL_ScaledMilliseconds, unless a test runs its own clock.
inline int (*cin_clock)() = CL_ScaledMilliseconds;
