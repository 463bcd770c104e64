// The three lists of the server browser, and the file that keeps two of them between runs.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "network/address.h"

constexpr int MAX_GLOBAL_SERVERS = 4096;
constexpr int MAX_OTHER_SERVERS = 128;
constexpr int BROWSER_NAME_SIZE = 32;

constexpr int32_t PING_NOT_ASKED = -1;
constexpr int32_t AWAITING_MASTER = -1;  // the count of the masters' list from a query to its first answer

// The cache file holds these.
struct browserServer_t {
    netadr_t address;
    char hostName[BROWSER_NAME_SIZE];
    char mapName[BROWSER_NAME_SIZE];
    char game[BROWSER_NAME_SIZE];
    int32_t netType;
    int32_t gameType;
    int32_t clients;
    int32_t maxClients;
    int32_t minPing;
    int32_t maxPing;
    int32_t ping;
    int32_t visible;
    int32_t punkbuster;
    int32_t humanPlayers;
    int32_t needsPassword;
};
static_assert(sizeof(browserServer_t) == 168);

constexpr int MAX_PING_REQUESTS = 32;
constexpr int MAX_STATUS_REQUESTS = 16;
constexpr int MAX_MASTER_SERVERS = 5;
constexpr int MASTER_HASH_BUCKETS = 1024;

// A slot is in use while its address has a port.
struct pingSlot_t {
    netadr_t address;
    int startTime = 0;  // on NET_Milliseconds
    int time = 0;       // the round trip; 0 while no answer came
    std::string info;
};

struct statusSlot_t {
    std::string text;
    netadr_t address;
    int startTime = 0;
    bool pending = false;
    bool print = false;
    bool retrieved = false;
};

// The addresses of the masters' list so far, to leave out those that a master sends twice.
struct masterHash_t {
    static constexpr int NONE = -1;
    struct item_t {
        netadr_t address;
        int next = NONE;
    };
    std::array<int, MASTER_HASH_BUCKETS> heads;
    std::array<item_t, MAX_GLOBAL_SERVERS> items;
    int count = 0;

    masterHash_t() { heads.fill(NONE); }
};

struct serverBrowser_t {
    std::array<browserServer_t, MAX_OTHER_SERVERS> local = {};
    std::array<browserServer_t, MAX_GLOBAL_SERVERS> global = {};
    std::array<browserServer_t, MAX_OTHER_SERVERS> favorites = {};
    int32_t localCount = 0;
    int32_t globalCount = 0;
    int32_t favoriteCount = 0;

    // The masters' addresses that found no room.
    std::array<netadr_t, MAX_GLOBAL_SERVERS> overflow = {};
    int overflowCount = 0;
    masterHash_t known;

    // Only a master that was asked may fill the list.
    std::array<netadr_t, MAX_MASTER_SERVERS> queriedMasters = {};

    int pingSource = 0;  // the lanSource_t that is being pinged
    std::array<pingSlot_t, MAX_PING_REQUESTS> pings = {};
    std::array<statusSlot_t, MAX_STATUS_REQUESTS> statuses = {};
};

extern serverBrowser_t cl_browser;

struct serverList_t {
    std::span<browserServer_t> entries;  // all of them, in use or not
    int32_t* count = nullptr;

    std::span<browserServer_t> InUse() const { return entries.first(count && *count > 0 ? *count : 0); }
};

// `source` is a lanSource_t from a module; any other number has a list without room, and without a count.
serverList_t CL_ServerList(int source);
int CL_CountListedServers(int source);

// Null outside the list's room.
browserServer_t* CL_FindListedServer(int source, int index);

// 1 when it was added, 0 when it is there already, -1 when there is no room.
int CL_AddListedServer(int source, const char* hostName, const char* address);
void CL_RemoveListedServer(int source, const char* address);

// The index -1 marks them all.
void CL_MarkServerVisible(int source, int index, int32_t visible);
void CL_ResetPings(int source);

// -1, 0 or 1 by a serverSortKey_t.
int CL_CompareServers(int source, int sortKey, bool descending, int first, int second);

std::string CL_GetServerInfoString(const browserServer_t& server);

// A damaged or missing file gives empty lists.
void CL_LoadCachedServers();
void CL_SaveCachedServers();
