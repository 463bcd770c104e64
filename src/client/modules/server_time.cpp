// The client's idea of the server's clock. It aims to stay just behind the newest snapshot, so that the module has two
// to draw between, and it drifts there without ever running backwards.
#include <algorithm>
#include <cstdlib>

#include "base/error.h"
#include "base/print.h"
#include "client/demo/demo.h"
#include "client/modules/modules.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/state.h"

namespace {

// With the newest snapshot at 1000, an estimate of 995 or later counts as having run out of
// snapshots.
constexpr int EXTRAPOLATION_MARGIN_MSEC = 5;
// A difference above this jumps to the measured delta, one above FAST_DIFFERENCE_MSEC goes half of
// the way, and a smaller one drifts. Exactly 500 still goes half of the way.
constexpr int RESET_DIFFERENCE_MSEC = 500;
constexpr int FAST_DIFFERENCE_MSEC = 100;

// Falling back is quicker than creeping up, so that most frames have a snapshot ahead of them.
constexpr int DRIFT_BACK_MSEC = -2;
constexpr int DRIFT_AHEAD_MSEC = 1;

void ShowDelta(const char* text) {
    if (Cvar_IsOn(cl_vars.showTimeDelta)) Com_Printf("%s", text);
}

void EnterGameAtFirstSnapshot() {
    // The flag is cleared even if the snapshot is not an active one, so the client then waits for
    // the next.
    if (!std::exchange(cl.newSnapshots, false) || (cl.snap.flags & SNAPFLAG_NOT_ACTIVE)) return;

    cls.state = CONN_ACTIVE;
    cls.savedGameDirectory.reset();
    cl.oldServerTime = cl.snap.serverTime;
    // The delta turns real time into server time: a snapshot at 50000 and a real time of 20000
    // give 30000.
    cl.serverTimeDelta = Math_WrapSubtract(cl.snap.serverTime, cls.realTime);
    connection.playback.timeDemoBaseTime = cl.snap.serverTime;

    // The action runs once, because the variable is emptied as soon as its text is queued.
    if (*cl_vars.activeAction->text != '\0') {
        Cbuf_AddText(Str_Format("%s\n", cl_vars.activeAction->text));
        Cvar_Set("activeAction", "");
    }
}

float MedianPing() {
    std::array<int, PACKET_BACKUP> pings;
    size_t count = 0;
    for (const clientSnap_t& snap : cl.snapshots) {
        if (snap.ping > 0 && snap.ping < UNKNOWN_PING) pings[count++] = snap.ping;
    }
    if (count == 0) return 0;

    std::ranges::sort(std::span{pings}.first(count));
    // An odd count takes the middle value twice, an even one the mean of the middle two: 40, 50,
    // 60 and 90 give 55.
    return static_cast<float>(pings[(count - 1) / 2] + pings[count / 2]) / 2;
}

// The two settings have opposite signs: the automatic one looks ahead, a positive cl_timeNudge behind.
int Nudge() {
    const float share = cl_vars.autoNudge->floatValue;
    // Half of a median ping of 60 looks about 30 ms ahead; with no automatic share, a cl_timeNudge
    // of 20 gives -20.
    return share == 0 ? -cl_vars.timeNudge->intValue : Math_FloatToInt(share * MedianPing() + 0.5f);
}

void AdvanceServerTime() {
    const int32_t estimate = Math_WrapAdd(cls.realTime, cl.serverTimeDelta);
    // The maximum keeps time from running backwards: after 1010, a new value of 1006 still shows
    // 1010.
    cl.serverTime = std::max(Math_WrapAdd(estimate, Nudge()), cl.oldServerTime);
    cl.oldServerTime = cl.serverTime;
    // The test uses the estimate without the nudge, so the player's setting does not steer the
    // drift.
    if (estimate >= int64_t{cl.snap.serverTime} - EXTRAPOLATION_MARGIN_MSEC) cl.extrapolated = true;
}

void AdjustDelta() {
    const int32_t measured = Math_WrapSubtract(cl.snap.serverTime, cls.realTime);
    // Two 32-bit values can lie further apart than 32 bits hold, hence the wider type.
    const int64_t difference = std::llabs(int64_t{measured} - cl.serverTimeDelta);
    const float timescale = com.timescale->floatValue;

    if (difference > RESET_DIFFERENCE_MSEC) {
        cl.serverTimeDelta = measured;
        // Replacing the old time as well lets the clock jump back here, which AdvanceServerTime
        // would prevent.
        cl.oldServerTime = cl.serverTime = cl.snap.serverTime;
        ShowDelta("<RESET> ");
    } else if (difference > FAST_DIFFERENCE_MSEC) {
        // A delta of 1000 and a measured 1200 give 1100.
        cl.serverTimeDelta = static_cast<int32_t>((int64_t{cl.serverTimeDelta} + measured) >> 1);
        ShowDelta("<FAST> ");
    } else if (timescale == 0 || timescale == 1) {
        // Only this branch clears the flag, so one that is set before a reset or a fast step
        // counts at the next drift.
        const int drift = std::exchange(cl.extrapolated, false) ? DRIFT_BACK_MSEC : DRIFT_AHEAD_MSEC;
        cl.serverTimeDelta = Math_WrapAdd(cl.serverTimeDelta, drift);
    }
    if (Cvar_IsOn(cl_vars.showTimeDelta)) Com_Printf("%i ", cl.serverTimeDelta);
}

}  // namespace

void CL_SetCGameTime() {
    if (cls.state == CONN_PRIMED) {
        // The module's first frame goes by before the demo moves on.
        if (connection.playback.active) {
            if (!std::exchange(connection.playback.firstFrameSkipped, true)) return;
            CL_ReadDemoMessage();
        }
        EnterGameAtFirstSnapshot();
    }
    if (cls.state != CONN_ACTIVE) return;

    if (!cl.snap.valid) Com_Error(ERROR_DROP, "CL_SetCGameTime: !cl.snap.valid");
    if (Cvar_IsOn(com.sv_paused) && CL_IsPaused() && Cvar_IsOn(com.sv_running)) return;
    if (cl.snap.serverTime < cl.oldFrameServerTime) Com_Error(ERROR_DROP, "cl.snap.serverTime < cl.oldFrameServerTime");
    cl.oldFrameServerTime = cl.snap.serverTime;

    const bool frozenDemo = connection.playback.active && com.timescale->floatValue == 0;
    if (frozenDemo) {
        // The displayed time stays put, and the delta gives up what the frame adds to real time.
        cl.serverTimeDelta = Math_WrapSubtract(cl.serverTimeDelta, cls.frameTime);
    } else {
        AdvanceServerTime();
    }
    // Adjusting after the advance lets this frame's extrapolation count, and the new delta takes
    // effect in the next frame. Playback clears the flag but keeps its delta.
    if (std::exchange(cl.newSnapshots, false) && !connection.playback.active) AdjustDelta();
    if (connection.playback.active) CL_AdvanceDemo();
}
