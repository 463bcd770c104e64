/*
 * Starts the engine, then runs it frame by frame with input ahead of the engine's own work.
 */
#include "platform/shared/entry/run.h"

#include "base/print.h"
#include "common/state.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/host.h"
#include "platform/system.h"
#include "platform/window.h"

void Sys_StartEngine() {
    // Set before Com_Init, so that the hook is there during the start. Clearing keeps Com_Quit_f
    // from reading another command's arguments.
    sys_hooks.quit = [] {
        Cmd_ClearArgs();
        Com_Quit_f();
    };

    Sys_Milliseconds();  // the clock counts from its first reading
    Com_Init();
    Com_Printf("Working directory: %s\n", Sys_DisplayPath(Sys_ExecutableDirectory()).c_str());
    if (!Cvar_IsOn(com.dedicated) && !Cvar_IsOn(com.viewlog)) Sys_ShowConsole(CONSOLE_HIDDEN, false);
}

void Sys_RunFrame() {
    IN_Frame();
    Com_Frame();
}
