// The engine's UDP sockets: IPv4, IPv6, the multicast group of the LAN scan, and a SOCKS5 relay.
#pragma once

#include <cstdint>
#include <span>

#include "network/address.h"
#include "network/hooks.h"

// The bits of net_enabled.
enum netEnabled_t : int { NET_USE_IP = 1, NET_USE_IP6 = 2, NET_PREFER_IP6 = 4, NET_NO_MULTICAST6 = 8 };

// Opens the sockets and registers net_restart. A socket that cannot be opened is reported and done without.
void NET_Init();

// Opens or closes the sockets. Open ones are reopened when a setting has changed.
void NET_Config(bool enable);

// Waits that long for packets and hands them to the hooks. False when any arrived.
bool NET_Sleep(int microseconds);

// Sends at once. An address that no socket can reach, such as loopback, is fatal.
void Sys_SendPacket(std::span<const uint8_t> packet, const netadr_t& to);

// A running server listens to the LAN scan's group.
void NET_JoinMulticast6();
void NET_LeaveMulticast6();
