// The one way out for packets: into the loopback queues, into the delay line, or to the sockets.
#pragma once

#include <cstdint>
#include <span>

#include "network/address.h"
#include "network/message.h"

// The side that sends, or that owns a queue or a channel.
enum netsrc_t { NS_CLIENT, NS_SERVER };

constexpr int MAX_PACKETLEN = 1400;

// What a connectionless packet has in place of a sequence number.
constexpr int32_t OUT_OF_BAND_MARKER = -1;

// A connection request is compressed behind the marker and "connect ".
constexpr int CONNECT_COMPRESSION_OFFSET = 12;

// The storage of a message to be received into: a reassembled one is preceded by its sequence number.
constexpr int MAX_RECEIVED_MSGLEN = MAX_MSGLEN + sizeof(int32_t);

// Empties the loopback queues and the delay line, and creates showpackets. Netchan_Init calls it.
void NET_InitPackets();

// Whether showpackets is set.
bool NET_ShowsPackets();

bool NET_IsOutOfBand(std::span<const uint8_t> packet);

// Nothing is sent to NA_BAD and NA_BOT, nor more than MAX_PACKETLEN to NA_LOOPBACK.
void NET_SendPacket(netsrc_t sock, std::span<const uint8_t> packet, const netadr_t& to);

// Takes the next packet that the other side of this process sent; false when none waits.
bool NET_GetLoopPacket(netsrc_t sock, netadr_t& from, msg_t& msg);

// Sends the delayed packets that are due. Called once a frame.
void NET_FlushPacketQueue();

// A connectionless text, cut to fit MAX_PACKETLEN.
[[gnu::format(NEMRA_PRINTF, 3, 4)]] void NET_OutOfBandPrint(netsrc_t sock, const netadr_t& to, const char* format, ...);

// A connection request. One that does not fit a packet is not sent, with a warning.
void NET_OutOfBandCompressed(netsrc_t sock, const netadr_t& to, std::span<const uint8_t> data);
