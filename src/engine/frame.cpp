#include "engine/frame.h"

#include <algorithm>
#include <utility>

#include "base/print.h"
#include "base/scalar.h"
#include "client/client.h"
#include "collision/collision.h"
#include "common/events.h"
#include "common/state.h"
#include "engine/recovery.h"
#include "network/packet.h"
#include "network/sockets.h"
#include "platform/host.h"
#include "platform/system.h"
#include "server/server.h"

namespace {

constexpr int HITCH_MSEC = 500;
constexpr int MAX_FRAME_MSEC = 5000;
constexpr int MAX_LISTEN_SERVER_MSEC = 200;  // after a stall, the player is not thrown far ahead
constexpr int MICROSECONDS_PER_MSEC = 1000;
constexpr int WAKE_EARLY_MICROSECONDS = 500;

struct {
    int lastFrameTime = 0;
    int frameBias = 0;  // how late the frames are, so that the average rate is kept
    int frameNumber = 0;
} pacing;

// When each part of the frame began, for com_speeds.
struct frameTimes_t {
    int firstEvents = 0;
    int server = 0;
    int events = 0;
    int client = 0;
    int end = 0;
};

bool IsDedicated() {
    return com.dedicated->intValue != 0;
}

void ApplyChangedSettings() {
    if (std::exchange(com.viewlog->modified, false) && !IsDedicated()) Sys_ShowConsole(com.viewlog->intValue, false);
    if (std::exchange(com.affinityMask->modified, false)) Sys_SetAffinityMask(com.affinityMask->intValue);
}

int MinimumFrameMsec() {
    if (IsDedicated()) {
        pacing.frameBias = 0;
        return SV_MsecUntilFrame();
    }

    const bool unfocused = !com.windowFocused && com.maxfpsUnfocused->intValue > 0;
    const int rate = (unfocused ? com.maxfpsUnfocused : com.maxfps)->intValue;
    const int msec = rate > 0 ? 1000 / rate : 1;
    pacing.frameBias = std::min(pacing.frameBias + Math_WrapSubtract(com.frameTime, pacing.lastFrameTime) - msec, msec);
    return msec - pacing.frameBias;
}

// Microseconds until the frame is due, to the tick of the clock where the platform can tell, so that an idle server
// wakes once a frame. Never past the milliseconds left, whatever clock the frame's time came from.
int MicrosecondsUntilFrame(int minMsec, int msecLeft) {
    const int64_t exact = Sys_MicrosecondsUntil(Math_WrapAdd(com.frameTime, minMsec));
    return static_cast<int>(std::clamp<int64_t>(exact, 0, int64_t{msecLeft} * MICROSECONDS_PER_MSEC));
}

// Packets are read while it waits, and a client takes its input in between.
void WaitForFrame(int minMsec) {
    const auto timeLeft = [minMsec] {
        return std::max(minMsec - Math_WrapSubtract(Com_Milliseconds(), com.frameTime), 0);
    };
    do {
        const int msecLeft = timeLeft();
        int wait = msecLeft;
        bool untilFrame = true;
        if (com.sv_running->intValue) {
            const int queued = SV_SendQueuedPackets();
            untilFrame = msecLeft < queued;
            wait = std::min(wait, queued);
        }
        if (!com.dedicatedMode && wait > com.yieldCPU->intValue) {
            wait = com.yieldCPU->intValue;
            untilFrame = false;
            Com_EventLoop();
        }
        const int early = wait * MICROSECONDS_PER_MSEC - WAKE_EARLY_MICROSECONDS;
        NET_Sleep(untilFrame ? MicrosecondsUntilFrame(minMsec, msecLeft) : early);
    } while (timeLeft() > 0);
}

int ScaledMsec(int realMsec) {
    const float timescale = com.timescale->floatValue;
    int msec = com.cameraMode->intValue ? 0 : realMsec;
    if (timescale != 0) msec = Math_FloatToInt(std::min<double>(timescale * static_cast<float>(realMsec), INT32_MAX));
    if (com.fixedtime->intValue) msec = com.fixedtime->intValue;
    return std::max(msec, timescale != 0 ? 1 : 0);
}

int ClampedMsec(int msec) {
    const bool serving = com.sv_running->intValue;
    if (serving && IsDedicated() && msec > HITCH_MSEC) Com_Printf("Hitch warning: %i msec frame time\n", msec);
    return std::min(msec, serving && !IsDedicated() ? MAX_LISTEN_SERVER_MSEC : MAX_FRAME_MSEC);
}

void BecomeDedicated() {
    CL_Shutdown("", false);
    CL_ClearMemory();
    Sys_ShowConsole(CONSOLE_SHOWN, true);
    SV_AddDedicatedCommands();
    com.dedicatedMode = true;
}

void BecomeClient() {
    SV_Shutdown("dedicated set to 0");
    SV_RemoveDedicatedCommands();
    CL_Init();
    Sys_ShowConsole(com.viewlog->intValue, false);
    com.dedicatedMode = false;
    CL_StartHunkUsersIfRunning();
}

// Only a forced set changes the mode at once. What a user types, and what cvar_restart or game_restart set back, is
// latched and waits for the next start: a dedicated server has no display to become a client on.
void FollowDedicatedSetting() {
    if (!com.dedicated->modified) return;

    Cvar_Get("dedicated", "0", 0);
    com.dedicated->modified = false;
    if (IsDedicated() && !com.dedicatedMode) BecomeDedicated();
    if (!IsDedicated() && com.dedicatedMode) BecomeClient();
}

void PrintSpeeds(const frameTimes_t& at) {
    const int server = at.events - at.server - com.gameMsec;
    const int events = at.server - at.firstEvents + at.client - at.events;
    const int client = at.end - at.client - com.frontEndMsec - com.backEndMsec;
    Com_Printf("frame:%i all:%3i sv:%3i ev:%3i cl:%3i gm:%3i rf:%3i bk:%3i\n", pacing.frameNumber, at.end - at.server,
               server, events, client, com.gameMsec, com.frontEndMsec, com.backEndMsec);
}

void PrintTraceCounts() {
    const auto [traces, brushTraces, patchTraces, points] = CM_TakeCounts();
    Com_Printf("%4u traces  (%ub %up) %4u points\n", traces, brushTraces, patchTraces, points);
}

void RunFrame() {
    ApplyChangedSettings();

    // Only com_speeds reads these times; a frame in which it is turned on prints from the next.
    const bool timed = com.speeds->intValue != 0;
    const auto now = [timed] { return timed ? Sys_Milliseconds() : 0; };
    frameTimes_t at = {.firstEvents = now()};

    if (CL_NoDelay()) {
        pacing.frameBias = 0;
    } else {
        WaitForFrame(MinimumFrameMsec());
    }

    pacing.lastFrameTime = com.frameTime;
    com.frameTime = Com_EventLoop();
    const int realMsec = Math_WrapSubtract(com.frameTime, pacing.lastFrameTime);
    Cbuf_Execute();
    const int msec = ClampedMsec(ScaledMsec(realMsec));

    at.server = now();
    SV_Frame(msec);
    FollowDedicatedSetting();

    at.events = at.client = at.end = now();
    if (!IsDedicated()) {
        Com_EventLoop();
        Cbuf_Execute();
        at.client = now();
        CL_Frame(msec, realMsec);
        at.end = now();
    }
    NET_FlushPacketQueue();

    if (timed && com.speeds->intValue) PrintSpeeds(at);
    if (com.showtrace->intValue) PrintTraceCounts();
    ++pacing.frameNumber;
}

}  // namespace

void Com_StartFrameClock() {
    com.frameTime = pacing.lastFrameTime = Com_Milliseconds();
}

void Com_Frame() {
    Com_RunWithRecovery(RunFrame);
}
