/*
 * Brings the engine up in a fixed order, under the recovery point. Memory and console variables
 * come first, then the files and scripts, whose settings size the hunk and decide between client
 * and dedicated server, and then the subsystems. Until fullyInitialized is set near the end, an
 * error ends the program.
 */
#include "base/bytes.h"
#include "base/print.h"
#include "base/text.h"
#include "client/client.h"
#include "common/command_line.h"
#include "common/events.h"
#include "common/keys.h"
#include "common/state.h"
#include "common/zone.h"
#include "engine/configuration.h"
#include "engine/frame.h"
#include "engine/hooks.h"
#include "engine/records.h"
#include "engine/recovery.h"
#include "filesystem/files.h"
#include "filesystem/search_path.h"
#include "network/channel.h"
#include "network/delta.h"
#include "network/sockets.h"
#include "platform/host.h"
#include "platform/system.h"
#include "server/server.h"
#include "vm/vm.h"

namespace {

// Any argument gives an error that the engine recovers from; without one it is fatal.
void Com_Error_f() {
    if (Cmd_Argc() > 1) Com_Error(ERROR_DROP, "Testing drop error");
    Com_Error(ERROR_FATAL, "Testing fatal error");
}

void Com_Crash_f() {
    // The pointer itself is volatile too, so the compiler can neither assume that it is null nor
    // leave out the store.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 0;  // NOLINT: the crash is the purpose
}

void Com_Freeze_f() {
    if (Cmd_Argc() != 2) {
        Com_Printf("freeze <seconds>\n");
        return;
    }

    // An argument of 2.5 holds the program for 2500 ms in a busy loop, in which no events or
    // packets are handled.
    const double end = Com_Milliseconds() + Str_ToFloatFinite(Cmd_Argv(1)) * 1000.0;
    while (Com_Milliseconds() <= end) continue;
}

constexpr commandDefinition_t DEVELOPER_COMMANDS[] = {
    {"error", Com_Error_f}, {"crash", Com_Crash_f}, {"freeze", Com_Freeze_f}};

void StartCore() {
    Com_ClearPushedEvents();
    Z_InitSmallZone();
    Cvar_Init();
    // Set ahead of the start-up sets, so that the command line can still name another game.
    Cvar_Set("fs_game", DEFAULT_GAME);
    Cbuf_Reset();
    Com_ApplyStartupSets(nullptr);

    // The size comes from a variable, so the variables and the command line's settings must be
    // there before the zone. The least is 1.
    Z_InitMainZone(Cvar_GetInteger("com_zoneMegs", "12", CVAR_ARCHIVE | CVAR_LATCHED, "1", nullptr)->intValue);
    Cmd_Init();
    Com_CreateEarlyCvars();
    Key_InitCommands();
}

void ReadConfiguration() {
    Com_ExecuteConfigFiles();
    // The scripts may have overwritten what the command line set, and the command line has the
    // last word.
    Com_ReapplyStartupSets();
    com.dedicated = Cvar_GetInteger("dedicated", "0", CVAR_LATCHED, "0", "2");
    // This is the mode the engine really runs in. FollowDedicatedSetting later compares the
    // variable with it to see whether a switch is due.
    com.dedicatedMode = com.dedicated->intValue != 0;
}

void StartHunk() {
    if (FS_LoadStackDepth() != 0) Com_Error(ERROR_FATAL, "Hunk initialization failed. File system load stack not zero");

    // Asked for after the scripts have run, so a saved size already counts at this start.
    cvar_t* megs = Cvar_GetInteger("com_hunkMegs", "512", CVAR_ARCHIVE | CVAR_LATCHED, "128", nullptr);
    Cvar_SetDescription(megs, "The size of the hunk memory segment");
    Hunk_Init(megs->intValue);
}

void CreateSettingsAndCommands() {
    // What the scripts have set is no change to save.
    Cvar_ClearModifiedFlags(CVAR_ARCHIVE);
    Com_CreateFrameCvars();
    if (com.dedicatedMode && com.viewlog->intValue == CONSOLE_HIDDEN) Cvar_SetInteger("viewlog", CONSOLE_SHOWN);

    // Decided once: turning developer on later does not add these commands.
    if (com.developer->intValue) Cmd_AddCommands(DEVELOPER_COMMANDS);
    Cmd_AddCommand("quit", Com_Quit_f);
    Cmd_SetReach("quit", CMD_STOPS_MODULES);
    Cmd_AddCommand("changeVectors", MSG_ChangeVectors_f);
    Com_AddConfigCommands();
}

void PrepareMachine() {
    Sys_Init();

    const cvar_t* cpu = Cvar_Get("sys_cpustring", "detect", CVAR_ROM | CVAR_KEEP_ON_RESTART | CVAR_PROTECTED);
    // Detection runs only while the variable holds this word; any other text is printed as it
    // stands.
    if (Str_EqualNoCase(cpu->text, "detect")) {
        Com_Printf("...detecting CPU, found ");
        Cvar_Set(cpu->name, Com_DescribeCpu().c_str());
    }
    Com_Printf("%s\n", cpu->text);

    if (com.affinityMask->intValue) Sys_SetAffinityMask(com.affinityMask->intValue);
}

void StartSubsystems() {
    // Two random bytes fill this, so the value may be anything from 0 to 65535.
    uint16_t port = 0;
    Com_RandomBytes(Bytes_OfWritableRecord(port));
    Netchan_Init(port);
    VM_Init();
    SV_Init();

    // The first frame would otherwise take the value from start-up for a forced change of mode.
    com.dedicated->modified = false;
    if (!com.dedicatedMode) CL_Init();
}

void QueueIntro() {
    if (!Cvar_GetIntegerValue("com_skipKeshLogo")) Cbuf_AddText("cinematic keshlogo.RoQ\n");
    if (!Cvar_GetIntegerValue("com_introplayed")) {
        Cvar_Set("com_introplayed", "1");
        Cvar_Set("nextmap", "cinematic intro.RoQ");
    }
}

void StartUp() {
    Com_Printf("%s\n", Com_Version());
    StartCore();
    FS_Init();
    Com_OpenJournal();
    ReadConfiguration();
    StartHunk();
    CreateSettingsAndCommands();
    PrepareMachine();
    StartSubsystems();

    // The call stands first in the test because it must also queue the commands of a dedicated
    // server.
    if (!Com_QueueStartupCommands() && !com.dedicatedMode) QueueIntro();
    CL_StartHunkUsersIfRunning();
    // Started this late, the clock does not charge the loading time to the first frame.
    Com_StartFrameClock();
    Sys_ShowConsole(com.viewlog->intValue, false);
    Cvar_Set("ui_singlePlayerActive", "0");

    com.fullyInitialized = true;
    Com_Printf("--- Common Initialization Complete ---\n");
    NET_Init();
}

}  // namespace

void Com_Init() {
    // The hooks come first because StartUp prints from its first line, and the text travels
    // through them.
    Com_ConnectSubsystems();
    Com_RunWithRecovery(StartUp);
}
