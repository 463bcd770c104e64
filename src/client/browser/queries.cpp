// The lists of servers: the masters' answers, and the servers on the local network that answer a broadcast.
#include <algorithm>
#include <cstring>
#include <optional>

#include "abi/ui.h"
#include "base/bytes.h"
#include "base/info.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "client/browser/browser.h"
#include "common/command.h"
#include "common/cvar.h"
#include "common/state.h"
#include "network/hooks.h"
#include "network/packet.h"
#include "network/protocol.h"
#include "network/sockets.h"

namespace {

constexpr const char* GAME_NAME = "Voxar3Arena";
constexpr uint16_t FIRST_LAN_PORT = 27960;
constexpr int LAN_PORTS = 4;
constexpr int LAN_SCAN_ROUNDS = 2;
constexpr int MAX_ENTRIES_OF_PACKET = 256;

// Each entry starts with one of these marks, then the address bytes, then the port.
constexpr char IP_ENTRY = '\\';
constexpr char IP6_ENTRY = '/';
constexpr size_t PORT_BYTES = 2;
constexpr int HASH_FACTOR = 101;

// Mixes the address bytes into a bucket number for Remember. The high half is folded in because
// the mask keeps just the low bits, and the mask needs MASTER_HASH_BUCKETS to be a power of two.
// For the bytes 10, 0, 0, 1 the hash is 10303011, folding in 157 and masking with 1023 gives
// bucket 702. Addresses that are neither IPv4 nor IPv6 share bucket 0.
uint32_t HashAddress(const netadr_t& address) {
    if (address.type != NA_IP && address.type != NA_IP6) return 0;
    uint32_t hash = 0;
    for (const uint8_t byte : NET_AdrBytes(address)) hash = hash * HASH_FACTOR + byte;
    return (hash ^ (hash >> 16)) & (MASTER_HASH_BUCKETS - 1);
}

// Adds the address unless it is known already; false for a known one.
bool Remember(const netadr_t& address) {
    masterHash_t& known = cl_browser.known;
    const uint32_t bucket = HashAddress(address);
    // A bucket is a chain of indices into `items`, newest first, that ends at NONE. Different
    // addresses can share a bucket, so the full comparison decides.
    for (int item = known.heads[bucket]; item != masterHash_t::NONE; item = known.items[item].next) {
        if (NET_CompareAdr(known.items[item].address, address)) return false;
    }
    // The bound keeps the write inside `items`. An address that finds no room there is still
    // reported as new.
    if (known.count < MAX_GLOBAL_SERVERS) {
        // The new item must take the old head as its successor before the head is moved to it, or
        // the rest of the chain would be lost.
        known.items[known.count] = {address, known.heads[bucket]};
        known.heads[bucket] = known.count++;
    }
    return true;
}

// Fills the list first, then the overflow, and drops what fits in neither. Repeats are left out by
// Remember while the list has room; addresses for the overflow are stored as they come.
void AddMasterEntry(const netadr_t& address) {
    if (cl_browser.globalCount < MAX_GLOBAL_SERVERS) {
        if (!Remember(address)) return;
        browserServer_t& server = cl_browser.global[cl_browser.globalCount++];
        // The slot may hold a server of an earlier list, so everything is reset except its visible
        // flag, which outlives a refresh.
        server = {.address = address, .ping = PING_NOT_ASKED, .visible = server.visible};
    } else if (cl_browser.overflowCount < MAX_GLOBAL_SERVERS) {
        cl_browser.overflow[cl_browser.overflowCount++] = address;
    }
}

// One entry at the front of `rest`, behind its mark; none when the list ends there.
std::optional<netadr_t> TakeEntry(std::span<const uint8_t>& rest, bool extended, uint32_t scope) {
    // `rest` moves on only when an entry was taken, so a refusal leaves it where it was and the
    // caller's loop ends.
    if (rest.empty()) return std::nullopt;
    const bool ip6 = rest[0] == IP6_ENTRY;
    // The plain answer format has no IPv6 entries, so that mark counts only in an extended answer.
    if (rest[0] != IP_ENTRY && !(extended && ip6)) return std::nullopt;

    const size_t addressBytes = ip6 ? IP6_ADDRESS_BYTES : IP_ADDRESS_BYTES;
    // The mark, the address and the port: 1 + 4 + 2 = 7 bytes for IPv4 and 1 + 16 + 2 = 19 for
    // IPv6.
    const size_t entryBytes = 1 + addressBytes + PORT_BYTES;
    // Another mark must follow, and the list's end mark is no entry.
    if (rest.size() <= entryBytes || (rest[entryBytes] != IP_ENTRY && rest[entryBytes] != IP6_ENTRY))
        return std::nullopt;

    // The packet carries no scope, so an IPv6 server gets the scope of the master that sent it.
    netadr_t address = {.type = ip6 ? NA_IP6 : NA_IP, .scope = ip6 ? scope : 0};
    std::memcpy(address.ip.data(), &rest[1], addressBytes);
    // The port is copied as it came, in network byte order, which is how netadr_t keeps it; the
    // other ports set here are swapped for the same reason.
    std::memcpy(&address.port, &rest[1 + addressBytes], PORT_BYTES);
    rest = rest.subspan(entryBytes);
    return address;
}

// CL_GlobalServers_f stores a master's address under its number. With several masters asked, an
// answer from each of them is accepted and their servers are merged into one list.
bool IsQueriedMaster(const netadr_t& from) {
    return std::ranges::any_of(cl_browser.queriedMasters,
                               [&](const netadr_t& master) { return NET_CompareAdr(master, from); });
}

// Queues one command for each master that is set, so each goes through the single-master path of
// CL_GlobalServers_f. "globalservers 0 68 full" becomes "globalservers 1 68 full", "globalservers
// 2 68 full" and so on.
void QueryAllMasters() {
    bool any = false;
    for (int master = 1; master <= MAX_MASTER_SERVERS; ++master) {
        if (*Cvar_GetStringValue(Str_FormatTemp("sv_master%d", master)) == '\0') continue;
        any = true;
        Cbuf_AddText(Str_Format("globalservers %d %s %s\n", master, Cmd_Argv(2), Cmd_ArgsFrom(3)));
    }
    if (!any) Com_Printf("CL_GlobalServers_f: Error: No master server addresses.\n");
}

// Reads the arguments of the command that is running, so it must be called from within
// CL_GlobalServers_f, after the argument count was checked.
std::string MasterRequest(const netadr_t& master) {
    std::string request;
    if (master.type == NA_IP6 || master.type == NA_MULTICAST6) {
        // An IPv6 master is asked in the extended form, which names the game. When IPv4 is
        // switched off, the word "ipv6" asks for servers of that family alone.
        const bool ip = (Cvar_GetIntegerValue("net_enabled") & NET_USE_IP) != 0;
        request = Str_Format(ip ? "getserversExt %s %s" : "getserversExt %s %s ipv6", GAME_NAME, Cmd_Argv(2));
    } else {
        request = Str_Format("getservers %s", Cmd_Argv(2));
    }
    for (int word = 3; word < Cmd_Argc(); ++word) request += Str_Format(" %s", Cmd_Argv(word));
    return request;
}

// The number is put into the info string as "nettype", and CL_FillServerEntry reads it back from
// there.
const char* NetType(const netadr_t& address) {
    if (address.type == NA_IP6) return "2";
    return address.type == NA_IP || address.type == NA_BROADCAST ? "1" : "0";
}

// The first answer of a query starts the list afresh.
void BeginMasterList() {
    // AWAITING_MASTER is set when a query goes out. Later packets of the same answer, or of
    // another master, find a count of 0 or more and add to the list.
    if (cl_browser.globalCount != AWAITING_MASTER) return;
    cl_browser.globalCount = 0;
    cl_browser.overflowCount = 0;
    // Without this, servers of the previous list would count as known and be left out of the new
    // one.
    cl_browser.known = {};
}

}  // namespace

// Without an info string only the ping changes, and the names and counts from an earlier answer
// stay.
void CL_FillServerEntry(browserServer_t& server, const char* info, int ping) {
    if (info) {
        const auto number = [info](const char* key) { return Str_ToInt(Info_ValueForKey(info, key)); };
        server.clients = number("clients");
        Y_strncpyz(server.hostName, Info_ValueForKey(info, "hostname"));
        Y_strncpyz(server.mapName, Info_ValueForKey(info, "mapname"));
        server.maxClients = number("sv_maxclients");
        Y_strncpyz(server.game, Info_ValueForKey(info, "game"));
        server.gameType = number("gametype");
        server.netType = number("nettype");
        server.minPing = number("minping");
        server.maxPing = number("maxping");
        server.punkbuster = number("punkbuster");
        server.humanPlayers = number("g_humanplayers");
        server.needsPassword = number("g_needpass");
    }
    server.ping = ping;
}

// One server can be in several lists at once, so an answer updates it wherever it is found.
// LANSRC_GLOBAL_UNPINGED needs no turn of its own, as it shares the array of LANSRC_GLOBAL.
void CL_FillServerEntries(const netadr_t& address, const char* info, int ping) {
    for (const int source : {LANSRC_LOCAL, LANSRC_GLOBAL, LANSRC_FAVORITES}) {
        for (browserServer_t& server : CL_ServerList(source).InUse()) {
            if (NET_CompareAdr(server.address, address)) CL_FillServerEntry(server, info, ping);
        }
    }
}

void CL_LocalServers_f() {
    Com_Printf("Scanning for servers on the local network...\n");
    cl_browser.localCount = 0;
    cl_browser.pingSource = LANSRC_LOCAL;
    // A port of 0 marks a free slot for CL_ParseInfoResponse, so the old addresses must go and not
    // just the count. The visible flags are kept.
    for (browserServer_t& server : cl_browser.local) server = {.visible = server.visible};

    // Packets are lost on busy networks, so the whole scan goes out twice.
    for (int round = 0; round < LAN_SCAN_ROUNDS; ++round) {
        // Ports 27960 to 27963, by broadcast and by multicast: 8 packets a round and 16 in all.
        // Servers that answer both rounds are listed once, as CL_ParseInfoResponse skips known
        // addresses.
        for (int port = FIRST_LAN_PORT; port < FIRST_LAN_PORT + LAN_PORTS; ++port) {
            for (const netadrtype_t type : {NA_BROADCAST, NA_MULTICAST6}) {
                const netadr_t to = {.type = type, .port = Endian_Swap16(static_cast<uint16_t>(port))};
                NET_OutOfBandPrint(NS_CLIENT, to, "getinfo xxx");
            }
        }
    }
}

void CL_GlobalServers_f() {
    const int master = Str_ToInt(Cmd_Argv(1));
    // Below this check a master number is from 0 to MAX_MASTER_SERVERS and a protocol argument
    // exists, which MasterRequest and the index into queriedMasters rely on.
    if (Cmd_Argc() < 3 || master < 0 || master > MAX_MASTER_SERVERS) {
        Com_Printf("usage: globalservers <master# 0-%d> <protocol> [keywords]\n", MAX_MASTER_SERVERS);
        return;
    }
    if (master == 0) {
        QueryAllMasters();
        return;
    }

    const std::string name = Cvar_GetStringValue(Str_FormatTemp("sv_master%d", master));
    if (name.empty()) {
        Com_Printf("CL_GlobalServers_f: Error: No master server address given.\n");
        return;
    }
    netadr_t address;
    const adrParseResult_t parsed = NET_StringToAdr(name.c_str(), address, NA_BAD);
    if (parsed == ADR_UNRESOLVED) {
        Com_Printf("CL_GlobalServers_f: Error: could not resolve address of master %s\n", name.c_str());
        return;
    }
    // MASTER_PORT is used only when the cvar's text names no port.
    if (parsed == ADR_DEFAULT_PORT) address.port = Endian_Swap16(MASTER_PORT);

    Com_Printf("Requesting servers from %s (%s)...\n", name.c_str(), NET_AdrToStringWithPort(address));
    // The count becomes -1, so the list reads as empty from here on, though the old entries stay
    // in the array until an answer overwrites them.
    cl_browser.globalCount = AWAITING_MASTER;
    cl_browser.pingSource = LANSRC_GLOBAL;
    // The address must be on record before an answer comes, or CL_ParseServerList would ignore it.
    cl_browser.queriedMasters[master - 1] = address;
    // The request goes through "%s" because it holds words typed by the user, and a percent sign
    // in them must not be read as a format.
    NET_OutOfBandPrint(NS_SERVER, address, "%s", MasterRequest(address).c_str());
}

void CL_ParseServerList(const netadr_t& from, msg_t& message, bool extended) {
    if (!IsQueriedMaster(from)) {
        Com_DevPrintf("Server list from %s, which was not asked. Ignored.\n", NET_AdrToStringWithPort(from));
        return;
    }
    BeginMasterList();

    std::span<const uint8_t> rest = MSG_Bytes(message).subspan(sizeof OUT_OF_BAND_MARKER);
    // Skips the name of the answer up to the first mark. When there is no mark, `rest` becomes
    // empty and the loop below takes nothing.
    const auto start = std::ranges::find_if(
        rest, [extended](uint8_t byte) { return byte == IP_ENTRY || (extended && byte == IP6_ENTRY); });
    rest = rest.subspan(start - rest.begin());

    int count = 0;
    // Stops at the first thing that is no entry, or after MAX_ENTRIES_OF_PACKET entries.
    for (; count < MAX_ENTRIES_OF_PACKET; ++count) {
        const std::optional<netadr_t> address = TakeEntry(rest, extended, from.scope);
        if (!address) break;
        AddMasterEntry(*address);
    }
    // The first number counts the entries read, repeats included; the total counts what is now in
    // the list and the overflow.
    Com_Printf("getserversResponse:%3d servers parsed (total %d)\n", count,
               cl_browser.globalCount + cl_browser.overflowCount);
}

// An answer is either the reply to a ping in one of the slots, or a new server found by the local
// scan. The slots are tried first, and a match ends the work.
void CL_ParseInfoResponse(const netadr_t& from, msg_t& message) {
    char info[INFO_STRING_SIZE];
    Y_strncpyz(info, MSG_ReadString(message));
    const int protocol = Str_ToInt(Info_ValueForKey(info, "protocol"));
    if (protocol != PROTOCOL_LEGACY && protocol != PROTOCOL_CURRENT) {
        Com_DevPrintf("Different protocol info packet: %s\n", info);
        return;
    }

    for (pingSlot_t& slot : cl_browser.pings) {
        // Passes over free slots, slots that have their answer already, and slots for other
        // servers.
        if (slot.address.port == 0 || slot.time != 0 || !NET_CompareAdr(slot.address, from)) continue;
        // At least 1, because a time of 0 means that no answer came. A reply within the same
        // millisecond thus counts as 1 ms.
        slot.time = std::max(1, Math_WrapSubtract(NET_Milliseconds(), slot.startTime));
        if (Cvar_IsOn(com.developer)) Com_Printf("ping time %dms from %s\n", slot.time, NET_AdrToStringWithPort(from));
        // The family is taken from the sender's address, and must be set before the info is stored
        // and handed to the lists.
        Info_SetValueForKey(info, "nettype", NetType(from));
        slot.info = info;
        CL_FillServerEntries(from, info, slot.time);
        return;
    }

    // An answer that matches no ping slot is a discovery only while the local network is the
    // source being pinged.
    if (cl_browser.pingSource != LANSRC_LOCAL) return;
    const std::span<browserServer_t> listed = CL_ServerList(LANSRC_LOCAL).InUse();
    if (std::ranges::any_of(listed,
                            [&](const browserServer_t& server) { return NET_CompareAdr(server.address, from); }))
        return;
    // The first slot without a port is free. CL_LocalServers_f clears the array, after which slots
    // fill from the front, so the count below is the slot's index plus one.
    const auto free = std::ranges::find(cl_browser.local, uint16_t{0},
                                        [](const browserServer_t& server) { return server.address.port; });
    if (free == cl_browser.local.end()) {
        Com_DevPrintf("MAX_OTHER_SERVERS hit, dropping infoResponse\n");
        return;
    }
    *free = {.address = from, .ping = PING_NOT_ASKED, .visible = free->visible};
    cl_browser.localCount = static_cast<int32_t>(free - cl_browser.local.begin()) + 1;

    // What follows the info string in the packet, if anything, is printed for the user without its
    // last line break.
    std::string note = MSG_ReadString(message);
    if (note.empty()) return;
    if (note.ends_with('\n')) note.pop_back();
    Com_Printf("%s: %s\n", NET_AdrToStringWithPort(from), note.c_str());
}
