/*
 * Registers the server's console variables and keeps pointers to many of them in sv_vars, while
 * the others are registered for their defaults and flags and have to be found by name.
 * SV_RegisterVariables must run before the pointers are used, since they are null until then. It
 * also puts the variables behind a client's rate and snapshot interval into one group, which
 * SV_ClampRates resets when it applies them.
 */
#include "server/variables.h"

#include "base/text.h"

serverVariables_t sv_vars;

namespace {

constexpr uint32_t SAVED_IF_CHANGED = CVAR_ARCHIVE | CVAR_ARCHIVE_IF_CHANGED;

// Returns the variable, so that a description can be added within the assignment that registers
// it.
cvar_t* Described(cvar_t* var, const char* text) {
    Cvar_SetDescription(var, text);
    return var;
}

void RegisterServerInfo() {
    Cvar_Get("dmflags", "0", CVAR_SERVERINFO);
    Cvar_Get("fraglimit", "20", CVAR_SERVERINFO);
    Cvar_Get("timelimit", "0", CVAR_SERVERINFO);
    // Latched, so a new value is held back and the running map keeps its game type.
    sv_vars.gametype = Cvar_Get("g_gametype", "0", CVAR_SERVERINFO | CVAR_LATCHED);
    Cvar_Get("sv_keywords", "", CVAR_SERVERINFO);
    sv_vars.mapname = Cvar_Get("mapname", "nomap", CVAR_SERVERINFO | CVAR_ROM);
    sv_vars.privateClients = Cvar_GetInteger("sv_privateClients", "0", CVAR_SERVERINFO, "0", "63");
    sv_vars.hostname = Cvar_Get("sv_hostname", "noname", CVAR_SERVERINFO | CVAR_ARCHIVE);
    sv_vars.maxclients = Cvar_GetInteger("sv_maxclients", "1", CVAR_ROM, "1", "64");
    sv_vars.maxclientsPerIP = Described(Cvar_GetInteger("sv_maxclientsPerIP", "3", CVAR_ARCHIVE, "1", nullptr),
                                        "Limits number of simultaneous connections from the same IP address.");
    sv_vars.clientTLD = Cvar_GetInteger("sv_clientTLD", "0", SAVED_IF_CHANGED, nullptr, nullptr);
    sv_vars.minRate = Cvar_Get("sv_minRate", "0", SAVED_IF_CHANGED | CVAR_SERVERINFO);
    sv_vars.maxRate = Cvar_Get("sv_maxRate", "0", SAVED_IF_CHANGED | CVAR_SERVERINFO);
    // Blocks a second for all clients together: at 100, each block sent puts the next round off by
    // 10 ms. 0 lifts the limit.
    sv_vars.dlRate = Cvar_Get("sv_dlRate", "100", CVAR_SERVERINFO | CVAR_ARCHIVE);
    sv_vars.floodProtect = Cvar_Get("sv_floodProtect", "1", CVAR_SERVERINFO | CVAR_ARCHIVE);
}

void RegisterSystemInfo() {
    // The clients receive these, and CVAR_ROM keeps the console from setting them; the server's
    // own code has to.
    constexpr uint32_t PUBLISHED = CVAR_SYSTEMINFO | CVAR_ROM;
    Cvar_Get("sv_cheats", "1", PUBLISHED);
    Cvar_Get("sv_serverid", "0", PUBLISHED);
    sv_vars.pure = Cvar_Get("sv_pure", "1", CVAR_SYSTEMINFO | CVAR_LATCHED);
    Cvar_Get("sv_paks", "", PUBLISHED);
    Cvar_Get("sv_pakNames", "", PUBLISHED);
    Cvar_Get("sv_referencedPaks", "", PUBLISHED);
    sv_vars.referencedPakNames = Cvar_Get("sv_referencedPakNames", "", PUBLISHED);
}

void RegisterSettings() {
    sv_vars.noReferencedPaks = Cvar_Get("sv_noReferencedPaks", "1", SAVED_IF_CHANGED);
    // The two passwords must stay without the serverinfo and systeminfo flags, which would publish
    // them.
    sv_vars.rconPassword = Cvar_Get("rconPassword", "", CVAR_TEMPORARY);
    sv_vars.privatePassword = Cvar_Get("sv_privatePassword", "", CVAR_TEMPORARY);
    // Both bounds equal the default, so the value is fixed and the divisions by it never meet a 0.
    sv_vars.fps = Cvar_GetInteger("sv_fps", "125", CVAR_ROM, "125", "125");
    sv_vars.timeout = Described(Cvar_GetInteger("sv_timeout", "200", CVAR_TEMPORARY, "4", nullptr),
                                "Seconds without any message before automatic client disconnect");
    sv_vars.zombietime = Described(Cvar_GetInteger("sv_zombietime", "2", CVAR_TEMPORARY, "1", nullptr),
                                   "Seconds to sink messages after disconnect");
    Cvar_Get("nextmap", "", CVAR_TEMPORARY);
    sv_vars.allowDownload = Cvar_Get("sv_allowDownload", "1", CVAR_SERVERINFO);
    Cvar_Get("sv_dlURL", "", CVAR_SERVERINFO | CVAR_ARCHIVE);
    // Start-up write-protects the first masters, so that only the command line names them; a value of theirs that
    // was saved would be refused on every later start.
    for (int i = 0; i < MAX_MASTER_SERVERS; ++i) {
        const std::string name = Str_Format("sv_master%d", i + 1);
        // Read before the variable is registered below, because the flags given there depend on
        // it. The names count from 1, so sv_master1 is masters[0].
        const bool isProtected = (Cvar_GetFlags(name.c_str()) & CVAR_INIT_ONLY) != 0;
        sv_vars.masters[i] = Cvar_Get(name.c_str(), "", isProtected ? 0 : SAVED_IF_CHANGED);
    }
    sv_vars.reconnectlimit = Cvar_GetInteger("sv_reconnectlimit", "3", 0, "0", "12");
    // How many svc_nop bytes WriteSnapshotBody adds to a snapshot; a zombie's gets none.
    sv_vars.padPackets = Cvar_Get("sv_padPackets", "0", 0);
    sv_vars.killserver = Cvar_Get("sv_killserver", "0", 0);
    Cvar_Get("sv_mapChecksum", "", CVAR_ROM);
    sv_vars.lanForceRate = Cvar_Get("sv_lanForceRate", "1", SAVED_IF_CHANGED);
    sv_vars.levelTimeReset = Cvar_Get("sv_levelTimeReset", "1", SAVED_IF_CHANGED);
    sv_vars.filter = Cvar_Get("sv_filter", "filter.txt", CVAR_ARCHIVE);
}

}  // namespace

void SV_RegisterVariables() {
    RegisterServerInfo();
    RegisterSystemInfo();
    RegisterSettings();
    // RateOf and SnapshotMsecOf read these four, so a change to one calls for SV_ClampRates, which
    // derives the values of the connected clients anew.
    for (cvar_t* var : {sv_vars.lanForceRate, sv_vars.minRate, sv_vars.maxRate, sv_vars.fps})
        Cvar_SetGroup(var, CVAR_GROUP_SERVER);
}

int SV_FrameMsec() {
    // Whole milliseconds: 125 gives exactly 8, but a rate that does not divide 1000 would lose the
    // remainder, as 60 would give 16.
    return 1000 / sv_vars.fps->intValue;
}

bool SV_IsSinglePlayer() {
    // The second variable is not registered here and has no pointer in sv_vars, so it is looked up
    // by name.
    return sv_vars.gametype->intValue == GAMETYPE_SINGLE_PLAYER || Cvar_GetIntegerValue("ui_singlePlayerActive") != 0;
}
