// Between the engine's addresses and the platform's, for the files of this folder.
#pragma once

#include <optional>

#include "network/address.h"
#include "platform/socket.h"

socketAddress_t NET_ToSocketAddress(const netadr_t& address);
netadr_t NET_FromSocketAddress(const socketAddress_t& address);

// With FAMILY_ANY, net_enabled chooses among the results. A failure is printed.
std::optional<socketAddress_t> Sys_StringToSockaddr(const char* host, socketFamily_t family);

// Looks up which addresses are this machine's own.
void NET_FindLocalAddresses();
