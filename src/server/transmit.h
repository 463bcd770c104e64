// Between the server's messages and a client's channel: the end mark, the legacy mask, the queue and the rate.
#pragma once

#include <array>

#include "server/client_slot.h"

using messageStorage_t = std::array<uint8_t, MAX_MSGLEN>;

// A message that has its first field: the acknowledgement of the client's commands.
msg_t SV_BeginMessage(const client_t& client, messageStorage_t& storage);

// Whether the message has overflowed, or will with its end mark.
bool SV_MessageOverflows(msg_t msg);

// Ends the message and sends it; while the channel is busy, a copy waits its turn.
void SV_Netchan_Transmit(client_t& client, msg_t& msg);

// The same, noting the time for the client's ping.
void SV_SendMessageToClient(client_t& client, msg_t& msg);

// As Netchan_Process, and takes the legacy mask off.
bool SV_Netchan_Process(client_t& client, msg_t& msg);

void SV_Netchan_FreeQueue(client_t& client);

inline bool SV_IsChannelBusy(const client_t& client) {
    return client.netchan.unsentFragments || client.queue;
}

// The milliseconds until the client's rate allows another datagram.
int SV_RateDelay(const client_t& client);
