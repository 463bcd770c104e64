/*
 * Opens, reads, writes and closes the UDP sockets, whose state is all in `net`. NET_Config
 * compares the settings with that state and, when they differ, drops everything and builds it anew
 * through OpenSockets. NET_Sleep waits on the sockets and NET_GetPacket drains them into the
 * server's or the client's hook, while Sys_SendPacket chooses a socket by the size of the address.
 * When a SOCKS relay is open, NA_IP packets go out through it, and what comes from its address is
 * unwrapped on receipt. Multicast membership is wanted and held separately, so that it survives a
 * reopening.
 */
#include "network/sockets.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "base/bytes.h"
#include "base/error.h"
#include "base/print.h"
#include "base/random.h"
#include "base/text.h"
#include "common/state.h"
#include "network/packet.h"
#include "network/resolver.h"
#include "network/socks.h"
#include "platform/system.h"

namespace {

constexpr int PORTS_TRIED = 10;
constexpr uint8_t MULTICAST_PREFIX = 0xff;

// A wait that keeps failing fails in every frame; it is told of at most this often.
constexpr int WAIT_WARNING_MSEC = 60'000;
std::optional<int> lastWaitWarning;

void WarnOfFailedWait() {
    const int now = Sys_Milliseconds();
    // The unsigned difference gives the time passed even after the millisecond clock has wrapped
    // to negative values.
    if (lastWaitWarning && static_cast<uint32_t>(now) - static_cast<uint32_t>(*lastWaitWarning) < WAIT_WARNING_MSEC)
        return;
    lastWaitWarning = now;
    Com_Printf("^3Warning: select() syscall failed: %s\n", Sys_SocketErrorName().c_str());
}

struct variables_t {
    cvar_t* enabled;
    cvar_t* ip;
    cvar_t* port;
    cvar_t* ip6;
    cvar_t* port6;
    cvar_t* mcast6addr;
    cvar_t* mcast6iface;
    cvar_t* socksEnabled;
    cvar_t* socksServer;
    cvar_t* socksPort;
    cvar_t* socksUsername;
    cvar_t* socksPassword;
    cvar_t* dropsim;
} vars;

struct sockets_t {
    bool on = false;
    Socket ip;
    Socket ip6;
    std::optional<socksRelay_t> relay;

    socketAddress_t group = {FAMILY_IP6};
    uint32_t groupInterface = 0;
    bool joined = false;
    Socket multicast;  // open only where the IPv6 socket cannot hear the group itself
} net;

// It outlasts the sockets, so that a server is found again after net_restart.
bool membershipWanted = false;

void RegisterVariables() {
    constexpr uint32_t SAVED = CVAR_LATCHED | CVAR_ARCHIVE | CVAR_ARCHIVE_IF_CHANGED;
    vars = {
        .enabled = Cvar_GetInteger("net_enabled", "3", SAVED | CVAR_KEEP_ON_RESTART, nullptr, nullptr),
        .ip = Cvar_Get("net_ip", "0.0.0.0", CVAR_LATCHED),
        .port = Cvar_GetInteger("net_port", "27960", CVAR_LATCHED | CVAR_KEEP_ON_RESTART, "0", "65535"),
        .ip6 = Cvar_Get("net_ip6", "::", CVAR_LATCHED),
        .port6 = Cvar_GetInteger("net_port6", "27960", CVAR_LATCHED | CVAR_KEEP_ON_RESTART, "0", "65535"),
        .mcast6addr = Cvar_Get("net_mcast6addr", "ff04::5e11:a0c3:2b77:9d40", SAVED),
        .mcast6iface = Cvar_Get("net_mcast6iface", "0", SAVED),
        .socksEnabled = Cvar_GetInteger("net_socksEnabled", "0", SAVED, "0", "1"),
        .socksServer = Cvar_Get("net_socksServer", "", SAVED),
        .socksPort = Cvar_GetInteger("net_socksPort", "1080", SAVED, "0", "65535"),
        .socksUsername = Cvar_Get("net_socksUsername", "", SAVED),
        .socksPassword = Cvar_Get("net_socksPassword", "", CVAR_LATCHED | CVAR_HIDDEN_FROM_VM),
        .dropsim = Cvar_Get("net_dropsim", "", CVAR_TEMPORARY),
    };
    vars.socksPassword->flags &= ~CVAR_ARCHIVE;  // which "seta" would have given it
    Cvar_SetDescription(vars.enabled, "Networking options, bitmask:\n 1 - enable IPv4\n 2 - enable IPv6\n"
                                      " 4 - prioritize IPv6 connections over IPv4\n 8 - disable IPv6 multicast");
}

// Whether a setting has changed since the last call.
bool TakeChanges() {
    // The loop must reach every variable, since a flag left set would cause another reopening at
    // the next NET_Config. dropsim is left out: it is read for each packet and needs no new
    // sockets.
    bool changed = false;
    for (cvar_t* var : {vars.enabled, vars.ip, vars.port, vars.ip6, vars.port6, vars.mcast6addr, vars.mcast6iface,
                        vars.socksEnabled, vars.socksServer, vars.socksPort, vars.socksUsername, vars.socksPassword})
        changed |= std::exchange(var->modified, false);
    return changed;
}

bool IsEnabled(netEnabled_t bit) {
    return (vars.enabled->intValue & bit) != 0;
}

void AnnounceSocket(socketFamily_t family, const char* host, int port) {
    if (family == FAMILY_IP)
        Com_Printf("Opening IP socket: %s:%i\n", *host ? host : "0.0.0.0", port);
    else if (*host && !std::strchr(host, ':'))
        Com_Printf("Opening IP6 socket: %s:%i\n", host, port);
    else
        Com_Printf("Opening IP6 socket: [%s]:%i\n", *host ? host : "::", port);
}

struct openResult_t {
    Socket socket;
    bool familyMissing = false;  // no other port will do better
};

// An empty host is any address, and port 0 is any port.
openResult_t OpenSocket(socketFamily_t family, const char* host, int port) {
    const char* caller = family == FAMILY_IP ? "NET_IPSocket" : "NET_IP6Socket";
    const auto fail = [&](const char* step) {
        // The error code is taken before anything is printed, because later system calls may
        // replace it.
        const bool familyMissing = Sys_SocketError() == SOCKERR_NO_FAMILY;
        Com_Printf("WARNING: %s: %s: %s\n", caller, step, Sys_SocketErrorName().c_str());
        return openResult_t{.familyMissing = familyMissing};
    };
    AnnounceSocket(family, host, port);

    Socket socket{family, SOCKET_DATAGRAM};
    if (!socket) return fail("socket");
    if (!socket.SetNonBlocking()) return fail("ioctl FIONBIO");
    if (family == FAMILY_IP && !socket.AllowBroadcast())
        Com_Printf("WARNING: NET_IPSocket: setsockopt SO_BROADCAST: %s\n", Sys_SocketErrorName().c_str());
    if (family == FAMILY_IP6 && !socket.RefuseMappedIP())
        Com_DevPrintf("WARNING: NET_IP6Socket: setsockopt IPV6_V6ONLY: %s\n", Sys_SocketErrorName().c_str());

    auto address = *host ? Sys_StringToSockaddr(host, family) : socketAddress_t{family};
    if (!address) return {};
    address->port = Endian_Swap16(static_cast<uint16_t>(port));
    if (!socket.Bind(*address)) return fail("bind");
    return {std::move(socket)};
}

// Leaves the port that it got in the variable.
Socket OpenOnFreePort(socketFamily_t family, const cvar_t& host, const cvar_t& port) {
    // With net_port 27960 the ports 27960 to 27969 are tried; with 65530 the range ends at 65535
    // after six.
    const int lastPort = std::min(port.intValue + PORTS_TRIED - 1, int{UINT16_MAX});
    for (int candidate = port.intValue; candidate <= lastPort; ++candidate) {
        openResult_t result = OpenSocket(family, host.text, candidate);
        if (result.familyMissing) break;
        if (!result.socket) continue;

        // BoundAddress tells the real port, which differs from the candidate when that was 0.
        // Setting the variable marks it as modified, and the TakeChanges at the end of OpenSockets
        // clears that again.
        Cvar_SetInteger(port.name, Endian_Swap16(result.socket.BoundAddress().port));
        return std::move(result.socket);
    }

    Com_Printf(family == FAMILY_IP ? "WARNING: Couldn't bind to a v4 ip address.\n"
                                   : "WARNING: Couldn't bind to a v6 ip address.\n");
    return {};
}

void ResolveMulticastGroup() {
    const char* name = vars.mcast6addr->text;
    const auto group = *name ? Sys_StringToSockaddr(name, FAMILY_IP6) : std::nullopt;
    if (!group) {
        Com_Printf(
            "WARNING: NET_JoinMulticast6: Incorrect multicast address given, please set cvar %s to a sane value.\n",
            vars.mcast6addr->name);
        // Adding the bit keeps the other options, so 3 becomes 11. With it set, NET_JoinMulticast6
        // and sends to NA_MULTICAST6 return early and never use the unset group.
        Cvar_SetInteger(vars.enabled->name, vars.enabled->intValue | NET_NO_MULTICAST6);
        return;
    }
    // Only the IP is kept; the port is filled in by Sys_SendPacket for each packet.
    net.group = {FAMILY_IP6, group->ip};
    net.groupInterface = vars.mcast6iface->intValue;
}

void OpenSockets() {
    // Set even if no socket opens below: it records what was asked for, so that NET_Config does
    // not try again until a setting changes.
    net.on = true;
    NET_FindLocalAddresses();

    if (IsEnabled(NET_USE_IP6)) net.ip6 = OpenOnFreePort(FAMILY_IP6, *vars.ip6, *vars.port6);
    if (IsEnabled(NET_USE_IP)) net.ip = OpenOnFreePort(FAMILY_IP, *vars.ip, *vars.port);
    if (net.ip && Cvar_IsOn(vars.socksEnabled)) {
        const socksSettings_t settings = {vars.socksServer->text, static_cast<uint16_t>(vars.socksPort->intValue),
                                          vars.socksUsername->text, vars.socksPassword->text};
        // The relay is asked for after the IPv4 socket is bound, as the request names its port.
        // That port is already big-endian and is passed on unswapped.
        net.relay = NET_OpenSocks(settings, net.ip.BoundAddress().port);
    }

    // The group must be known before the join that follows.
    ResolveMulticastGroup();
    if (membershipWanted) NET_JoinMulticast6();
    TakeChanges();  // those made here
}

bool SimulatesLoss() {
    const float percent = vars.dropsim->floatValue;
    // At 25, a packet is dropped when the random number is below a quarter of RAND_LIMIT. Values
    // of 0 or less and above 100 drop nothing.
    return percent > 0 && percent <= 100 && static_cast<float>(Rand_Shared()) < percent * (RAND_LIMIT / 100.0f);
}

enum receipt_t { RECEIVED, NOTHING_WAITS, REFUSED };

receipt_t Receive(const Socket& socket, msg_t& msg, netadr_t& from) {
    socketAddress_t source;
    const int length = socket.ReceiveFrom({msg.data, MAX_MSGLEN}, source);
    if (length < 0) {
        const socketError_t error = Sys_SocketError();
        // An empty queue is the normal end of reading a non-blocking socket, and a reset can be
        // the echo of an earlier send to a closed port, so neither is reported.
        if (error != SOCKERR_WOULD_BLOCK && error != SOCKERR_RESET)
            Com_Printf("NET_GetPacket: %s\n", Sys_SocketErrorName().c_str());
        return NOTHING_WAITS;
    }

    msg.curSize = length;
    if (net.relay && source == net.relay->address) {
        const auto relayedLength = NET_UnwrapRelayed(MSG_Bytes(msg), source);
        if (!relayedLength) return REFUSED;
        msg.curSize = static_cast<int>(*relayedLength);
    }

    from = NET_FromSocketAddress(source);
    // The test uses the length as received, before the relay header was taken off. A datagram that
    // fills all MAX_MSGLEN bytes may have been cut short, so it is refused.
    if (length < MAX_MSGLEN) return RECEIVED;
    Com_Printf("Oversize packet from %s\n", NET_AdrToString(from));
    return REFUSED;
}

// Bit i of `ready` stands for sockets[i]. A packet's handler may close any of them.
void NET_GetPacket(std::span<const Socket* const> sockets, unsigned ready) {
    std::array<uint8_t, MAX_RECEIVED_MSGLEN> storage;
    for (;;) {
        msg_t msg;
        MSG_Init(msg, storage);
        netadr_t from;

        receipt_t receipt = NOTHING_WAITS;
        // Each round starts again at the first socket, so IPv4 is drained before IPv6 and the
        // multicast socket comes last. The pointers stay valid when a handler reopens the network,
        // since they point to the members of `net`; the socket itself is tested anew each time.
        for (size_t i = 0; i < sockets.size() && receipt == NOTHING_WAITS; ++i)
            if (ready & 1u << i && *sockets[i]) receipt = Receive(*sockets[i], msg, from);
        // A refused packet ends the loop just as empty sockets do; whatever still waits is picked
        // up by the next NET_Sleep.
        if (receipt != RECEIVED) return;
        if (SimulatesLoss()) continue;

        const bool serving = Cvar_IsOn(com.sv_running) || Cvar_IsOn(com.dedicated);
        (serving ? net_hooks.serverPacket : net_hooks.clientPacket)(from, msg);
    }
}

// An IPv6 socket that is bound to one address of an interface does not receive what is sent to a group.
bool HearsGroups(const socketAddress_t& bound) {
    // True when bound to a group itself, such as ff04::1, or to the any address ::, and false for
    // one like fe80::1.
    return bound.ip[0] == MULTICAST_PREFIX || bound.ip == socketAddress_t{}.ip;
}

bool JoinGroup(const Socket& socket) {
    if (net.groupInterface != 0 && !socket.SetMulticastInterface(net.groupInterface)) {
        Com_Printf("NET_JoinMulticast6: Couldn't set scope on multicast socket: %s\n", Sys_SocketErrorName().c_str());
        // A separate multicast socket exists only for the group, so the failure ends the attempt.
        // The main IPv6 socket goes on and still tries to join.
        if (net.multicast) return false;
    }
    if (socket.SetMembership(net.group, net.groupInterface, true)) return true;

    Com_Printf("NET_JoinMulticast6: Couldn't join multicast group: %s\n", Sys_SocketErrorName().c_str());
    return false;
}

}  // namespace

void NET_Init() {
    if (const int error = Sys_StartSockets(); error != 0) {
        Com_Printf("^3WARNING: Winsock initialization failed, returned %d\n", error);
        return;
    }
    Com_DevPrintf("Winsock Initialized\n");

    // Runs only after the platform's sockets have started; on failure net_restart is not
    // registered either.
    NET_Config(true);
    Cmd_AddCommand("net_restart", [] { NET_Config(true); });
}

void NET_Config(bool enable) {
    RegisterVariables();
    // Must follow RegisterVariables, which fills the pointers it reads. It is called even when the
    // network is being turned off, so the flags are used up either way.
    const bool changed = TakeChanges();
    enable = enable && Cvar_IsOn(vars.enabled);
    // A net_enabled of 0 turns a request to open into one to close. Nothing happens when the state
    // is already as wanted and no setting changed.
    if (enable == net.on && !changed) return;

    // Closes the old sockets before the new ones open; otherwise they would still hold the ports,
    // and OpenOnFreePort would move on to the next.
    net = {};
    if (enable) OpenSockets();
}

bool NET_Sleep(int microseconds) {
    // The order fixes which bit of the result belongs to which socket, and NET_GetPacket relies on
    // the same array.
    const Socket* const sockets[] = {&net.ip, &net.ip6, &net.multicast};
    const auto ready = Sys_WaitForSockets(sockets, std::max(microseconds, 0));
    if (!ready) WarnOfFailedWait();
    // A failed wait counts as one in which nothing arrived.
    if (ready.value_or(0) == 0) return true;

    NET_GetPacket(sockets, *ready);
    return false;
}

void Sys_SendPacket(std::span<const uint8_t> packet, const netadr_t& to) {
    const size_t addressSize = NET_AdrBytes(to).size();
    if (addressSize == 0) Com_Error(ERROR_FATAL, "Sys_SendPacket: bad address type %i", to.type);

    const Socket& socket = addressSize == IP_ADDRESS_BYTES ? net.ip : net.ip6;
    if (!socket || (to.type == NA_MULTICAST6 && IsEnabled(NET_NO_MULTICAST6))) return;

    socketAddress_t target = to.type == NA_MULTICAST6 ? net.group : NET_ToSocketAddress(to);
    target.port = to.port;
    // Only NA_IP goes through the relay; broadcasts leave the IPv4 socket directly.
    const bool sent = net.relay && to.type == NA_IP ? NET_SendThroughRelay(*net.relay, socket, packet, target)
                                                    : socket.SendTo(packet, target) >= 0;
    if (sent) return;

    // Some links, such as dial-up ones, have no broadcast address.
    const socketError_t error = Sys_SocketError();
    if (error == SOCKERR_WOULD_BLOCK || (error == SOCKERR_NO_ADDRESS && to.type == NA_BROADCAST)) return;
    Com_Printf("Sys_SendPacket: %s\n", Sys_SocketErrorName().c_str());
}

void NET_JoinMulticast6() {
    // Recorded before the early return, so that a call made while IPv6 is closed still takes
    // effect when OpenSockets runs.
    membershipWanted = true;
    if (!net.ip6 || net.joined || IsEnabled(NET_NO_MULTICAST6)) return;

    const socketAddress_t bound = net.ip6.BoundAddress();
    // The extra socket is bound to the group on the port of the main one, so that a sender needs
    // to know just one port. If it cannot be opened, the join below falls back to the main socket.
    if (!HearsGroups(bound))
        net.multicast = OpenSocket(FAMILY_IP6, vars.mcast6addr->text, Endian_Swap16(bound.port)).socket;

    net.joined = JoinGroup(net.multicast ? net.multicast : net.ip6);
    if (!net.joined) net.multicast = {};
}

void NET_LeaveMulticast6() {
    // Closing a socket ends its memberships, so only the main socket, which stays open, has to
    // leave explicitly.
    if (net.joined && !net.multicast) net.ip6.SetMembership(net.group, net.groupInterface, false);
    net.multicast = {};
    net.joined = membershipWanted = false;
}
