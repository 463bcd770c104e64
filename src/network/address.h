// Network addresses: their record, their text, and how they compare.
#pragma once

#include <array>
#include <cstdint>
#include <span>

constexpr uint16_t DEFAULT_PORT = 27960;

enum netadrtype_t : int32_t {
    NA_BAD,  // no address; as the family to resolve, either one
    NA_BOT,
    NA_LOOPBACK,
    NA_BROADCAST,
    NA_IP,
    NA_IP6,
    NA_MULTICAST6,
};

constexpr int IP_ADDRESS_BYTES = 4;
constexpr int IP6_ADDRESS_BYTES = 16;

// The server cache file holds these.
struct netadr_t {
    netadrtype_t type = NA_BAD;
    std::array<uint8_t, IP6_ADDRESS_BYTES> ip = {};  // IPv4 uses the first four
    uint16_t port = 0;                               // big-endian
    uint16_t padding = 0;
    uint32_t scope = 0;  // of an IPv6 address
};
static_assert(sizeof(netadr_t) == 28);

// The bytes of `ip` that count: 4, 16, or none.
std::span<const uint8_t> NET_AdrBytes(const netadr_t& address);

enum adrParseResult_t { ADR_UNRESOLVED, ADR_WITH_PORT, ADR_DEFAULT_PORT };

// Resolves "host", "host:port" or "[host]:port", which may block. "localhost" is the loopback address.
adrParseResult_t NET_StringToAdr(const char* text, netadr_t& address, netadrtype_t family);

// The same for a host alone; the port is 0. A failure is printed.
bool Sys_StringToAdr(const char* host, netadr_t& address, netadrtype_t family);

// Each text is valid until the same function is called again.
const char* NET_AdrToString(const netadr_t& address);
const char* NET_AdrToStringWithPort(const netadr_t& address);

// The leading bits, the whole host, and host and port.
bool NET_CompareBaseAdrMask(const netadr_t& a, const netadr_t& b, int prefixBits);
bool NET_CompareBaseAdr(const netadr_t& a, const netadr_t& b);
bool NET_CompareAdr(const netadr_t& a, const netadr_t& b);

constexpr bool NET_IsLoopbackAdr(const netadr_t& address) {
    return address.type == NA_LOOPBACK;
}

// Loopback, the private ranges, and this machine's own addresses.
bool NET_IsLANAdr(const netadr_t& address);

void NET_PrintLocalAddresses();
