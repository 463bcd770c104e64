// A SOCKS5 relay for IPv4 datagrams (RFC 1928; RFC 1929 for the password).
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/socket.h"

struct socksSettings_t {
    const char* server;
    uint16_t port;
    std::string_view username;
    std::string_view password;
};

struct socksRelay_t {
    Socket control;           // the relay lasts for as long as this connection does
    socketAddress_t address;  // where the datagrams go to and come from
};

// Asks for a relay for the local UDP port, which is big-endian. It blocks; a failure is printed.
std::optional<socksRelay_t> NET_OpenSocks(const socksSettings_t& settings, uint16_t localPort);

// Sends from `socket` by way of the relay, and tells whether that went well. A packet that is too long is left out.
bool NET_SendThroughRelay(const socksRelay_t& relay, const Socket& socket, std::span<const uint8_t> packet,
                          const socketAddress_t& to);

// Moves a relayed packet to the start of its datagram and returns its length and its sender; none for a bad header.
std::optional<size_t> NET_UnwrapRelayed(std::span<uint8_t> datagram, socketAddress_t& from);
