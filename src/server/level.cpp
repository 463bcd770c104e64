/*
 * Takes the server from one map to the next, or starts the game module afresh on the same map. A
 * new map tears the old level down, clears `sv`, reloads files and collision data, runs the module
 * for a few frames, records baselines and only then lets the clients back in and publishes the
 * strings. A restart skips all that belongs to the map. The steps hand their results on through
 * `sv` and `svs`, so their order matters.
 */
#include "server/level.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/bytes.h"
#include "base/error.h"
#include "base/print.h"
#include "base/random.h"
#include "collision/collision.h"
#include "common/events.h"
#include "common/hunk.h"
#include "common/state.h"
#include "common/zone.h"
#include "filesystem/pure.h"
#include "filesystem/search_path.h"
#include "network/sockets.h"
#include "server/bots.h"
#include "server/clients.h"
#include "server/configstrings.h"
#include "server/game.h"
#include "server/masters.h"
#include "server/server.h"
#include "server/snapshot.h"
#include "server/variables.h"
#include "server/world.h"

namespace {

// Entities fall into place during a few long frames before the baselines are taken.
constexpr int SETTLING_FRAMES = 3;
constexpr int SETTLING_MSEC = 100;

// Modules take a time of 0 for "never".
constexpr int FIRST_LEVEL_TIME = 8;

// Nine characters: the name with a backslash on either side, which the list costs in the system
// info on top of its own length.
constexpr int PAK_LIST_KEY_LENGTH = std::string_view{"\\sv_paks\\"}.size();

// 0 leaves the choice to sv_maxclients.
int slotCountOverride = 0;

// Makes sv_maxclients slots, or as many as the connected clients need; those keep theirs.
void SV_ResizeClients() {
    size_t needed = 1;
    // Ends up one past the highest connected number, not at the number of clients: with clients in
    // slots 0 and 5, six slots are needed, because each must keep its number.
    for (const client_t& client : svs.clients)
        if (client.state >= CS_CONNECTED) needed = SV_ClientNum(client) + 1;

    Cvar_Get("sv_maxclients", "1", CVAR_ROM);
    const size_t count = std::max<size_t>(needed, slotCountOverride ? slotCountOverride : sv_vars.maxclients->intValue);
    Cvar_SetInteger("sv_maxclients", static_cast<int>(count));
    // Setting the variable above may mark it as modified, and PrepareServer would take that for a
    // new wish.
    sv_vars.maxclients->modified = false;
    if (count == svs.clients.size()) return;

    const std::span slots{static_cast<client_t*>(Z_TagMalloc(count * sizeof(client_t), TAG_CLIENTS)), count};
    // The memory comes raw, so each slot has to be constructed before a client is assigned to it.
    // The old array is freed only after the copying, and pointers into it are dead from then on.
    std::uninitialized_value_construct(slots.begin(), slots.end());
    for (const client_t& client : svs.clients)
        if (client.state >= CS_CONNECTED) slots[SV_ClientNum(client)] = client;

    if (!svs.clients.empty()) Z_Free(svs.clients.data());
    svs.clients = slots;
}

void SV_Startup() {
    if (svs.initialized) Com_Error(ERROR_FATAL, "SV_Startup: svs.initialized");
    SV_ResizeClients();
    svs.initialized = true;

    Cvar_Set("sv_killserver", "0");
    Cvar_Set("sv_running", "1");
    NET_JoinMulticast6();
}

void UnloadLevel(const char* nextMap) {
    // The module is still called here, so it has to go before the hunk and the map are cleared.
    SV_ShutdownGameModule();
    Com_Printf("------ Server Initialization ------\n");
    Com_Printf("Server: %s\n", nextMap);
    sv_hooks.setConsoleStatus("Initializing server...");

    sv_hooks.prepareClientForMap();
    Hunk_Clear();
    CM_ClearMap();
}

void PrepareServer() {
    Cvar_SetValidation(com.timescale, "0.001", nullptr, VALIDATE_FLOAT);
    if (!Cvar_IsOn(com.sv_running))
        SV_Startup();
    else if (sv_vars.maxclients->modified)
        SV_ResizeClients();

    SV_ResetSnapshotRing();
    // Flipped rather than set, so that two levels in a row always differ in this bit.
    svs.snapFlagServerBit ^= SNAPFLAG_SERVERCOUNT;
    Cvar_Set("nextmap", "map_restart 0");
}

void StartEmptyLevel() {
    const bool resetsTime = Cvar_IsOn(sv_vars.levelTimeReset);
    const bool deserted = std::ranges::all_of(svs.clients, [](const client_t& c) { return c.state == CS_FREE; });
    // An empty server starts its clock again, unless a restart is pending.
    if (deserted && sv.restartTime == 0) sv.time = 0;
    for (client_t& client : svs.clients) {
        // With sv_levelTimeReset on, SV_ClearLevel puts the clock back to 0, so the old level's
        // time has to be saved for the connected clients before that call.
        client.oldServerTime = client.state >= CS_CONNECTED && resetsTime ? sv.time : 0;
        client.gentity = nullptr;
    }

    SV_ClearLevel();
    for (char*& text : sv.configstrings) text = Z_CopyString("");

    Cvar_Set("cl_paused", "0");
    Cvar_Get("sv_pure", "1", CVAR_SYSTEMINFO | CVAR_LATCHED);
}

// A new feed makes last map's answers to the pure check worthless.
void RestartFileSystem() {
    FS_SetPureServerPaks("");
    FS_SetServerReferencedPaks("", "");
    FS_ClearPakReferences(0);

    Rand_SeedShared(Com_Milliseconds());
    // SV_ClearLevel would wipe the feed, so it is drawn after StartEmptyLevel, and before
    // FS_Startup, which takes it. WriteGamestate later sends the same value to the clients.
    Com_RandomBytes(Bytes_OfWritableRecord(sv.checksumFeed));
    FS_Startup(sv.checksumFeed);
}

// The frame time names the level, but never as no level at all; nor, after a restart, as the level restarted, which
// the frame time that is turned away could otherwise repeat.
void RenewServerId() {
    // If the frame time is 5000 and the present level already has the id 5000, the new one gets
    // 5001. `levelFrameTime` keeps the plain frame time.
    int32_t id = com.frameTime;
    while (id == NO_SERVER_ID || id == sv.serverId) id = Math_WrapAdd(id, 1);
    sv.serverId = id;
    sv.levelFrameTime = com.frameTime;
    Cvar_SetInteger("sv_serverid", sv.serverId);
}

void LoadCollisionMap(const char* mapName) {
    sv_hooks.setConsoleStatus(Str_FormatTemp("Loading map %s", mapName));
    const int32_t checksum = CM_LoadMap(Str_Format("maps/%s.bsp", mapName).c_str(), false);
    Cvar_Set("mapname", mapName);
    Cvar_SetInteger("sv_mapChecksum", checksum);

    RenewServerId();
    // Set only when a map is loaded. SV_RestartLevel renews `serverId` alone, so this one goes on
    // naming the first start on the map.
    sv.restartedServerId = sv.serverId;
    SV_InitWorldSectors();
}

void BeginLoading() {
    // In this state SV_GameCommand refuses, and SV_GetServerinfo answers from the variables.
    sv.state = SS_LOADING;
    if (sv.time == 0) sv.time = FIRST_LEVEL_TIME;
}

// Runs the game in steps of 100 ms without waiting for real time: a level that begins at 8 runs
// its three frames at 108, 208 and 308. Bots think after the game frame, at the same time.
void Settle(int frames, bool withBots) {
    for (int i = 0; i < frames; ++i) {
        sv.time += SETTLING_MSEC;
        SV_CallGame(GAME_RUN_FRAME, sv.time);
        if (withBots) SV_BotFrame(sv.time);
    }
}

void StartGameModule() {
    BeginLoading();
    SV_CreateGameModule();
    // The module has just started with the present values, so changes made before this point count
    // as taken in.
    sv_vars.gametype->modified = sv_vars.pure->modified = false;
    Settle(SETTLING_FRAMES, true);
}

// Has to follow the settling frames, since it copies the entities as they stand. Unlinked ones get
// no baseline, and WriteGamestate leaves them out.
void CreateBaselines() {
    for (int number = 0; number < sv.numEntities; ++number) {
        sharedEntity_t& entity = SV_GentityNum(number);
        if (!entity.r.linked) continue;

        entity.s.number = number;
        sv.svEntities[number].baseline = entity.s;
        sv.baselineUsed[number] = true;
    }
}

// False when the module refuses the client, which is then dropped.
bool OfferToGame(client_t& client) {
    const char* refusal = SV_GameClientConnect(SV_ClientNum(client), false, SV_IsBot(client));
    if (refusal) SV_DropPlayer(client, refusal);
    return !refusal;
}

// People wait for the new game state; bots need none.
void ReconnectClients(bool killBots) {
    for (client_t& client : svs.clients) {
        // Dropping a client changes its state, so the state is read again after each step; a
        // kicked bot is not offered to the module, nor is a refused client put back to
        // CS_CONNECTED.
        if (killBots && SV_IsBot(client)) SV_DropPlayer(client, "was kicked");
        if (client.state >= CS_CONNECTED) OfferToGame(client);
        if (client.state < CS_CONNECTED) continue;

        client.state = CS_CONNECTED;
        if (SV_IsBot(client)) SV_EnterWorld(client, &client.lastUsercmd);
    }
}

void ReenterClient(client_t& client, int delay) {
    // Queued before the module is asked, so the command stands ahead of whatever the module sends
    // while it takes the client back.
    SV_QueueServerCommand(client, "map_restart\n");
    if (client.state >= CS_CONNECTED && !OfferToGame(client))
        Com_Printf("SV_MapRestart_f(%d): dropped client %i - denied!\n", delay, SV_ClientNum(client));

    // One that has no game state yet stays as it is: once active, it would never be sent one.
    if (client.state >= CS_PRIMED) SV_EnterWorld(client, client.state == CS_ACTIVE ? &client.lastUsercmd : nullptr);
}

void ReferenceClientModules() {
    FS_ReferenceFileInPaks(CGAME_IMAGE);
    FS_ReferenceFileInPaks(UI_IMAGE);
}

void PublishReferencedPaks() {
    ReferenceClientModules();
    const bool published = !Cvar_IsOn(sv_vars.noReferencedPaks);
    // When the exclusion reports true, the two images are referenced once more, so that they are
    // in the lists below in any case.
    if (published && FS_ApplyExcludedPaks()) ReferenceClientModules();

    Cvar_Set("sv_referencedPakNames", published ? FS_ListReferencedPakNames().c_str() : "");
    Cvar_Set("sv_referencedPaks", published ? FS_ListReferencedPakChecksums().c_str() : "");
}

void PublishPurePaks() {
    // The old list is emptied first, or it would be counted in the length of the system info
    // measured below.
    Cvar_Set("sv_paks", "");
    Cvar_Set("sv_pakNames", "");
    if (!Cvar_IsOn(sv_vars.pure)) return;

    bool overflowed = false;
    const std::string checksums = FS_ListLoadedPakChecksums(&overflowed);
    const size_t needed = checksums.size() + PAK_LIST_KEY_LENGTH;

    bool truncated = false;
    const size_t systemInfoLength = std::strlen(Cvar_BigInfoString(CVAR_SYSTEMINFO, &truncated));
    if (truncated) Com_Printf("^3WARNING: truncated systeminfo!\n");

    // A list of 1000 characters needs 1009. That must fit both into the room left in the game
    // state and, with the system info, below BIG_INFO_STRING_SIZE. The cast keeps the comparison
    // signed, as the room can be negative. A list that doesn't fit is left out whole, because half
    // a list would name the wrong set of paks.
    if (overflowed || SV_GamestateRoom() < static_cast<int>(needed) ||
        needed + systemInfoLength >= BIG_INFO_STRING_SIZE) {
        Com_Printf("^3WARNING: skipping sv_paks setup to avoid gamestate overflow\n");
        return;
    }
    Cvar_Set("sv_paks", checksums.c_str());
    if (checksums.empty()) Com_Printf("^3WARNING: sv_pure set but no PK3 files loaded\n");
}

void OpenLevel(const char* mapName) {
    // The strings are published before the state changes, because from SS_GAME on SV_GetServerinfo
    // answers from them.
    SV_PublishInfoStrings(true);
    sv.state = SS_GAME;
    SV_ScheduleHeartbeat();
    Hunk_SetMark();

    Com_Printf("-----------------------------------\n");
    sv_hooks.setConsoleStatus(Str_FormatTemp("Running map %s", mapName));
}

}  // namespace

void SV_SpawnMap(const char* mapName, bool killBots) {
    char name[MAX_GAME_PATH];  // the caller's text is an argument or a variable, which will not last
    Y_strncpyz(name, mapName);

    UnloadLevel(name);
    PrepareServer();
    StartEmptyLevel();
    RestartFileSystem();
    LoadCollisionMap(name);
    StartGameModule();
    CreateBaselines();

    ReconnectClients(killBots);
    Settle(1, true);
    // Only the frame that runs with the clients back in is added to `svs.time`; the settling
    // frames before it moved the level's clock alone.
    svs.time = Math_WrapAdd(svs.time, SETTLING_MSEC);

    PublishReferencedPaks();
    PublishPurePaks();
    OpenLevel(name);
}

// Neither map, configstrings nor baselines are made anew, so the game state that clients hold
// stays valid. The new server id and the flipped bit are what mark the fresh start.
void SV_RestartLevel(int delay) {
    RenewServerId();
    svs.snapFlagServerBit ^= SNAPFLAG_SERVERCOUNT;
    for (client_t& client : svs.clients)
        if (client.state == CS_PRIMED) client.oldServerTime = 0;

    BeginLoading();
    sv.restarting = true;
    SV_RestartGameModule();
    Settle(SETTLING_FRAMES, false);
    // The level counts as running again before the clients are put back into it.
    sv.state = SS_GAME;
    sv.restarting = false;

    for (client_t& client : svs.clients)
        if (client.state >= CS_CONNECTED) ReenterClient(client, delay);
    Settle(1, false);
    svs.time = Math_WrapAdd(svs.time, SETTLING_MSEC);
}

void SV_OverrideSlotCount(int count) {
    slotCountOverride = std::clamp(count, 0, MAX_CLIENTS);
    // Makes PrepareServer resize the slots at the next map even when the server is already
    // running.
    sv_vars.maxclients->modified = true;
}

void SV_ClearLevel() {
    for (char* text : sv.configstrings)
        if (text) Z_Free(text);
    // The time is read before the record is overwritten. Everything else falls back to its
    // defaults, including the pointers to the strings just freed.
    sv = {.time = Cvar_IsOn(sv_vars.levelTimeReset) ? 0 : sv.time};
}
