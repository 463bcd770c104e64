/*
 * Announces a public dedicated server to the configured master servers. SV_SendHeartbeats does
 * nothing until `svs.nextHeartbeatTime` is reached, then sets it five minutes ahead and goes
 * through the masters. Their addresses are kept between heartbeats, as looking up a name is slow,
 * and SV_ScheduleHeartbeat makes the next call send at once.
 */
#include "server/masters.h"

#include <utility>

#include "base/bytes.h"
#include "base/print.h"
#include "common/state.h"
#include "network/sockets.h"
#include "server/variables.h"

namespace {

constexpr int HEARTBEAT_MSEC = 5 * 60 * 1000;
constexpr int RESOLVE_MSEC = 24 * 60 * 60 * 1000;
constexpr const char* HEARTBEAT_GAME = "VoxarArena-1";

struct master_t {
    netadr_t ip;
    netadr_t ip6;
};

std::array<master_t, MAX_MASTER_SERVERS> masters;

// NA_BAD when the name has no address of the family.
netadr_t Resolve(const char* name, netadrtype_t family) {
    Com_Printf(family == NA_IP ? "Resolving %s (IPv4)\n" : "Resolving %s (IPv6)\n", name);
    netadr_t address;
    const adrParseResult_t result = NET_StringToAdr(name, address, family);
    // Only for a name that brought no port of its own.
    if (result == ADR_DEFAULT_PORT) address.port = Endian_Swap16(MASTER_PORT);

    if (result == ADR_UNRESOLVED)
        Com_Printf(family == NA_IP ? "%s has no IPv4 address.\n" : "%s has no IPv6 address.\n", name);
    else
        Com_Printf("%s resolved to %s\n", name, NET_AdrToStringWithPort(address));
    return address;
}

void SendHeartbeat(int index, int families) {
    cvar_t& name = *sv_vars.masters[index];
    master_t& master = masters[index];
    if (*name.text == '\0') return;

    // A lookup is due when the name has changed or a day has passed. The time is set even if the
    // lookup fails, so a bad name isn't tried again at each heartbeat.
    if (std::exchange(name.modified, false) || SV_Since(svs.masterResolveTimes[index]) >= 0) {
        svs.masterResolveTimes[index] = Math_WrapAdd(svs.time, RESOLVE_MSEC);
        // A family that is switched off gets an empty address, which replaces one found earlier.
        master.ip = families & NET_USE_IP ? Resolve(name.text, NA_IP) : netadr_t{};
        master.ip6 = families & NET_USE_IP6 ? Resolve(name.text, NA_IP6) : netadr_t{};
    }
    if (master.ip.type == NA_BAD && master.ip6.type == NA_BAD) return;

    Com_Printf("Sending heartbeat to %s\n", name.text);
    for (const netadr_t& address : {master.ip, master.ip6})
        NET_OutOfBandPrint(NS_SERVER, address, "heartbeat %s\n", HEARTBEAT_GAME);
}

}  // namespace

void SV_ScheduleHeartbeat() {
    svs.nextHeartbeatTime = svs.time;
}

void SV_SendHeartbeats() {
    if (com.dedicated->intValue != DEDICATED_PUBLIC || SV_Since(svs.nextHeartbeatTime) < 0) return;
    const int families = Cvar_GetIntegerValue("net_enabled") & (NET_USE_IP | NET_USE_IP6);
    if (families == 0) return;

    svs.nextHeartbeatTime = Math_WrapAdd(svs.time, HEARTBEAT_MSEC);
    for (int index = 0; index < MAX_MASTER_SERVERS; ++index) SendHeartbeat(index, families);
}

void SV_FinalHeartbeats() {
    for (int i = 0; i < 2; ++i) {
        // SV_SendHeartbeats moves the next time ahead, so without scheduling anew the second round
        // would send nothing.
        SV_ScheduleHeartbeat();
        SV_SendHeartbeats();
    }
}
