/*
 * Brings the server up once and takes it down, leaving its state ready for another start. SV_Init
 * registers commands and variables before the steps that work with them. SV_Shutdown tells the
 * clients and the masters while the slots still exist, then ends the game module, frees the level
 * and the slots, and resets the variables that describe a running server.
 */
#include "server/server.h"

#include "base/print.h"
#include "common/state.h"
#include "common/zone.h"
#include "network/challenge.h"
#include "network/sockets.h"
#include "server/bots.h"
#include "server/clients.h"
#include "server/country.h"
#include "server/level.h"
#include "server/masters.h"
#include "server/operator.h"
#include "server/snapshot.h"
#include "server/variables.h"

namespace {

// With this in sv_killserver, the client has stopped the server and sees to itself.
constexpr int KILLED_BY_CLIENT = 2;

void SV_SendFinalMessage(const char* reason) {
    for (client_t& client : svs.clients) {
        if (client.state < CS_CONNECTED) continue;

        if (!SV_IsLocalClient(client)) {
            SV_SendReliableCommand(&client, "print \"%s\n\"\n", reason);
            SV_SendReliableCommand(&client, "disconnect \"%s\"", reason);
        }
        // The local client, too, becomes a zombie before its last snapshot.
        client.state = CS_ZOMBIE;
        SV_SnapshotNow(client);
    }
}

void FreeClients() {
    // Each client lets go of what it holds before the array itself is freed.
    for (client_t& client : svs.clients) SV_ReleaseClient(client);
    if (!svs.clients.empty()) Z_Free(svs.clients.data());
}

}  // namespace

void SV_Init() {
    SV_RegisterOperatorCommands();
    if (Cvar_IsOn(com.dedicated)) SV_AddDedicatedCommands();

    SV_RegisterVariables();
    SV_BotInitCvars();
    SV_BotInitBotLib();
    SV_ClampRates();

    SV_InitRateLimits();
    Com_InitChallengeKeys();
}

void SV_Shutdown(const char* reason) {
    // Makes a second call do nothing.
    if (!Cvar_IsOn(com.sv_running)) return;

    Com_Printf("----- Server Shutdown (%s) -----\n", reason);
    NET_LeaveMulticast6();
    if (!com.errorEntered) SV_SendFinalMessage(reason);
    SV_FinalHeartbeats();

    SV_ShutdownGameModule();
    // New keys, so that challenges given out before no longer hold.
    Com_InitChallengeKeys();
    SV_ClearLevel();
    SV_FreeCountryTable();
    FreeClients();
    // Only after FreeClients, which still needs the array that this forgets.
    svs = {};
    sv.time = 0;

    Cvar_Set("sv_running", "0");
    Cvar_SetValidation(com.timescale, "0", nullptr, VALIDATE_FLOAT);
    Cvar_Set("ui_singlePlayerActive", "0");
    Com_Printf("---------------------------\n");
    if (sv_vars.killserver->intValue != KILLED_BY_CLIENT) sv_hooks.disconnectClient();

    for (const char* name : {"sv_referencedPaks", "sv_referencedPakNames", "sv_mapChecksum"}) Cvar_Set(name, "");
    Cvar_Set("sv_serverid", "0");
    sv_hooks.setConsoleStatus("Server is not running");
}
