#include "network/channel.h"

#include <algorithm>
#include <optional>

#include "base/bytes.h"
#include "base/error.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "common/cvar.h"
#include "network/hooks.h"

namespace {

constexpr int32_t FRAGMENT_BIT = INT32_MIN;
constexpr int SEQUENCE_BYTES = sizeof(int32_t);

// Stale packets in a row, one after the other, that show the peer to count from below the channel's number.
constexpr int STALE_RUN_TO_RESUME = 3;

struct {
    const cvar_t* showdrop = nullptr;
    const cvar_t* yport = nullptr;
} variables;

struct packetHeader_t {
    int32_t sequence = 0;
    bool isFragment = false;
    int fragmentStart = 0;
    int fragmentLength = 0;
};

const char* SideName(const netchan_t& channel) {
    return channel.sock == NS_CLIENT ? "client" : "server";
}

const char* PeerName(const netchan_t& channel) {
    return NET_AdrToString(channel.remoteAddress);
}

bool ShowsDrops() {
    return Cvar_IsOn(variables.showdrop) || NET_ShowsPackets();
}

// Keeps out those who can forge the peer's address but have not seen its challenge.
int32_t CheckValue(const netchan_t& channel, int32_t sequence) {
    return channel.challenge ^ Math_WrapMultiply(sequence, channel.challenge);
}

void SendDatagram(netchan_t& channel, std::span<const uint8_t> payload, bool isFragment) {
    std::array<uint8_t, MAX_PACKETLEN> storage;
    msg_t msg;
    MSG_InitOOB(msg, storage);

    MSG_WriteLong(msg, channel.outgoingSequence | (isFragment ? FRAGMENT_BIT : 0));
    if (channel.sock == NS_CLIENT) MSG_WriteShort(msg, variables.yport->intValue);
    if (!channel.compat) MSG_WriteLong(msg, CheckValue(channel, channel.outgoingSequence));
    if (isFragment) {
        MSG_WriteShort(msg, channel.unsentFragmentStart);
        MSG_WriteShort(msg, static_cast<int>(payload.size()));
    }
    MSG_WriteData(msg, payload);

    NET_SendPacket(channel.sock, MSG_Bytes(msg), channel.remoteAddress);
    channel.lastSentTime = NET_Milliseconds();
    channel.lastSentSize = msg.curSize;
}

// None for a packet that is cut short or has the wrong check value.
std::optional<packetHeader_t> ReadHeader(const netchan_t& channel, msg_t& msg) {
    MSG_BeginReadingOOB(msg);
    const int32_t first = MSG_ReadLong(msg);
    packetHeader_t header = {first & ~FRAGMENT_BIT, (first & FRAGMENT_BIT) != 0};

    if (channel.sock == NS_SERVER) MSG_ReadShort(msg);  // the yport, by which the server has found this channel
    if (!channel.compat && MSG_ReadLong(msg) != CheckValue(channel, header.sequence)) return std::nullopt;
    if (header.isFragment) {
        header.fragmentStart = MSG_ReadShort(msg);
        header.fragmentLength = MSG_ReadShort(msg);
    }
    if (MSG_IsPastEnd(msg)) return std::nullopt;
    return header;
}

void ShowHeader(const netchan_t& channel, const msg_t& msg, const packetHeader_t& header) {
    if (header.isFragment)
        Com_Printf("%s recv %4i : s=%i fragment=%i,%i\n", SideName(channel), msg.curSize, header.sequence,
                   header.fragmentStart, header.fragmentLength);
    else
        Com_Printf("%s recv %4i : s=%i\n", SideName(channel), msg.curSize, header.sequence);
}

// True when the fragment was the message's last.
bool AppendFragment(netchan_t& channel, const msg_t& msg, const packetHeader_t& header) {
    if (header.sequence != channel.fragmentSequence) {
        channel.fragmentSequence = header.sequence;
        channel.fragmentLength = 0;
    }
    if (header.fragmentStart != channel.fragmentLength) {
        if (ShowsDrops()) Com_Printf("%s:Dropped a message fragment\n", PeerName(channel));
        return false;
    }

    const int length = header.fragmentLength;
    if (length < 0 || msg.readCount + length > msg.curSize || channel.fragmentLength + length > MAX_MSGLEN) {
        if (ShowsDrops()) Com_Printf("%s:illegal fragment length\n", PeerName(channel));
        return false;
    }

    std::copy_n(msg.data + msg.readCount, length, channel.fragmentBuffer.begin() + channel.fragmentLength);
    channel.fragmentLength += length;
    return length != FRAGMENT_SIZE;
}

// Without a check value, one client datagram whose number was damaged upwards would shut out all that follow, the
// farewell too. The client's own packets, refused one after the other as they go on counting from below, show that
// number to be none of its own. Only the server resumes: what a client sends may come late without harm, for commands
// and moves carry their own order, but a snapshot from the past would set the client's clock back.
bool ResumesFromBelow(netchan_t& channel, int32_t sequence) {
    if (!channel.compat || channel.sock != NS_SERVER) return false;

    const bool follows = channel.refusedInRow > 0 && sequence == Math_WrapAdd(channel.lastRefusedSequence, 1);
    channel.refusedInRow = follows ? channel.refusedInRow + 1 : 1;
    channel.lastRefusedSequence = sequence;
    if (channel.refusedInRow < STALE_RUN_TO_RESUME) return false;

    Com_DevPrintf("%s:%s channel resumes at packet %i, below %i\n", PeerName(channel), SideName(channel), sequence,
                  channel.incomingSequence);
    channel.incomingSequence = Math_WrapSubtract(sequence, 1);
    return true;
}

bool RebuildMessage(netchan_t& channel, msg_t& msg) {
    if (SEQUENCE_BYTES + channel.fragmentLength > msg.maxSize) {
        Com_Printf("%s:fragmentLength %i > msg->maxsize\n", PeerName(channel), channel.fragmentLength);
        return false;
    }

    Bytes_Store(msg.data, channel.fragmentSequence);
    std::copy_n(channel.fragmentBuffer.begin(), channel.fragmentLength, msg.data + SEQUENCE_BYTES);
    msg.curSize = SEQUENCE_BYTES + channel.fragmentLength;
    msg.readCount = SEQUENCE_BYTES;
    msg.bit = SEQUENCE_BYTES * 8;
    channel.fragmentLength = 0;
    return true;
}

}  // namespace

void Netchan_Init(int port) {
    NET_InitPackets();
    variables.showdrop = Cvar_Get("showdrop", "0", CVAR_TEMPORARY);
    variables.yport = Cvar_Get("net_yport", Str_FormatTemp("%i", static_cast<uint16_t>(port)), CVAR_INIT_ONLY);
}

void Netchan_Setup(netsrc_t sock, netchan_t& channel, const netadr_t& address, int yport, int32_t challenge,
                   bool compat) {
    const netadr_t peer = address;  // it may be the channel's own
    channel = {
        .sock = sock,
        .remoteAddress = peer,
        .yport = yport,
        .outgoingSequence = 1,
        .challenge = challenge,
        .compat = compat,
        .isLANAddress = NET_IsLANAdr(peer),
    };
}

void Netchan_Transmit(netchan_t& channel, std::span<const uint8_t> message) {
    const auto length = static_cast<int>(message.size());
    if (message.size() > MAX_MSGLEN) Com_Error(ERROR_DROP, "Netchan_Transmit: length = %i", length);

    channel.unsentFragmentStart = 0;
    if (length >= FRAGMENT_SIZE) {
        std::ranges::copy(message, channel.unsentBuffer.begin());
        channel.unsentLength = length;
        channel.unsentFragments = true;
        return Netchan_TransmitNextFragment(channel);
    }

    SendDatagram(channel, message, false);
    if (NET_ShowsPackets())
        Com_Printf("%s send %4i : s=%i ack=%i\n", SideName(channel), channel.lastSentSize, channel.outgoingSequence,
                   channel.incomingSequence);
    ++channel.outgoingSequence;
}

void Netchan_TransmitNextFragment(netchan_t& channel) {
    const int start = channel.unsentFragmentStart;
    const int length = std::min(FRAGMENT_SIZE, channel.unsentLength - start);
    SendDatagram(channel, std::span{channel.unsentBuffer}.subspan(start, length), true);
    if (NET_ShowsPackets())
        Com_Printf("%s send %4i : s=%i fragment=%i,%i\n", SideName(channel), channel.lastSentSize,
                   channel.outgoingSequence, start, length);

    // Only a short fragment ends a message, so a full last one is followed by an empty one.
    channel.unsentFragmentStart += length;
    if (length < FRAGMENT_SIZE) {
        ++channel.outgoingSequence;
        channel.unsentFragments = false;
    }
}

bool Netchan_Process(netchan_t& channel, msg_t& msg) {
    const auto header = ReadHeader(channel, msg);
    if (!header) return false;
    if (NET_ShowsPackets()) ShowHeader(channel, msg, *header);

    if (header->sequence <= channel.incomingSequence && !ResumesFromBelow(channel, header->sequence)) {
        if (ShowsDrops())
            Com_Printf("%s:Out of order packet %i at %i\n", PeerName(channel), header->sequence,
                       channel.incomingSequence);
        return false;
    }
    channel.refusedInRow = 0;

    channel.dropped = header->sequence - channel.incomingSequence - 1;
    if (channel.dropped > 0 && ShowsDrops())
        Com_Printf("%s:Dropped %i packets at %i\n", PeerName(channel), channel.dropped, header->sequence);

    if (header->isFragment && !(AppendFragment(channel, msg, *header) && RebuildMessage(channel, msg))) return false;
    channel.incomingSequence = header->sequence;
    return true;
}

bool Netchan_IsFromPeer(const netchan_t& channel, const msg_t& msg) {
    msg_t header = msg;
    return ReadHeader(channel, header).has_value();
}
