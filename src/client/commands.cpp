/*
 * Binds the names of the client's console commands to their handlers. One constant table serves
 * both registering and removing, so the two cannot drift apart. Most handlers belong to other
 * parts of the client; the small ones here print configstrings and settings or change the player's
 * model. Completion functions sit in the same table beside their handlers and are given the typed
 * line and the number of the word being completed.
 */
#include "client/commands.h"

#include "base/print.h"
#include "client/browser/browser.h"
#include "client/capture/capture.h"
#include "client/cinematics/cinematics.h"
#include "client/client.h"
#include "client/connection/connection.h"
#include "client/demo/demo.h"
#include "client/downloads/downloads.h"
#include "client/screen/video.h"
#include "client/state.h"
#include "common/cvar.h"
#include "filesystem/listing.h"
#include "filesystem/pure.h"

namespace {

// Words are counted from 1, and the command itself is the first.
constexpr int FIRST_ARGUMENT_WORD = 2;

void ListConfigstrings() {
    // Configstrings are listed only in a running game; in any other state the command just says
    // so.
    if (cls.state != CONN_ACTIVE) {
        Com_Printf("Not connected to a server.\n");
        return;
    }
    for (int index = 0; index < MAX_CONFIGSTRINGS; ++index) {
        if (*cl.Configstring(index) != '\0') Com_Printf("%4i: %s\n", index, cl.Configstring(index));
    }
}

void PrintClientInfo() {
    Com_Printf("--------- Client Information ---------\n");
    Com_Printf("state: %i\n", cls.state);
    Com_Printf("Server: %s\n", cls.serverName.c_str());
    Com_Printf("User info settings:\n");
    Info_Print(Cvar_InfoString(CVAR_USERINFO));
    Com_Printf("--------------------------------------\n");
}

void PrintServerInfo() {
    Com_Printf("Server info settings:\n");
    Info_Print(cl.Configstring(CFG_SERVERINFO));
}

void PrintSystemInfo() {
    Com_Printf("System info settings:\n");
    Info_Print(cl.Configstring(CFG_SYSTEMINFO));
}

void SetOrShowModel() {
    if (*Cmd_Argv(1) == '\0') {
        Com_Printf("model is set to %s\n", Cvar_GetStringValue("model"));
        return;
    }
    // Head and body are set together, so that a head chosen earlier does not stay on a new body.
    Cvar_Set("model", Cmd_Argv(1));
    Cvar_Set("headmodel", Cmd_Argv(1));
}

// Every model and skin that can be chosen has an icon, from which the completion takes its name.
void CompleteModelName(const char*, int wordNumber) {
    if (wordNumber != FIRST_ARGUMENT_WORD) return;

    // Without a slash rfind returns npos, and npos + 1 wraps to 0, so the whole name is tested.
    // From "sarge/icon_default.tga" only "icon_default.tga" is compared.
    FS_SetListFilter(
        [](std::string_view name) { return Str_StartsWithNoCase(name.substr(name.rfind('/') + 1), "icon_"); });
    Field_CompleteModelName();
    // The filter stays in force until it is replaced, so leaving it set would hide everything but
    // icons from later listings.
    FS_SetListFilter(nullptr);
}

// An entry holds the name, the handler, an optional completion and optional flags. Two names may
// share a handler, as "download" and "dlmap" do.
constexpr commandDefinition_t COMMANDS[] = {
    {"cmd", CL_ForwardToServer_f},
    {"configstrings", ListConfigstrings},
    {"clientinfo", PrintClientInfo},
    {"snd_restart", CL_RestartSound_f, nullptr, CMD_STOPS_MODULES},
    {"vid_restart", CL_RestartVideo_f, nullptr, CMD_STOPS_MODULES},
    {"disconnect", CL_Disconnect_f, nullptr, CMD_STOPS_MODULES},
    {"connect", CL_Connect_f, nullptr, CMD_STOPS_MODULES},
    {"reconnect", CL_Reconnect_f},
    {"rcon", CL_Rcon_f, CL_CompleteConsoleLine},
    {"showip", NET_PrintLocalAddresses},
    {"fs_openedList", [] { Com_Printf("Opened PK3 Names: %s\n", FS_ListLoadedPakNames().c_str()); }},
    {"fs_referencedList", [] { Com_Printf("Referenced PK3 Names: %s\n", FS_ListReferencedPakNames().c_str()); }},
    {"model", SetOrShowModel, CompleteModelName},
    {"serverinfo", PrintServerInfo},
    {"systeminfo", PrintSystemInfo},
    {"modelist", CL_ListVideoModes_f},
    {"cinematic", CL_PlayCinematic_f},
    {"video", CL_Video_f},
    {"video-pipe", CL_Video_f},
    {"stopvideo", CL_StopVideo_f},

    {"record", CL_Record_f, CL_CompleteRecordName},
    {"stoprecord", CL_StopRecord_f},
    {"demo", CL_PlayDemo_f, CL_CompleteDemoName, CMD_STOPS_MODULES},

    {"localservers", CL_LocalServers_f},
    {"globalservers", CL_GlobalServers_f},
    {"ping", CL_Ping_f},
    {"serverstatus", CL_ServerStatus_f},

    {"download", CL_Download_f},
    {"dlmap", CL_Download_f},
};

}  // namespace

void CL_AddCommands() {
    Cmd_AddCommands(COMMANDS);
}

void CL_RemoveCommands() {
    Cmd_RemoveCommands(COMMANDS);
}

// Drops the command's own name and completes the rest as if it had been typed by itself: "rcon
// sta" completes "sta". When nothing could be skipped there is no argument yet, and nothing is
// completed.
void CL_CompleteConsoleLine(const char* line, int) {
    const char* rest = Str_SkipFields(line, 1, " ");
    if (rest != line) Field_CompleteCommand(rest, true, true);
}
