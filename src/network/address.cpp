/*
 * Turns text into network addresses and back, compares addresses, and decides which count as
 * local. Text is split into host and port, the host goes through the resolver, and one result of a
 * suitable family becomes a netadr_t. Ports are kept byte-swapped in it, and swapped again for
 * printing. NET_FindLocalAddresses fills the list that NET_IsLANAdr also consults; before that,
 * loopback and the fixed private ranges alone decide.
 */
#include "network/address.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/print.h"
#include "base/text.h"
#include "common/cvar.h"
#include "network/resolver.h"
#include "network/sockets.h"

namespace {

constexpr size_t MAX_LOCAL_ADDRESSES = 32;
constexpr size_t ADDRESS_TEXT_SIZE = 80;  // the longest IPv6 address, with a scope and a port

struct addressRange_t {
    netadr_t first;
    int prefixBits;
};

constexpr addressRange_t PRIVATE_RANGES[] = {
    {{NA_IP, {10}}, 8},        {{NA_IP, {127}}, 8},          {{NA_IP, {172, 16}}, 12},
    {{NA_IP, {192, 168}}, 16}, {{NA_IP6, {0xfe, 0x80}}, 10}, {{NA_IP6, {0xfc}}, 7},
};

std::vector<netadr_t> localAddresses;

// Both are views into the text that was split and last no longer than it. A port that is present
// may still be empty, as after "host:".
struct hostAndPort_t {
    std::string_view host;
    std::optional<std::string_view> port;
};

hostAndPort_t SplitHostAndPort(std::string_view text) {
    constexpr size_t NONE = std::string_view::npos;
    // Two or more colons without a bracket are taken for a bare IPv6 address, so "::1" has no
    // port, while "host:80" and "[::1]:80" have one.
    if (!text.starts_with('[') && Str_CountChar(text, ':') < 2) {
        const size_t colon = text.find(':');
        if (colon == NONE) return {text};
        return {text.substr(0, colon), text.substr(colon + 1)};
    }

    if (text.starts_with('[')) text.remove_prefix(1);
    const size_t bracket = text.find(']');
    // The test for a missing bracket must come first, as substr throws for a start of npos. As a
    // length, npos just takes the whole text.
    if (bracket == NONE || !text.substr(bracket).starts_with("]:")) return {text.substr(0, bracket)};
    return {text.substr(0, bracket), text.substr(bracket + 2)};
}

socketFamily_t FamilyOf(netadrtype_t type) {
    if (type == NA_IP) return FAMILY_IP;
    return type == NA_IP6 ? FAMILY_IP6 : FAMILY_ANY;
}

// Best first. Before the network has started both are allowed.
std::vector<socketFamily_t> AllowedFamilies() {
    const cvar_t* var = Cvar_FindVar("net_enabled");
    const int enabled = var ? var->intValue : NET_USE_IP | NET_USE_IP6;

    std::vector<socketFamily_t> families;
    if (enabled & NET_USE_IP) families.push_back(FAMILY_IP);
    if (enabled & NET_USE_IP6) families.push_back(FAMILY_IP6);
    // Has no effect with fewer than two families. With neither enabled the list is empty, and a
    // lookup for any family finds nothing.
    if (enabled & NET_PREFER_IP6) std::ranges::reverse(families);
    return families;
}

std::string HostText(const netadr_t& address) {
    switch (address.type) {
    case NA_BOT: return "bot";
    case NA_LOOPBACK: return "loopback";
    case NA_BROADCAST: return "broadcast";
    case NA_MULTICAST6: return "multicast";
    case NA_IP:
    case NA_IP6: return Sys_FormatHost(NET_ToSocketAddress(address));
    default: return "none";
    }
}

}  // namespace

// The result points into `address`, so it must not be taken from a temporary that ends first.
// Types without an address, such as loopback, give an empty span.
std::span<const uint8_t> NET_AdrBytes(const netadr_t& address) {
    if (address.type == NA_IP6 || address.type == NA_MULTICAST6) return address.ip;
    return std::span{address.ip}.first(address.type == NA_IP || address.type == NA_BROADCAST ? IP_ADDRESS_BYTES : 0);
}

socketAddress_t NET_ToSocketAddress(const netadr_t& address) {
    // The address is written out here, so whatever the ip field of a broadcast address holds is
    // ignored. Converted back, it is a plain NA_IP.
    if (address.type == NA_BROADCAST) return {FAMILY_IP, {255, 255, 255, 255}, address.port};
    return {FamilyOf(address.type), address.ip, address.port, address.scope};
}

netadr_t NET_FromSocketAddress(const socketAddress_t& address) {
    const netadrtype_t type = address.family == FAMILY_IP ? NA_IP : NA_IP6;
    return {.type = type, .ip = address.ip, .port = address.port, .scope = address.scope};
}

std::optional<socketAddress_t> Sys_StringToSockaddr(const char* host, socketFamily_t family) {
    const resolution_t resolution = Sys_ResolveHost(host, family);
    if (resolution.failed) {
        Com_Printf("%s: Error resolving %s: %s\n", __func__, host,
                   resolution.unknownHost ? "Unknown host." : resolution.error.c_str());
        return std::nullopt;
    }

    // The preferred family outranks the resolver's order: if an IPv6 result comes before an IPv4
    // one, IPv4 is still chosen unless net_enabled says otherwise. A family that the caller names
    // is searched for without regard to that setting.
    for (const socketFamily_t wanted : family == FAMILY_ANY ? AllowedFamilies() : std::vector{family}) {
        const auto found = std::ranges::find(resolution.addresses, wanted, &socketAddress_t::family);
        if (found != resolution.addresses.end()) return *found;
    }
    Com_Printf("%s: Error resolving %s: No address of required type found.\n", __func__, host);
    return std::nullopt;
}

bool Sys_StringToAdr(const char* host, netadr_t& address, netadrtype_t family) {
    const auto resolved = Sys_StringToSockaddr(host, FamilyOf(family));
    // A failure clears the address, so the caller never keeps the old one.
    address = resolved ? NET_FromSocketAddress(*resolved) : netadr_t{};
    return resolved.has_value();
}

adrParseResult_t NET_StringToAdr(const char* text, netadr_t& address, netadrtype_t family) {
    // Matches the bare word; "localhost:80" goes on to the resolver and becomes an ordinary
    // address.
    if (Str_Equal(text, "localhost")) {
        address = {.type = NA_LOOPBACK};
        return ADR_WITH_PORT;
    }

    const auto [host, port] = SplitHostAndPort(std::string_view{text}.substr(0, MAX_STRING_CHARS - 1));
    // The host is copied because its view may end at a colon or bracket, not at a terminator. The
    // port is set afterwards, since this call overwrites the whole address.
    if (!Sys_StringToAdr(std::string{host}.c_str(), address, family)) return ADR_UNRESOLVED;

    address.port = Endian_Swap16(port ? static_cast<uint16_t>(Str_ToInt(*port)) : DEFAULT_PORT);
    return port ? ADR_WITH_PORT : ADR_DEFAULT_PORT;
}

// The text lasts until the next call, so two calls within one print would show the same address.
// NET_AdrToStringWithPort has a buffer of its own.
const char* NET_AdrToString(const netadr_t& address) {
    static char text[ADDRESS_TEXT_SIZE];
    Y_strncpyz(text, HostText(address));
    return text;
}

const char* NET_AdrToStringWithPort(const netadr_t& address) {
    static char text[ADDRESS_TEXT_SIZE];
    const std::string host = HostText(address);
    if (address.type == NA_IP || address.type == NA_IP6)
        Com_sprintf(text, address.type == NA_IP ? "%s:%hu" : "[%s]:%hu", host.c_str(), Endian_Swap16(address.port));
    else
        Y_strncpyz(text, host);
    return text;
}

bool NET_CompareBaseAdrMask(const netadr_t& a, const netadr_t& b, int prefixBits) {
    if (a.type != b.type) return false;
    if (a.type == NA_LOOPBACK) return true;
    if (a.type != NA_IP && a.type != NA_IP6) {
        Com_Printf("%s: bad address type\n", __func__);
        return false;
    }

    // Capping the prefix at the address's length lets NET_CompareBaseAdr pass the IPv6 length for
    // both families.
    const size_t bits = std::min<size_t>(prefixBits, NET_AdrBytes(a).size() * 8);
    const size_t wholeBytes = bits / 8;
    if (!std::equal(a.ip.begin(), a.ip.begin() + wholeBytes, b.ip.begin())) return false;
    // Compares the bits left over. For a prefix of 12, the second bytes 16 and 31 differ by 15,
    // which shifted right by 4 is 0, a match; 16 and 32 differ by 48, which leaves 3. When no bits
    // are left over, the first test also avoids reading past the last byte.
    return bits % 8 == 0 || (a.ip[wholeBytes] ^ b.ip[wholeBytes]) >> (8 - bits % 8) == 0;
}

bool NET_CompareBaseAdr(const netadr_t& a, const netadr_t& b) {
    return NET_CompareBaseAdrMask(a, b, IP6_ADDRESS_BYTES * 8);
}

bool NET_CompareAdr(const netadr_t& a, const netadr_t& b) {
    return NET_CompareBaseAdr(a, b) && (a.type == NA_LOOPBACK || a.port == b.port);
}

bool NET_IsLANAdr(const netadr_t& address) {
    const auto holdsIt = [&](const addressRange_t& range) {
        // The range goes first so that an address of another type, such as a bot's, fails the type
        // comparison without a message.
        return NET_CompareBaseAdrMask(range.first, address, range.prefixBits);
    };
    const auto isIt = [&](const netadr_t& local) { return NET_CompareBaseAdr(local, address); };
    return NET_IsLoopbackAdr(address) || std::ranges::any_of(PRIVATE_RANGES, holdsIt) ||
           std::ranges::any_of(localAddresses, isIt);
}

void NET_FindLocalAddresses() {
    // Cleared before the early return, so a host without a name ends with an empty list, not the
    // previous one.
    localAddresses.clear();
    const std::string name = Sys_HostName();
    if (name.empty()) return;

    Com_Printf("Hostname: %s\n", name.c_str());
    const resolution_t resolution = Sys_ResolveHost(name.c_str(), FAMILY_ANY);
    for (const socketAddress_t& address : resolution.addresses)
        if (localAddresses.size() < MAX_LOCAL_ADDRESSES) localAddresses.push_back(NET_FromSocketAddress(address));
    NET_PrintLocalAddresses();
}

void NET_PrintLocalAddresses() {
    for (const netadr_t& address : localAddresses)
        Com_Printf(address.type == NA_IP ? "IP: %s\n" : "IP6: %s\n", NET_AdrToString(address));
}
