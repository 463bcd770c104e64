// A channel: one side of a sequenced, unreliable connection. It drops stale packets, counts lost ones, and cuts long
// messages into fragments.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "network/packet.h"

constexpr int FRAGMENT_SIZE = 1300;

struct netchan_t {
    netsrc_t sock = NS_CLIENT;
    int dropped = 0;  // packets lost before the last accepted one
    netadr_t remoteAddress;
    int yport = 0;  // tells apart the clients behind one address, whose ports a router may change
    int32_t incomingSequence = 0;
    int32_t outgoingSequence = 0;

    int32_t fragmentSequence = 0;
    int fragmentLength = 0;
    std::array<uint8_t, MAX_MSGLEN> fragmentBuffer = {};

    bool unsentFragments = false;  // the owner calls Netchan_TransmitNextFragment until it clears
    int unsentFragmentStart = 0;
    int unsentLength = 0;
    std::array<uint8_t, MAX_MSGLEN> unsentBuffer = {};

    // Stale packets refused in a row, each above the one before (the older protocol only).
    int32_t lastRefusedSequence = 0;
    int refusedInRow = 0;

    int32_t challenge = 0;
    int lastSentTime = 0;
    int lastSentSize = 0;
    bool compat = false;  // the older protocol: no check value in the header
    bool isLANAddress = false;
};

// Creates the channels' variables, net_yport from the low 16 bits of `port`, and empties the loopback and delay queues.
void Netchan_Init(int port);

void Netchan_Setup(netsrc_t sock, netchan_t& channel, const netadr_t& address, int yport, int32_t challenge,
                   bool compat);

// Sends the message, or its first fragment. More than MAX_MSGLEN is a drop error.
void Netchan_Transmit(netchan_t& channel, std::span<const uint8_t> message);
void Netchan_TransmitNextFragment(netchan_t& channel);

// Takes a received datagram, in storage of MAX_RECEIVED_MSGLEN. True when `msg` now holds a whole message: it starts
// with its sequence number, is still in plain mode, and is positioned on its payload. In the older protocol, whose
// sequence numbers nothing vouches for, a run of a client's stale packets that count up one by one takes the server's
// channel back to their numbers.
bool Netchan_Process(netchan_t& channel, msg_t& msg);

// Whether the datagram's header is one that the channel's peer could have written: its check value holds (the older
// protocol has none, so any passes). Neither the channel nor `msg` changes.
bool Netchan_IsFromPeer(const netchan_t& channel, const msg_t& msg);
