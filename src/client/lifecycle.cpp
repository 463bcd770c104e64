// The client's start and end, and its share of a map change.
#include "base/print.h"
#include "client/browser/server_lists.h"
#include "client/capture/capture.h"
#include "client/cinematics/cinematics.h"
#include "client/client.h"
#include "client/commands.h"
#include "client/connection/connection.h"
#include "client/console/console.h"
#include "client/downloads/downloads.h"
#include "client/input/keys.h"
#include "client/input/user_commands.h"
#include "client/modules/modules.h"
#include "client/screen/screen.h"
#include "client/screen/video.h"
#include "client/state.h"
#include "client/variables.h"
#include "collision/collision.h"
#include "common/state.h"
#include "network/delta.h"
#include "sound/sound.h"

// CL_Init and CL_ParseGamestate both empty `cl`, so what must outlast a level belongs in `cls` or
// `connection`. CL_Shutdown empties `cls`.
clientHooks_t cl_hooks;
clientSystemRecord_t cls;
connectionRecord_t connection;
clientGameRecord_t cl;

namespace {

// The connection to the server in this process outlasts the map change. The client falls back to
// CONN_CONNECTED with an empty game state, to wait there for the new level's.
void StayOnLocalServer() {
    cls.state = CONN_CONNECTED;
    connection.serverMessage.clear();
    cl.gameState = {};
    CL_MakePacketDue();
    SCR_DrawExtraFrame();
}

void JoinLocalServer() {
    Cvar_Set("nextmap", "");
    // The former connection must go first, since the name, state and address set below already
    // describe the new one.
    CL_DisconnectIfRunning(true);

    cls.serverName = LOCAL_SERVER_NAME;
    cls.state = CONN_CHALLENGING;
    Key_SetCatcher(0);
    SCR_DrawExtraFrame();

    NET_StringToAdr(LOCAL_SERVER_NAME, connection.serverAddress, NA_BAD);
    CL_MakeHandshakeDue();
    CL_ResendHandshake();
}

}  // namespace

void CL_Init() {
    Com_Printf("----- Client Initialization -----\n");

    Con_Init();
    CL_ClearRecord(cl);
    cls.savedGameDirectory.reset();
    cls.state = CONN_DISCONNECTED;
    cls.realTime = 0;

    CL_InitInput();
    CL_CreateVariables();
    MSG_SetTraceVariable(cl_vars.shownet);
    CL_AddCommands();

    CL_InitRenderer();
    SCR_Init();
    // Set once renderer and screen stand: until then CL_StartHunkUsersIfRunning and CL_Shutdown do
    // nothing.
    Cvar_Set("cl_running", "1");

    Cvar_Get("cl_guid", "", CVAR_ROM | CVAR_USERINFO | CVAR_PROTECTED);
    CL_UpdateIdentity(nullptr);

    Com_Printf("----- Client Initialization Complete -----\n");
}

void CL_Shutdown(const char* reason, bool quit) {
    if (!Cvar_IsOn(com.cl_running)) return;

    Com_Printf("----- Client Shutdown (%s) -----\n", reason);
    // cl_running is still on during the steps below, so a nested call gets past the first test and
    // is stopped here. Clearing `cls` near the end lowers the flag again.
    if (cls.shuttingDown) {
        Com_Printf("WARNING: Recursive CL_Shutdown()\n");
        return;
    }
    cls.shuttingDown = true;
    cls.noGameRestart = quit;

    CL_DisconnectIfRunning(false);
    CL_ShutdownCGame();
    CL_ShutdownUI();
    CL_ShutdownSound();
    CL_ShutdownRenderer(quit ? SHUTDOWN_UNLOAD_LIBRARY : SHUTDOWN_DESTROY_WINDOW);

    Con_Shutdown();
    CL_RemoveCommands();
    CL_EndMapDownload();
    CL_ShutdownInput();
    MSG_SetTraceVariable(nullptr);
    Cvar_Set("cl_running", "0");

    CL_ClearRecord(cls);
    CL_ClearRecord(cl_browser);
    cl_vars = {};
    Key_SetCatcher(0);
    Com_Printf("-----------------------\n");
}

void CL_MapLoading() {
    if (Cvar_IsOn(com.dedicated)) {
        cls.state = CONN_DISCONNECTED;
        Key_SetCatcher(CATCH_CONSOLE);
        return;
    }
    if (!Cvar_IsOn(com.cl_running)) return;

    Con_Close();
    Key_SetCatcher(0);
    if (CL_HasServer() && Str_EqualNoCase(cls.serverName, LOCAL_SERVER_NAME)) {
        StayOnLocalServer();
    } else {
        JoinLocalServer();
    }
}

void CL_StopHunkUsers() {
    CL_ShutdownCGame();
    CL_ShutdownUI();
    CIN_CloseAllVideos();
}

void CL_ShutdownAll() {
    CL_CloseAVI();
    S_Front_DisableSounds();
    CL_ShutdownCGame();
    CL_ShutdownUI();

    // Another game directory brings its own settings for window and sound device.
    if (CL_GameSwitch()) CL_ShutdownSound();
    CL_ShutdownRenderer(CL_GameSwitch() ? SHUTDOWN_DESTROY_WINDOW : SHUTDOWN_KEEP_ALL);
    cls.soundRegistered = false;
}

// A server in this process still needs what lies below the hunk's mark, so just the part above it
// is freed. Without one the whole hunk goes, and the collision map must be forgotten with it.
void CL_ClearMemory() {
    if (Cvar_IsOn(com.sv_running)) {
        Hunk_ClearToMark();
        return;
    }
    Hunk_Clear();
    CM_ClearMap();
}

// Modules and renderer must let go of the hunk before it is cleared, and start again on the empty
// one.
void CL_FlushMemory() {
    CL_ShutdownAll();
    CL_ClearMemory();
    CL_StartHunkUsersIfRunning();
}

void CL_StartHunkUsersIfRunning() {
    if (Cvar_IsOn(com.cl_running)) CL_StartHunkUsers();
}

// FollowServersFileSystem raises `cls.gameSwitch` around its restart. During an error the answer
// is false, so CL_ShutdownAll then keeps window and sound device.
bool CL_GameSwitch() {
    return cls.gameSwitch && !com.errorEntered;
}
