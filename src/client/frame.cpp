// One frame of the client.
#include "base/print.h"
#include "client/capture/capture.h"
#include "client/cinematics/cinematics.h"
#include "client/client.h"
#include "client/connection/connection.h"
#include "client/console/console.h"
#include "client/demo/demo.h"
#include "client/downloads/downloads.h"
#include "client/input/user_commands.h"
#include "client/modules/modules.h"
#include "client/screen/screen.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/state.h"
#include "sound/sound.h"

namespace {

// One long frame, as in a debugger, is no time-out.
constexpr int TOLERATED_SILENT_FRAMES = 5;
// 64 bits wide, so that the product with the time-out is too: 3000000 seconds make 3000000000 ms,
// more than an int holds.
constexpr int64_t MSEC_PER_SECOND = 1000;

void OpenMenuWhenIdle() {
    if (cls.state != CONN_DISCONNECTED || (Key_GetCatcher() & CATCH_UI) || Cvar_IsOn(com.sv_running)) return;
    if (!CL_UIRuns()) return;

    S_Front_StopAllSounds();
    CL_CallUI(UI_SET_ACTIVE_MENU, MENU_MAIN);
}

void AdvanceTime(int msec) {
    cls.frameTime = msec;
    // The clock may pass the largest int, where plain signed addition would be undefined.
    cls.realTime = Math_WrapAdd(cls.realTime, msec);
}

void SendChangedUserinfo() {
    // Returning here leaves the modified flag set, so a change made while disconnected or paused
    // is sent later.
    if (cls.state < CONN_CONNECTED || CL_IsPaused() || !(Cvar_ModifiedFlags() & CVAR_USERINFO)) return;
    Cvar_ClearModifiedFlags(CVAR_USERINFO);

    bool truncated = false;
    const std::string info = Cvar_InfoString(CVAR_USERINFO, &truncated);
    if (truncated || info.size() > MAX_USERINFO_LENGTH)
        Com_Printf("^3WARNING: oversize userinfo, you might be not able to play on remote server!\n");
    CL_AddReliableCommand(Str_FormatTemp("userinfo \"%s\"", info.c_str()));
}

void CheckTimeout() {
    if (connection.playback.active) return;

    const bool expectsPackets = CL_HasServer() && !(CL_IsPaused() && Cvar_IsOn(com.sv_paused));
    const bool silent = CL_TimeSince(connection.lastPacketTime) > cl_vars.timeout->intValue * MSEC_PER_SECOND;
    // One frame that is not silent starts the count again. Frames 1 to 5 of a silence are
    // tolerated and the sixth disconnects.
    cl.silentFrames = expectsPackets && silent ? cl.silentFrames + 1 : 0;
    if (cl.silentFrames <= TOLERATED_SILENT_FRAMES) return;

    Com_Printf("\nServer connection timed out.\n");
    Cvar_Set("com_errorMessage", "Server connection timed out.");
    CL_DisconnectToMenu();
}

}  // namespace

void CL_Frame(int msec, int realMsec) {
    // Comes before the test of cl_running, so a map download advances even when the rest of the
    // client does not run.
    CL_StepMapDownload();
    if (!Cvar_IsOn(com.cl_running)) return;

    cls.realFrameTime = realMsec;
    // May finish the last archive and clear disconnectedForHttp, in which case this same frame
    // goes on in full below.
    if (connection.download.http) CL_cURL_Step();
    // With the server left for a web transfer, only the clock, screen and sound go on.
    // CheckTimeout in particular must not run, as no packets are due.
    if (connection.download.disconnectedForHttp) {
        AdvanceTime(msec);
        ++cls.frameCount;
        SCR_UpdateScreen();
        S_Front_Update(realMsec);
        return;
    }
    OpenMenuWhenIdle();

    // From here on msec is the capture's frame time, while the sound still gets the real one.
    msec = CL_CaptureFrameTime(msec);
    CL_AutoRecordDemo();
    AdvanceTime(msec);
    SCR_GraphFrameTime(msec);
    SendChangedUserinfo();
    CheckTimeout();

    CL_SendInput();
    CL_ResendHandshake();
    CL_SetCGameTime();

    ++cls.frameCount;
    SCR_UpdateScreen();
    S_Front_Update(realMsec);
    SCR_RunCinematic();
    Con_RunConsole();
}

bool CL_NoDelay() {
    return (Cvar_IsOn(com.timedemo) && connection.playback.active) || CL_VideoRecording();
}
