// The server's console variables. All exist once SV_Init has run.
#pragma once

#include <array>

#include "common/cvar.h"
#include "server/state.h"

constexpr int GAMETYPE_SINGLE_PLAYER = 2;
constexpr int DEDICATED_PUBLIC = 2;  // the value of `dedicated` for a server that the masters list

struct serverVariables_t {
    cvar_t* gametype;
    cvar_t* mapname;
    cvar_t* privateClients;
    cvar_t* hostname;
    cvar_t* maxclients;
    cvar_t* maxclientsPerIP;
    cvar_t* clientTLD;
    cvar_t* minRate;
    cvar_t* maxRate;
    cvar_t* dlRate;
    cvar_t* floodProtect;
    cvar_t* pure;
    cvar_t* referencedPakNames;
    cvar_t* noReferencedPaks;
    cvar_t* rconPassword;
    cvar_t* privatePassword;
    cvar_t* fps;
    cvar_t* timeout;
    cvar_t* zombietime;
    cvar_t* allowDownload;
    std::array<cvar_t*, MAX_MASTER_SERVERS> masters;
    cvar_t* reconnectlimit;
    cvar_t* padPackets;
    cvar_t* killserver;
    cvar_t* lanForceRate;
    cvar_t* levelTimeReset;
    cvar_t* filter;
};

extern serverVariables_t sv_vars;

void SV_RegisterVariables();

// The length of a game frame before `timescale`.
int SV_FrameMsec();

// A single-player game answers no queries and takes no strangers.
bool SV_IsSinglePlayer();

// Raises rate limits that are too low to play with, and applies the limits to all clients.
void SV_ClampRates();
