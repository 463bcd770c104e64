/*
 * Starts and stops the renderer and the sound system, and restarts them together with the modules.
 * The started flags in `cls` record what runs: CL_StartHunkUsers starts whatever has its flag
 * unset, and the shutdown functions here clear the flags again. CL_InitRenderer fills the table
 * `re`, through which the rest of the client reaches the renderer.
 */
#include "client/screen/video.h"

#include <cstdlib>

#include "base/error.h"
#include "base/print.h"
#include "client/client.h"
#include "client/connection/connection.h"
#include "client/console/console.h"
#include "client/demo/demo.h"
#include "client/modules/modules.h"
#include "client/screen/draw.h"
#include "client/state.h"
#include "filesystem/pure.h"
#include "filesystem/search_path.h"
#include "platform/system.h"
#include "sound/sound.h"

refExports_t re;

namespace {

// A module that asks for a restart as it starts would otherwise never stop restarting.
constexpr int RESTART_GUARD_MSEC = 500;

void FitVirtualScreen(display_t& display) {
    const auto width = static_cast<float>(display.config.render_width);
    const auto height = static_cast<float>(display.config.render_height);
    // A wide window of 1920 x 1080 gets scale 2.25 and biasX 240; one of 1280 x 1024 gets scale 2
    // and biasY 32.
    display.scale = SCR_IsWide() ? height / VIRTUAL_HEIGHT : width / VIRTUAL_WIDTH;
    display.biasX = (width - VIRTUAL_WIDTH * display.scale) / 2;
    display.biasY = (height - VIRTUAL_HEIGHT * display.scale) / 2;
}

void StartRenderer() {
    display_t& display = cls.display;
    re.RE_BeginLevelLoad(display.config);
    display.characterShader = re.RE_RegisterShader("gfx/2d/bigchars");
    display.whiteShader = re.RE_RegisterShader("white");
    display.consoleShader = re.RE_RegisterShader("console");
    Con_SetFieldWidth();
    FitVirtualScreen(display);
}

}  // namespace

void CL_InitRenderer() {
    CL_CreateVideoVariables();

    Com_Printf("----- Initializing Renderer ----\n");
    const refExports_t* exports = R_InitRefApi(REF_API_VERSION, CL_RendererImports());
    Com_Printf("-------------------------------\n");
    if (!exports) Com_Error(ERROR_FATAL, "Couldn't initialize refresh");

    re = *exports;
    Cvar_Set("cl_paused", "0");
}

void CL_StartHunkUsers() {
    if (!re.RE_BeginLevelLoad) CL_InitRenderer();
    // Each flag is set before its start function runs, so a nested call does not start the same
    // thing twice. The renderer comes first, as the user interface may call through `re`.
    if (!std::exchange(cls.rendererStarted, true)) StartRenderer();
    if (!std::exchange(cls.soundStarted, true)) S_Init();
    if (!std::exchange(cls.soundRegistered, true)) S_Front_BeginRegistration();
    if (!std::exchange(cls.uiStarted, true)) CL_InitUI();
}

void CL_ShutdownRenderer(refShutdownCode_t code) {
    if (re.RE_Shutdown) re.RE_Shutdown(code);
    // With SHUTDOWN_KEEP_ALL the table stays, so the next CL_StartHunkUsers skips CL_InitRenderer
    // and only runs StartRenderer.
    if (code != SHUTDOWN_KEEP_ALL) re = {};
    cls.rendererStarted = false;
}

void CL_ShutdownSound() {
    S_Shutdown();
    cls.soundStarted = cls.soundRegistered = false;
}

void CL_RestartVideo(bool keepWindow) {
    CL_StopRecording();
    S_Front_StopAllSounds();
    // The modules stop before the renderer, since a running module may call through the table that
    // CL_ShutdownRenderer empties.
    CL_ShutdownCGame();
    CL_ShutdownUI();
    CL_ShutdownSound();
    CL_ShutdownRenderer(keepWindow ? SHUTDOWN_KEEP_WINDOW : SHUTDOWN_DESTROY_WINDOW);

    // The server forgets which archives the modules came from, until it hears of them again.
    CL_AddReliableCommand("vdr");
    FS_ClearPakReferences(PAKREF_UI | PAKREF_CGAME);
    if (!connection.playback.active) FS_RestartIfNeeded(connection.checksumFeed);

    // A change of game directory has started the user interface again.
    CL_FlushMemory();

    // The request is used up here, so it counts for one restart only.
    const bool reload = std::exchange(cls.reloadModule, false);
    if (reload || (CL_HasServer() && cls.state != CONN_CONNECTED)) {
        CL_InitCGame();
        CL_SendPureChecksums();
    }
}

void CL_RestartVideo_f() {
    const std::optional<int> start = cls.lastModuleStart;
    // After a start at 10000, a restart at 10499 is ignored and one at 10500 runs.
    if (start && std::llabs(Math_WrapSubtract(Sys_Milliseconds(), *start)) < RESTART_GUARD_MSEC) return;

    CL_RestartVideo(Str_EqualNoCase(Cmd_Argv(1), "keep_window"));
}

void CL_RestartSound_f() {
    CL_RestartVideo(true);
}

void CL_RebuildColorTables() {
    // The flag is tested because the table can be empty, or still filled after the renderer has
    // shut down.
    if (cls.rendererStarted) re.R_BuildColorTables();
}
