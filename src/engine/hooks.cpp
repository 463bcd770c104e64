/*
 * Joins the subsystems by storing functions of one in the hook tables of another, so that the
 * lower layers can call upwards without including the higher ones. The tables are filled group by
 * group in one pass, and the entries run later, whenever their layer needs them.
 */
#include "engine/hooks.h"

#include "base/print.h"
#include "client/capture/capture.h"
#include "client/client.h"
#include "collision/collision.h"
#include "common/hooks.h"
#include "common/state.h"
#include "engine/configuration.h"
#include "engine/frame.h"
#include "engine/records.h"
#include "network/hooks.h"
#include "network/sockets.h"
#include "platform/hooks.h"
#include "platform/host.h"
#include "server/bots.h"
#include "server/server.h"
#include "sound/sound.h"
#include "vm/vm.h"

namespace {

// The first module that accepts the command ends the search: client game, server game, then UI.
// What none of them takes is forwarded to the server, whether or not cl_running is on.
void OfferCommand(const char* line) {
    if (Cvar_IsOn(com.cl_running) && CL_CGameCommand()) return;
    if (Cvar_IsOn(com.sv_running) && SV_GameCommand()) return;
    if (Cvar_IsOn(com.cl_running) && CL_UICommand()) return;
    CL_ForwardCommandToServer(line);
}

void ConnectCore() {
    // The second entry reads the variable at each call, so a change of developer works at once.
    Com_SetPrintHooks({Com_RouteText, [] { return Cvar_IsOn(com.developer); }});

    com_hooks.unknownCommand = OfferCommand;
    com_hooks.stopHunkUsers = [] {
        CL_StopHunkUsers();
        SV_ShutdownGameModule();
    };
    com_hooks.forgetHunkUsers = VM_FreeAll;
    com_hooks.pumpMessages = Sys_PumpMessages;
    com_hooks.consoleInput = Sys_ConsoleInput;
    com_hooks.saveConfigIfModified = Com_SaveConfigIfModified;
    com_hooks.gameRestart = Com_GameRestart;
    com_hooks.eventLoop = Com_EventLoop;
}

void ConnectHost() {
    sys_hooks.waitForPacket = NET_Sleep;
    sys_hooks.releaseKeys = Key_ClearStates;
    sys_hooks.keyCatcher = Key_GetCatcher;
    sys_hooks.modeInfo = CL_GetModeInfo;
    sys_hooks.rebuildColorTables = CL_RebuildColorTables;
}

void ConnectNetwork() {
    // Loopback packets go through the same function, so com_speeds times both kinds.
    net_hooks.serverPacket = Com_RunServerPacket;
    net_hooks.clientPacket = CL_PacketEvent;
}

void ConnectServer() {
    CM_SetHooks({SV_BotDrawDebugPolygons});
    sv_hooks.setConsoleStatus = Sys_SetConsoleStatus;
    sv_hooks.waitForWork = [] {
        // Queued commands cancel the sleep, or they would wait until something else woke the
        // server.
        if (Cbuf_IsEmpty()) Sys_Sleep(-1);
    };
    sv_hooks.disconnectClient = [] { CL_DisconnectIfRunning(false); };
    sv_hooks.prepareClientForMap = [] {
        CL_MapLoading();
        CL_ShutdownAll();
    };
}

void ConnectClient() {
    cl_hooks.shutdownServer = SV_Shutdown;
    cl_hooks.runServerFrame = SV_Frame;
    snd_hooks.videoRecording = CL_VideoRecording;
    snd_hooks.writeAudioFrame = CL_WriteAVIAudioFrame;
    sys_hooks.mayMinimize = CL_CaptureAllowsMinimizing;
}

}  // namespace

void Com_ConnectSubsystems() {
    ConnectCore();
    ConnectHost();
    ConnectNetwork();
    ConnectServer();
    ConnectClient();
}
