// What the network layer needs of its surroundings.
#pragma once

#include <cstdint>
#include <span>

#include "network/address.h"
#include "network/message.h"

struct netHooks_t {
    // engine/ fills these. Packets go to the server while one runs or the engine is dedicated, else to the client.
    void (*serverPacket)(const netadr_t& from, msg_t& msg) = [](const netadr_t&, msg_t&) {};
    void (*clientPacket)(const netadr_t& from, msg_t& msg) = [](const netadr_t&, msg_t&) {};

    // Tests put a wire and a clock of their own in place of Sys_SendPacket and Sys_Milliseconds.
    void (*send)(std::span<const uint8_t> packet, const netadr_t& to) = nullptr;
    int (*milliseconds)() = nullptr;
};

extern netHooks_t net_hooks;

// The real time, by which channels, delays and the server's rates go.
int NET_Milliseconds();
