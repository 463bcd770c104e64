// One frame of the server: game frames of a fixed length, the clients' timers, then snapshots.
#include <algorithm>

#include "base/print.h"
#include "common/state.h"
#include "network/hooks.h"
#include "server/bots.h"
#include "server/clients.h"
#include "server/configstrings.h"
#include "server/game.h"
#include "server/masters.h"
#include "server/server.h"
#include "server/snapshot.h"
#include "server/variables.h"

namespace {

// Level times at which the map is loaded anew: before the modules' sums overflow, and earlier when nobody would mind.
constexpr int WRAPPING_TIME = 0x78000000;
// About 12.4 days in milliseconds. It applies when levelTimeReset is on, and the 12 hours below
// when it is off.
constexpr int LATE_TIME = 0x40000000;
constexpr int IDLE_RESTART_TIME = 12 * 60 * 60 * 1000;

constexpr int FIRST_MESSAGE_TIMEOUT_MSEC = 4000;

// A stalled server must not take its own silence for the clients'.
constexpr int TIMEOUT_GRACE_FRAMES = 5;

// The local player may pause a game that nobody else is in.
bool IsPaused() {
    if (!Cvar_IsOn(com.cl_paused)) return false;

    const bool paused = SV_CountHumans() <= 1;
    // When a second human joins, sv_paused goes to 0 and frames run again, although cl_paused is
    // still on.
    if (paused != Cvar_IsOn(com.sv_paused)) Cvar_Set("sv_paused", paused ? "1" : "0");
    return paused;
}

int ScaledFrameMsec() {
    const int msec = Math_FloatToInt(static_cast<float>(SV_FrameMsec()) * com.timescale->floatValue);
    if (msec >= 1) return msec;

    // A length of 0 would keep the loop in RunGameFrames from ever ending. With sv_vars.fps at 20,
    // a frame of 50 ms at timescale 0.005 gives 0.25, so the timescale is raised to 0.02, at which
    // 50 ms make exactly 1.
    Cvar_Set("timescale", Str_FormatTemp("%f", sv_vars.fps->floatValue / 1000));
    Com_DevPrintf("timescale adjusted to %f\n", com.timescale->floatValue);
    return 1;
}

void SV_RestartCurrentMap(const char* reason) {
    // Zeroed now, because the map command is only queued and RestartIfDue would otherwise ask
    // again before it runs.
    sv.restartTime = sv.time = 0;
    // Built before the shutdown, so that nothing it does to the variables changes the map's name.
    const std::string command = Str_Format("map %s\n", sv_vars.mapname->text);
    if (SV_CountClients() > 0) SV_Shutdown(reason);
    Cbuf_AddText(command);
}

// Whether a restart has been queued.
bool RestartIfDue() {
    const bool old = sv.time > (Cvar_IsOn(sv_vars.levelTimeReset) ? LATE_TIME : IDLE_RESTART_TIME);
    // A zombie still counts as attended, so an idle restart waits until its slot is free.
    const auto isUnattended = [](const client_t& client) { return client.state == CS_FREE || SV_IsBot(client); };

    if (sv.time > WRAPPING_TIME) {
        SV_RestartCurrentMap("Restarting server due to time wrapping");
    } else if (old && std::ranges::all_of(svs.clients, isUnattended)) {
        SV_RestartCurrentMap("Restarting server");
    } else if (sv.restartTime != 0 && sv.time >= sv.restartTime) {
        sv.restartTime = 0;
        Cbuf_AddText("map_restart 0\n");
    } else {
        return false;
    }
    return true;
}

int AveragePing(const client_t& client) {
    int64_t total = 0;
    int count = 0;
    for (const clientSnapshot_t& frame : client.frames) {
        // Not acknowledged, so there is no time to measure. If this holds for all frames, the ping
        // is unknown.
        if (frame.messageAcked == 0) continue;
        total += Math_WrapSubtract(frame.messageAcked, frame.messageSent);
        ++count;
    }
    return count == 0 ? UNKNOWN_PING : static_cast<int>(std::min<int64_t>(total / count, UNKNOWN_PING));
}

void UpdatePings() {
    for (client_t& client : svs.clients) {
        if (client.state != CS_ACTIVE || !client.gentity)
            client.ping = UNKNOWN_PING;
        else if (SV_IsBot(client))
            client.ping = 0;
        else
            SV_GameClientNum(SV_ClientNum(client)).ping = client.ping = AveragePing(client);
    }
}

void RunGameFrames(int frameMsec) {
    const int startTime = Cvar_IsOn(com.speeds) ? NET_Milliseconds() : 0;
    UpdatePings();
    if (Cvar_IsOn(com.dedicated)) SV_BotFrame(sv.time);

    // With 120 ms due and frames of 50, two run and 20 ms remain for the next call. svs.time may
    // wrap, but sv.time is added to plainly and relies on RestartIfDue to stop it in time.
    while (sv.timeResidual >= frameMsec) {
        sv.timeResidual -= frameMsec;
        svs.time = Math_WrapAdd(svs.time, frameMsec);
        sv.time += frameMsec;
        SV_CallGame(GAME_RUN_FRAME, sv.time);
    }
    if (Cvar_IsOn(com.speeds)) com.gameMsec = Math_WrapSubtract(NET_Milliseconds(), startTime);
}

// Nobody is there to hear of the drop, so the slot does not linger.
void DropAndFree(client_t& client, const char* reason) {
    SV_DropPlayer(client, reason);
    client.state = CS_FREE;
}

void CheckTimeout(client_t& client) {
    // A last packet that seems to lie in the future would give a negative silence, so the count
    // starts afresh from now.
    if (SV_Since(client.lastPacketTime) < 0) client.lastPacketTime = svs.time;
    const int silence = SV_Since(client.lastPacketTime);
    const auto exceeds = [&](const cvar_t* seconds) { return silence > int64_t{1000} * seconds->intValue; };

    if (client.state == CS_ZOMBIE && exceeds(sv_vars.zombietime)) {
        Com_DevPrintf("Going from CS_ZOMBIE to CS_FREE for client %d\n", SV_ClientNum(client));
        client.state = CS_FREE;
    } else if (client.awaitingFirstMessage && silence > FIRST_MESSAGE_TIMEOUT_MSEC) {
        SV_PenalizeAddress(client.netchan.remoteAddress);
        DropAndFree(client, nullptr);
        client.freedUnheard = true;
    } else if (client.state < CS_CONNECTED || !exceeds(sv_vars.timeout)) {
        // One frame without excess clears the count, so it takes six in a row to drop a client.
        // After a stall, its packets have that long to be read.
        client.timeoutCount = 0;
    } else if (++client.timeoutCount > TIMEOUT_GRACE_FRAMES) {
        DropAndFree(client, "timed out");
    }
}

}  // namespace

void SV_Frame(int msec) {
    if (Cvar_CheckGroup(CVAR_GROUP_SERVER)) SV_ClampRates();
    if (Cvar_IsOn(sv_vars.killserver)) {
        SV_Shutdown("Server was killed");
        Cvar_Set("sv_killserver", "0");
        return;
    }
    if (!Cvar_IsOn(com.sv_running)) {
        if (Cvar_IsOn(com.dedicated)) sv_hooks.waitForWork();
        return;
    }
    // Returning before the residual grows means that paused time is not made up later, and no
    // client times out.
    if (IsPaused()) return;

    const int frameMsec = ScaledFrameMsec();
    sv.timeResidual += msec;
    // Here the bots get the time still to be played as well; on a dedicated server RunGameFrames
    // calls them instead.
    if (!Cvar_IsOn(com.dedicated)) SV_BotFrame(sv.time + sv.timeResidual);
    if (RestartIfDue()) return;

    SV_PublishInfoStrings(false);
    RunGameFrames(frameMsec);
    // After the game frames, since those advance the svs.time by which silence is measured.
    for (client_t& client : svs.clients)
        if (client.state != CS_FREE) CheckTimeout(client);

    SV_SendSnapshots();
    SV_SendHeartbeats();
}

int SV_MsecUntilFrame() {
    // Without the fps variable the answer is 1; an overdue frame gives 0.
    return sv_vars.fps ? std::max(SV_FrameMsec() - sv.timeResidual, 0) : 1;
}
