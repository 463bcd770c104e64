/*
 * Routes outgoing packets by address type and hands loopback packets to the side that reads them.
 * NET_SendPacket picks the path; the two out-of-band functions build a packet behind the marker
 * and pass it on. Loopback packets wait in a ring for NET_GetLoopPacket, delayed ones in a FIFO
 * for NET_FlushPacketQueue. Both live in `packets`, which NET_InitPackets must set up first, since
 * showpackets is null until then.
 */
#include "network/packet.h"

#include <algorithm>
#include <array>
#include <deque>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "common/state.h"
#include "network/hooks.h"
#include "network/huffman.h"
#include "network/sockets.h"

namespace {

constexpr unsigned LOOP_SLOTS = 16;
constexpr int MAX_DELAY_MSEC = 999;
constexpr float MIN_DELAY_TIMESCALE = 0.001f;  // stopped time would hold the line up for ever
constexpr size_t MAX_COMPRESSED_PACKET = 2048;
constexpr size_t MARKER_BYTES = sizeof OUT_OF_BAND_MARKER;

struct loopPacket_t {
    std::array<uint8_t, MAX_PACKETLEN> data;
    size_t length;
};

struct loopQueue_t {
    std::array<loopPacket_t, LOOP_SLOTS> slots;
    // Both counters run on and are reduced modulo LOOP_SLOTS on use. As 16 divides the range of
    // unsigned, the slots stay in step when a counter wraps, and send - get still counts what was
    // sent and not yet read.
    unsigned get;
    unsigned send;
};

struct delayedPacket_t {
    std::vector<uint8_t> data;
    netadr_t to;
    int releaseTime;
};

struct {
    std::array<loopQueue_t, 2> loops = {};  // by the side that reads
    std::deque<delayedPacket_t> delayed;
    const cvar_t* showpackets = nullptr;
} packets;

void SendToLoop(netsrc_t sender, std::span<const uint8_t> packet) {
    if (packet.size() > MAX_PACKETLEN) {
        Com_Printf("WARNING: a loopback packet of %zu bytes is too long to send\n", packet.size());
        return;
    }

    loopQueue_t& queue = packets.loops[sender == NS_CLIENT ? NS_SERVER : NS_CLIENT];
    // A full ring refuses nothing: the oldest slot is overwritten, and NET_GetLoopPacket skips
    // what was lost.
    loopPacket_t& slot = queue.slots[queue.send++ % LOOP_SLOTS];
    std::ranges::copy(packet, slot.data.begin());
    slot.length = packet.size();
}

void SendToWire(std::span<const uint8_t> packet, const netadr_t& to) {
    (net_hooks.send ? net_hooks.send : Sys_SendPacket)(packet, to);
}

void SendLater(std::span<const uint8_t> packet, const netadr_t& to, int delayMsec) {
    const float timescale = std::max(com.timescale->floatValue, MIN_DELAY_TIMESCALE);
    // The cap comes before the scaling: a delay of 200 at timescale 0.5 waits 400 ms, and 5000 at
    // timescale 1 waits 999.
    const int wait = Math_FloatToInt(static_cast<float>(std::min(delayMsec, MAX_DELAY_MSEC)) / timescale);
    packets.delayed.push_back({{packet.begin(), packet.end()}, to, Math_WrapAdd(NET_Milliseconds(), wait)});
}

}  // namespace

void NET_InitPackets() {
    packets = {};
    packets.showpackets = Cvar_Get("showpackets", "0", CVAR_TEMPORARY);
}

bool NET_ShowsPackets() {
    return Cvar_IsOn(packets.showpackets);
}

bool NET_IsOutOfBand(std::span<const uint8_t> packet) {
    return packet.size() >= MARKER_BYTES && Bytes_Load<int32_t>(packet.data()) == OUT_OF_BAND_MARKER;
}

void NET_SendPacket(netsrc_t sock, std::span<const uint8_t> packet, const netadr_t& to) {
    if (NET_ShowsPackets() && NET_IsOutOfBand(packet)) Com_Printf("send packet %4i\n", static_cast<int>(packet.size()));

    // Settled before the delay settings are read, so loopback is never delayed and never reaches
    // Sys_SendPacket, where such an address is fatal.
    if (to.type == NA_LOOPBACK) return SendToLoop(sock, packet);
    if (to.type == NA_BAD || to.type == NA_BOT) return;

    const cvar_t* delay = sock == NS_CLIENT ? com.cl_packetdelay : com.sv_packetdelay;
    if (delay && delay->intValue > 0)
        SendLater(packet, to, delay->intValue);
    else
        SendToWire(packet, to);
}

bool NET_GetLoopPacket(netsrc_t sock, netadr_t& from, msg_t& msg) {
    loopQueue_t& queue = packets.loops[sock];
    // After 20 sends and no read, get moves from 0 to 4, because packets 16 to 19 have overwritten
    // 0 to 3.
    if (queue.send - queue.get > LOOP_SLOTS) queue.get = queue.send - LOOP_SLOTS;
    if (queue.get == queue.send) return false;

    const loopPacket_t& slot = queue.slots[queue.get++ % LOOP_SLOTS];
    msg.curSize = std::min(static_cast<int>(slot.length), msg.maxSize);
    std::copy_n(slot.data.begin(), msg.curSize, msg.data);
    from = {.type = NA_LOOPBACK};
    return true;
}

void NET_FlushPacketQueue() {
    // Only the front is tested, so packets leave in the order they came, even when a later one has
    // a shorter delay. The wrapped difference keeps the order of times right when the clock
    // overflows.
    while (!packets.delayed.empty() && Math_WrapSubtract(packets.delayed.front().releaseTime, NET_Milliseconds()) < 0) {
        const delayedPacket_t packet = std::move(packets.delayed.front());
        packets.delayed.pop_front();
        SendToWire(packet.data, packet.to);
    }
}

void NET_OutOfBandPrint(netsrc_t sock, const netadr_t& to, const char* format, ...) {
    std::array<char, MAX_PACKETLEN> packet;
    Bytes_Store(packet.data(), OUT_OF_BAND_MARKER);

    va_list arguments;
    va_start(arguments, format);
    const int length = Com_vsnprintf(std::span{packet}.subspan(MARKER_BYTES), format, arguments);
    va_end(arguments);

    NET_SendPacket(sock, Bytes_OfArray(packet).first(MARKER_BYTES + length), to);
}

void NET_OutOfBandCompressed(netsrc_t sock, const netadr_t& to, std::span<const uint8_t> data) {
    std::array<uint8_t, MAX_COMPRESSED_PACKET> storage;
    msg_t msg;
    MSG_InitOOB(msg, storage);
    MSG_WriteLong(msg, OUT_OF_BAND_MARKER);
    MSG_WriteData(msg, data);

    // The marker and the word behind it, 4 + 8 bytes, stay readable because compression starts at
    // offset 12.
    if (msg.overflowed || !Huff_Compress(msg, CONNECT_COMPRESSION_OFFSET)) {
        Com_Printf("WARNING: a request of %zu bytes is too long to send\n", data.size());
        return;
    }
    NET_SendPacket(sock, MSG_Bytes(msg), to);
}
