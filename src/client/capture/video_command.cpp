// The commands that start and stop a capture, and the steady time of a captured frame.
#include <algorithm>
#include <string>

#include "base/print.h"
#include "base/text.h"
#include "client/capture/capture.h"
#include "client/capture/naming.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/command.h"
#include "common/state.h"
#include "filesystem/files.h"

namespace {

// Picks the names of a capture's files, starts and stops it, and gives its frames a steady length.
// The start command settles a base name and an extension, keeps the base in `video` and opens the
// first file; the names of follow-up files are built from that base. The frame time carries its
// remainder in the same record, so a new start clears it.
constexpr int MAX_AUTOMATIC_NUMBER = 9999;
constexpr int MAX_BASE_LENGTH = 63;
constexpr double MSEC_PER_SECOND = 1000;
constexpr double SMALLEST_TIMESCALE = 0.0001;

struct {
    std::string base;  // of the capture's files, without extension
    int splitCount = 0;
    double fraction = 0;  // of a millisecond, left over from the last captured frame
} video;

// The first number whose file does not exist yet.
std::optional<std::string> FreeBase(const char* extension) {
    for (int number = 0; number <= MAX_AUTOMATIC_NUMBER; ++number) {
        if (!FS_HomeFileExists(Str_Format("videos/video%04d.%s", number, extension).c_str()))
            return Str_Format("videos/video%04d", number);
    }
    return std::nullopt;
}

// An extension of the name picks the encoder's container.
void TakeExtension(std::string& base, std::string& extension) {
    const size_t dot = base.rfind('.');
    const size_t slash = base.find_last_of("/\\");
    // A dot in a directory or at the very end makes no extension: `my.dir/clip` and `clip.` stay
    // whole, while `clip.mkv` splits into `clip` and `mkv`.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == base.size()) return;
    extension = base.substr(dot + 1);
    base.resize(dot);
}

}  // namespace

std::string CL_NextCaptureFileName() {
    // Counted up before printing, so `videos/duel.avi` is followed by `videos/duel-01.avi`.
    return Str_Format("%s-%02d.avi", video.base.c_str(), ++video.splitCount);
}

void CL_Video_f() {
    if (!connection.playback.active) {
        Com_Printf("The %s command can only be used when playing back demos\n", Cmd_Argv(0));
        return;
    }
    const bool pipe = Str_EqualNoCase(Cmd_Argv(0), "video-pipe");
    std::string extension = pipe ? "mp4" : "avi";

    std::optional<std::string> base;
    if (Cmd_Argc() == 2) {
        base = Str_Format("videos/%s", Cmd_Argv(1));
        if (pipe) TakeExtension(*base, extension);
    } else {
        base = FreeBase(extension.c_str());
    }
    if (!base) {
        Com_Printf("^1ERROR: no free file names to create video\n");
        return;
    }

    video.fraction = 0;
    // Cut before the extension is added, so a long name loses its tail but keeps its extension.
    video.base = base->substr(0, MAX_BASE_LENGTH);
    video.splitCount = 0;
    CL_OpenAVIIfClosed(Str_Format("%s.%s", video.base.c_str(), extension.c_str()).c_str(), pipe);
}

void CL_StopVideo_f() {
    CL_CloseAVI();
}

int CL_CaptureFrameTime(int msec) {
    if (!CL_VideoRecording() || msec == 0 || (cls.state != CONN_ACTIVE && !Cvar_IsOn(cl_vars.forceavidemo)))
        return msec;

    const double timescale = com.timescale->floatValue;
    const double frameRate = std::min(cl_vars.aviFrameRate->floatValue / timescale, MSEC_PER_SECOND);
    // At 30 frames per second this is 33.33 milliseconds for a timescale of 1 and 66.67 for 2.
    const double frameTime = timescale <= SMALLEST_TIMESCALE ? 1 : std::max(1.0, MSEC_PER_SECOND / frameRate);

    const double due = frameTime + video.fraction;
    CL_TakeVideoFrame();
    const int whole = Math_FloatToInt(due);
    // Without the remainder, 30 frames of 33.33 milliseconds would fall 10 milliseconds short of a
    // second.
    video.fraction = due - whole;
    return whole;
}
