/*
 * Keeps the local, global and favorite servers in fixed arrays inside `cl_browser`, where the
 * query code fills them and the functions here read, sort and change them. CL_ServerList turns a
 * source number into a view of one array and its count, and the other functions reach the arrays
 * through that view, so an unknown source acts as a list without room. Slots beyond the count
 * still exist and keep their visible flags. The global and favorite arrays are saved whole as raw
 * memory behind a short header, and loading checks that header and repairs the entries before it
 * sets the counts.
 */
#include "client/browser/server_lists.h"

#include <algorithm>

#include "abi/ui.h"
#include "base/bytes.h"
#include "base/info.h"
#include "base/text.h"
#include "filesystem/files.h"

serverBrowser_t cl_browser;

namespace {

constexpr const char* CACHE_FILE = "servercache.dat";
constexpr int ALL_SERVERS = -1;

// Both whole arrays follow it.
struct cacheHeader_t {
    int32_t globalCount;
    int32_t favoriteCount;
    // The bytes of both arrays: (4096 + 128) servers of 168 bytes make 709632. A file written with
    // other array or record sizes fails IsSound.
    int32_t size = sizeof cl_browser.global + sizeof cl_browser.favorites;
};
// Guards the file's layout: a change to a record or to an array's room stops the build here.
static_assert(sizeof(cacheHeader_t) == 12 && cacheHeader_t{}.size == 709632);

netadr_t Resolve(const char* text) {
    netadr_t address;
    NET_StringToAdr(text, address, NA_BAD);
    return address;
}

// Gives the end of `servers` when there is no match. Callers pass the part in use, as stale
// addresses can remain behind it.
auto FindAddress(std::span<browserServer_t> servers, const netadr_t& address) {
    return std::ranges::find_if(servers,
                                [&](const browserServer_t& server) { return NET_CompareAdr(server.address, address); });
}

// Compares instead of subtracting, because a difference of two large values of opposite sign could
// overflow.
int Order(int32_t a, int32_t b) {
    return (a > b) - (a < b);
}

int Order(const browserServer_t& a, const browserServer_t& b, int sortKey) {
    switch (sortKey) {
    case SERVER_BY_HOST: return Str_CaseCompare(a.hostName, b.hostName);
    case SERVER_BY_MAP: return Str_CaseCompare(a.mapName, b.mapName);
    case SERVER_BY_CLIENTS: return Order(a.clients, b.clients);
    case SERVER_BY_GAME_TYPE: return Order(a.gameType, b.gameType);
    case SERVER_BY_PING: return Order(a.ping, b.ping);
    default: return 0;
    }
}

// Run before the arrays are read, so that a count cannot reach beyond them. A global count of -1
// is allowed, since a save can happen while a master's answer is awaited.
bool IsSound(const cacheHeader_t& header) {
    return header.size == cacheHeader_t{}.size && header.globalCount >= AWAITING_MASTER &&
           header.globalCount <= MAX_GLOBAL_SERVERS && header.favoriteCount >= 0 &&
           header.favoriteCount <= MAX_OTHER_SERVERS;
}

bool ReadWhole(std::span<uint8_t> bytes, const File& file) {
    // A short read fails, and so does a negative result, which the cast turns into a huge number.
    return static_cast<size_t>(FS_Read(bytes, file)) == bytes.size();
}

bool ReadServers(std::span<browserServer_t> servers, const File& file) {
    const bool whole = ReadWhole(Bytes_OfWritableArray(servers), file);
    // The bytes come straight from disk, so text gets its ending zero and an address type outside
    // the enum is cleared. This runs after a short read too, as the live array was already written
    // to.
    for (browserServer_t& server : servers) {
        for (char* text : {server.hostName, server.mapName, server.game}) text[BROWSER_NAME_SIZE - 1] = '\0';
        if (server.address.type < NA_BAD || server.address.type > NA_MULTICAST6) server.address = {};
    }
    return whole;
}

}  // namespace

serverList_t CL_ServerList(int source) {
    switch (source) {
    case LANSRC_LOCAL: return {cl_browser.local, &cl_browser.localCount};
    case LANSRC_GLOBAL_UNPINGED:
    // Both global sources are one array; they differ only in the number a caller uses.
    case LANSRC_GLOBAL: return {cl_browser.global, &cl_browser.globalCount};
    case LANSRC_FAVORITES: return {cl_browser.favorites, &cl_browser.favoriteCount};
    default: return {};
    }
}

// Gives the stored count as it is, so the global list yields -1 while a master's answer is
// awaited, where InUse gives an empty span.
int CL_CountListedServers(int source) {
    const serverList_t list = CL_ServerList(source);
    return list.count ? *list.count : 0;
}

browserServer_t* CL_FindListedServer(int source, int index) {
    const std::span<browserServer_t> entries = CL_ServerList(source).entries;
    // The limit is the array's size and not the count, so a slot that is not in use can be
    // returned.
    return index >= 0 && index < std::ssize(entries) ? &entries[index] : nullptr;
}

int CL_AddListedServer(int source, const char* hostName, const char* address) {
    const serverList_t list = CL_ServerList(source);
    const std::span<browserServer_t> used = list.InUse();
    // An unknown source has no count and no entries, and leaves here. Room is checked before the
    // address is resolved, so a full list gives -1 even for a server it holds.
    if (!list.count || used.size() == list.entries.size()) return -1;

    browserServer_t server = {.address = Resolve(address), .visible = 1};
    if (FindAddress(used, server.address) != used.end()) return 0;

    Y_strncpyz(server.hostName, hostName);
    list.entries[used.size()] = server;
    *list.count = static_cast<int32_t>(used.size()) + 1;
    return 1;
}

void CL_RemoveListedServer(int source, const char* address) {
    const serverList_t list = CL_ServerList(source);
    const std::span<browserServer_t> used = list.InUse();
    const auto found = FindAddress(used, Resolve(address));
    if (found == used.end()) return;

    // Closes the gap and keeps the order of the rest. The last slot keeps its old contents, but
    // falls outside the count.
    std::copy(found + 1, used.end(), found);
    --*list.count;
}

void CL_MarkServerVisible(int source, int index, int32_t visible) {
    if (index == ALL_SERVERS) {
        // Covers unused slots as well. Servers added later by a query take over the flag of their
        // slot.
        for (browserServer_t& server : CL_ServerList(source).entries) server.visible = visible;
    } else if (browserServer_t* server = CL_FindListedServer(source, index)) {
        server->visible = visible;
    }
}

void CL_ResetPings(int source) {
    for (browserServer_t& server : CL_ServerList(source).entries) server.ping = PING_NOT_ASKED;
}

int CL_CompareServers(int source, int sortKey, bool descending, int first, int second) {
    const browserServer_t* a = CL_FindListedServer(source, first);
    const browserServer_t* b = CL_FindListedServer(source, second);
    if (!a || !b) return 0;
    // Swapping the two servers reverses the order without negating a result, and equal servers
    // stay equal.
    return descending ? Order(*b, *a, sortKey) : Order(*a, *b, sortKey);
}

std::string CL_GetServerInfoString(const browserServer_t& server) {
    const std::pair<const char*, std::string> pairs[] = {
        {"hostname", server.hostName},
        {"mapname", server.mapName},
        {"clients", std::to_string(server.clients)},
        {"sv_maxclients", std::to_string(server.maxClients)},
        {"ping", std::to_string(server.ping)},
        {"minping", std::to_string(server.minPing)},
        {"maxping", std::to_string(server.maxPing)},
        {"game", server.game},
        {"gametype", std::to_string(server.gameType)},
        {"nettype", std::to_string(server.netType)},
        {"addr", NET_AdrToStringWithPort(server.address)},
        {"punkbuster", std::to_string(server.punkbuster)},
        {"g_needpass", std::to_string(server.needsPassword)},
        {"g_humanplayers", std::to_string(server.humanPlayers)},
    };
    char info[INFO_STRING_SIZE] = "";
    for (const auto& [key, value] : pairs) Info_SetValueForKey(info, key, value.c_str());
    return info;
}

void CL_LoadCachedServers() {
    // The counts are cleared first, so each early return below leaves empty lists, even when the
    // arrays were partly filled.
    cl_browser.globalCount = cl_browser.favoriteCount = cl_browser.overflowCount = 0;

    const File file = FS_Home_FOpenFileRead(CACHE_FILE);
    cacheHeader_t header = {};
    if (!file || !ReadWhole(Bytes_OfWritableRecord(header), file) || !IsSound(header)) return;
    // The same order as in CL_SaveCachedServers: global first, then favorites.
    if (!ReadServers(cl_browser.global, file) || !ReadServers(cl_browser.favorites, file)) return;

    // A count saved as -1 becomes 0, as no query is under way after loading.
    cl_browser.globalCount = std::max(header.globalCount, 0);
    cl_browser.favoriteCount = header.favoriteCount;
}

// Writes both arrays in full whatever the counts are, so the file has a fixed size: 12 bytes of
// header and 709632 of servers.
void CL_SaveCachedServers() {
    std::vector<uint8_t> file;
    Bytes_Append(file, Bytes_OfRecord(cacheHeader_t{cl_browser.globalCount, cl_browser.favoriteCount}));
    Bytes_Append(file, Bytes_OfArray(cl_browser.global));
    Bytes_Append(file, Bytes_OfArray(cl_browser.favorites));
    FS_ReportSave(CACHE_FILE, FS_SaveFile(CACHE_FILE, file));
}
