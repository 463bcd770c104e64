// Leaving a server.
#include "base/error.h"
#include "base/print.h"
#include "client/capture/capture.h"
#include "client/cinematics/cinematics.h"
#include "client/client.h"
#include "client/connection/connection.h"
#include "client/demo/demo.h"
#include "client/downloads/downloads.h"
#include "client/modules/modules.h"
#include "client/screen/screen.h"
#include "client/state.h"
#include "common/state.h"
#include "filesystem/pure.h"
#include "filesystem/search_path.h"
#include "sound/sound.h"

namespace {

// Ends what runs for the current game while the connection record is still whole. ForgetServer may
// clear that record only afterwards.
void StopGame(bool showMainMenu) {
    CL_StopRecording();
    connection.playback.file.Close();
    CL_ForgetDownload();
    // Else the map would go on arriving for a game that has been left, and restart the file system under the next.
    if (CL_MapDownloadRuns()) CL_CancelMapDownload();
    CL_ShutdownCGame();
    SCR_StopCinematic();
    S_Front_StopAllSounds();
    Key_ClearStates();
    if (showMainMenu) CL_CallUI(UI_SET_ACTIVE_MENU, MENU_NONE);

    // The pak lists and reference marks belong to the server being left and must not carry over to
    // the next one.
    FS_SetPureServerPaks("");
    FS_SetServerReferencedPaks("", "");
    FS_ClearPakReferences(PAKREF_ALL);
}

void ForgetServer() {
    CL_ClearRecord(cl);
    CL_ClearRecord(connection);
    cls.state = CONN_DISCONNECTED;

    Cvar_Set("sv_cheats", "1");
    // Without a server the id no longer depends on an address.
    CL_UpdateIdentity(nullptr);
    Cmd_RemoveForwardedCommands();
}

// Tells whether the file system was restarted. The exchange comes first in the test, so
// noGameRestart is used up by one disconnect even when no directory was saved.
bool RestoreGameDirectory() {
    if (std::exchange(cls.noGameRestart, false) || !cls.savedGameDirectory) return false;

    Cvar_Set("fs_game", std::exchange(cls.savedGameDirectory, std::nullopt)->c_str());
    return FS_RestartIfNeeded(connection.checksumFeed);
}

bool CL_Disconnect(bool showMainMenu) {
    // While this is set, CL_DisconnectIfRunning refuses to start a second disconnect from inside
    // the first.
    const ScopedFlag disconnecting{cls.disconnecting};

    // The capture gets the last picture first.
    if (CL_VideoRecording()) {
        SCR_DrawExtraFrame();
        CL_CloseAVI();
    }
    StopGame(showMainMenu);
    // During a game switch only the game is stopped. The connection and its state stay, and the
    // server gets no farewell.
    if (CL_GameSwitch()) return false;

    // Must precede ForgetServer, which clears the connection the farewell is sent over. A demo has
    // no server to tell.
    if (CL_HasServer() && !connection.playback.active) CL_SendDisconnect();
    ForgetServer();
    return RestoreGameDirectory();
}

}  // namespace

bool CL_DisconnectIfRunning(bool showMainMenu) {
    return Cvar_IsOn(com.cl_running) && !cls.disconnecting && CL_Disconnect(showMainMenu);
}

void CL_DisconnectToMenu() {
    // False means that no file system restart took place, either because none was needed or
    // because nothing was disconnected. Memory is then flushed here before the menu opens.
    if (!CL_DisconnectIfRunning(false)) CL_FlushMemory();
    CL_CallUI(UI_SET_ACTIVE_MENU, MENU_MAIN);
}

void CL_Disconnect_f() {
    SCR_StopCinematic();
    Cvar_Set("ui_singlePlayerActive", "0");
    if (cls.state == CONN_DISCONNECTED || cls.state == CONN_CINEMATIC) return;

    // A module cannot be unloaded under its own call, so the error unwinds that first.
    if (CL_InsideModule()) Com_Error(ERROR_DISCONNECT, "Disconnected from server");

    connection.serverMessage.clear();
    if (Cvar_IsOn(com.sv_running)) {
        cl_hooks.shutdownServer("Disconnected from server");
    } else {
        Com_Printf("Disconnected from %s\n", cls.serverName.c_str());
    }
    // Leaving by command is no error, so an older message is removed before the menu comes up.
    Cvar_Set("com_errorMessage", "");
    CL_DisconnectToMenu();
}
