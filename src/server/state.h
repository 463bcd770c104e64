// The server's two records, for the files of this folder: one lives as long as a map, one as long as the server runs.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/scalar.h"
#include "network/protocol.h"
#include "server/client_slot.h"

constexpr int MAX_ENTITY_CLUSTERS = 16;
constexpr int MAX_MASTER_SERVERS = 5;

enum serverState_t { SS_DEAD, SS_LOADING, SS_GAME };

struct worldSector_t;

// What the server keeps for each entity number.
struct svEntity_t {
    worldSector_t* worldSector = nullptr;  // null while unlinked
    int numClusters = 0;
    std::array<int, MAX_ENTITY_CLUSTERS> clusternums = {};
    int lastCluster = 0;  // when the list is full, those from its last up to this one count too
    int areanum = 0;      // -1 for none
    int areanum2 = 0;
    entityState_t baseline = {};
};

struct serverLevel_t {
    serverState_t state = SS_DEAD;
    bool restarting = false;  // map_restart is running the module again

    // Made from the frame time at the last map or restart; clients send it back to say which game state they have.
    // Ids are compared as times are, so that the clock's wrap does not reorder them.
    int32_t serverId = NO_SERVER_ID;
    int32_t restartedServerId = NO_SERVER_ID;  // the same at the last map
    int levelFrameTime = 0;                    // when the id was made
    int32_t checksumFeed = 0;

    int time = 0;          // the game module's clock
    int timeResidual = 0;  // received, but not yet spent on game frames
    int restartTime = 0;   // of a delayed map_restart; 0 for none

    std::array<char*, MAX_CONFIGSTRINGS> configstrings = {};  // in the zone; never null while a map runs
    std::array<svEntity_t, MAX_GAME_ENTITIES> svEntities;
    std::array<bool, MAX_GAME_ENTITIES> baselineUsed = {};

    // The game module's records, where it has located them.
    uint8_t* gentities = nullptr;
    int gentitySize = 0;
    int numEntities = 0;
    int entityCapacity = 0;  // how many records there is room for, counted or not
    uint8_t* gameClients = nullptr;
    int gameClientSize = 0;
    const char* entityParsePoint = nullptr;
};

struct serverPersistent_t {
    bool initialized = false;
    int time = 0;     // goes on from map to map; the clock of the clients' timers
    int msgTime = 0;  // the real time at which the current snapshots are sent
    int snapFlagServerBit = 0;

    // In the zone. Its size is the number of slots: sv_maxclients may already hold the next map's.
    std::span<client_t> clients;

    int nextHeartbeatTime = 0;
    std::array<int, MAX_MASTER_SERVERS> masterResolveTimes = {};
    int nextDownloadTime = 0;  // real time; 0 when no block is being paid off
};

extern serverLevel_t sv;
extern serverPersistent_t svs;

// The milliseconds that have passed on the server's clock; negative for a time still to come.
inline int SV_Since(int time) {
    return Math_WrapSubtract(svs.time, time);
}

inline int SV_ClientNum(const client_t& client) {
    return static_cast<int>(&client - svs.clients.data());
}

// Null for a number that is no slot.
inline client_t* SV_FindClient(int clientNum) {
    return static_cast<size_t>(clientNum) < svs.clients.size() ? &svs.clients[clientNum] : nullptr;
}
