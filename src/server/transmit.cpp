/*
 * Brings messages to a client's channel. Each gets its end mark, then is masked if the channel is
 * a legacy one and transmitted, or is copied to the client's queue while fragments or earlier
 * messages still wait. SV_SendQueuedPackets later sends the fragments, then the queue, as each
 * client's rate allows, and after that the download blocks; its result tells the caller how long
 * it may wait. A queued message is masked only when it leaves the queue, because the key contains
 * the channel's sequence number at that moment.
 */
#include "server/transmit.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

#include "base/print.h"
#include "common/state.h"
#include "common/zone.h"
#include "network/hooks.h"
#include "server/download.h"
#include "server/server.h"
#include "server/variables.h"

struct queuedMessage_t {
    msg_t message;
    messageStorage_t data;
    char commandText[MAX_STRING_CHARS];  // the command that the message acknowledges, which keys its mask
    queuedMessage_t* next = nullptr;
};

namespace {

// The IP and UDP headers count against the rate too.
constexpr int IP_HEADER_BYTES = 28;
constexpr int IP6_HEADER_BYTES = 48;

// The mask is laid over the message's own bytes, so a message may pass through here only once.
void MaskAndTransmit(client_t& client, const msg_t& msg, const char* commandText) {
    netchan_t& channel = client.netchan;
    if (channel.compat)
        Netchan_ApplyLegacyMask(MSG_Bytes(msg), SERVER_MASK_START, channel.challenge ^ channel.outgoingSequence,
                                commandText);
    Netchan_Transmit(channel, MSG_Bytes(msg));
}

// The key is made of the three numbers that lead the message, which lie before the mask starts.
void Unmask(const client_t& client, const msg_t& msg) {
    // Reading from a copy leaves the read position of `msg` where the mask's start is counted
    // from.
    msg_t head = msg;
    MSG_UseHuffman(head);
    const int32_t serverId = MSG_ReadLong(head);
    const int32_t messageAcknowledge = MSG_ReadLong(head);
    const int32_t reliableAcknowledge = MSG_ReadLong(head);

    Netchan_ApplyLegacyMask(MSG_Bytes(msg), msg.readCount + CLIENT_MASK_START,
                            serverId ^ messageAcknowledge ^ client.netchan.challenge,
                            client.reliableCommands[reliableAcknowledge & RELIABLE_MASK]);
}

// Appends at the tail, so messages leave in the order they were made. The command text is copied
// too, as the client's last command may be another by the time this one is sent.
void Enqueue(client_t& client, const msg_t& msg) {
    Com_DevPrintf("#462 SV_Netchan_Transmit: unsent fragments, stacked\n");
    auto* entry = new (Z_TagMalloc(sizeof(queuedMessage_t), TAG_CLIENTS)) queuedMessage_t;
    MSG_Copy(entry->message, entry->data, msg);
    Y_strncpyz(entry->commandText, client.lastClientCommandString);

    queuedMessage_t** link = &client.queue;
    while (*link) link = &(*link)->next;
    *link = entry;
}

// The queue must not be empty, since its first entry is read for the next. Ownership passes to the
// caller; SV_Netchan_FreeQueue simply drops it.
zoneOwner_t<queuedMessage_t> Dequeue(client_t& client) {
    return zoneOwner_t<queuedMessage_t>{std::exchange(client.queue, client.queue->next)};
}

// The channel must be busy.
void SV_Netchan_TransmitNextFragment(client_t& client) {
    // The rest of a message that is partly sent goes before any queued one may start.
    if (client.netchan.unsentFragments) return Netchan_TransmitNextFragment(client.netchan);

    Com_DevPrintf("#462 Netchan_TransmitNextFragment: popping a queued message for transmit\n");
    const auto entry = Dequeue(client);
    MaskAndTransmit(client, entry->message, entry->commandText);
    Com_DevPrintf(client.queue ? "#462 Netchan_TransmitNextFragment: remaining queued message\n"
                               : "#462 Netchan_TransmitNextFragment: emptied queue\n");
}

// Each of these two returns the milliseconds until it has more to do.
int SendQueuedMessages() {
    int wait = INT_MAX;
    for (client_t& client : svs.clients) {
        if (client.state == CS_FREE) continue;

        if (SV_RateDelay(client) == 0) {
            if (!SV_IsChannelBusy(client)) continue;
            SV_Netchan_TransmitNextFragment(client);
        }
        // Asked again after the send, which has changed the size and time that the delay is made
        // of. With no limit this is 0, so the caller returns at once, and a client with nothing
        // left is then skipped.
        wait = std::min(wait, SV_RateDelay(client));
    }
    return wait;
}

int SendDownloads() {
    const int blocksPerSecond = sv_vars.dlRate->intValue;  // a block counts as a kilobyte
    if (blocksPerSecond == 0) return SV_SendDownloadBlocks() > 0 ? 0 : INT_MAX;

    const int start = NET_Milliseconds();
    const int wait = svs.nextDownloadTime == 0 ? 0 : Math_WrapSubtract(svs.nextDownloadTime, start);
    if (wait > 0) return wait + 1;

    // Cleared first, so that it stays 0 when there is no block to send and the next download can
    // start without a wait.
    svs.nextDownloadTime = 0;
    const int blocks = SV_SendDownloadBlocks();
    if (blocks == 0) return INT_MAX;

    // Even at a rate that the machine cannot reach, a millisecond is left for other work.
    const int cost = blocks * 1000 / blocksPerSecond;
    const int spent = Math_WrapSubtract(NET_Milliseconds(), start);
    // At a rate of 100, 4 blocks cost 40 ms: if sending took 3, the next are due 40 ms after the
    // start and 37 is returned. At a rate of 1000, one block that took 5 ms costs only 1, so the
    // next is due after 6 and 2 is returned.
    svs.nextDownloadTime = Math_WrapAdd(start, std::max(cost, spent + 1));
    return std::max(cost - spent, 2);
}

}  // namespace

msg_t SV_BeginMessage(const client_t& client, messageStorage_t& storage) {
    msg_t msg;
    MSG_Init(msg, storage);
    MSG_WriteLong(msg, client.lastClientCommand);
    return msg;
}

// The message comes by value, so the trial end mark leaves the caller's size and overflow flag
// alone.
bool SV_MessageOverflows(msg_t msg) {
    MSG_WriteByte(msg, svc_EOF);
    return msg.overflowed;
}

void SV_Netchan_Transmit(client_t& client, msg_t& msg) {
    MSG_WriteByte(msg, svc_EOF);
    if (SV_IsChannelBusy(client))
        Enqueue(client, msg);
    else
        MaskAndTransmit(client, msg, client.lastClientCommandString);
}

void SV_SendMessageToClient(client_t& client, msg_t& msg) {
    clientSnapshot_t& frame = SV_OutgoingFrame(client);
    // Noted before SV_Netchan_Transmit adds the end mark, which the size therefore leaves out.
    frame.messageSize = msg.curSize;
    frame.messageSent = svs.msgTime;
    frame.messageAcked = 0;
    SV_Netchan_Transmit(client, msg);
}

bool SV_Netchan_Process(client_t& client, msg_t& msg) {
    if (!Netchan_Process(client.netchan, msg)) return false;
    if (client.netchan.compat) Unmask(client, msg);
    return true;
}

void SV_Netchan_FreeQueue(client_t& client) {
    while (client.queue) Dequeue(client);
}

int SV_RateDelay(const client_t& client) {
    if (client.rate == 0) return 0;

    const netchan_t& channel = client.netchan;
    const int bytes =
        channel.lastSentSize + (channel.remoteAddress.type == NA_IP6 ? IP6_HEADER_BYTES : IP_HEADER_BYTES);
    const double rate = static_cast<float>(client.rate) * com.timescale->floatValue;
    // The lower bound of 1 keeps a small timescale from making the divisor 0. With a rate of
    // 25000, 1000 bytes over IPv4 count as 1028 and take 41 ms; 30 ms after the send, 11 remain.
    const int delay = bytes * 1000 / Math_FloatToInt(std::clamp<double>(rate, 1, INT_MAX));

    // Unsigned, so that a channel that has long been silent is not taken for one that has yet to send.
    const auto elapsed = static_cast<unsigned>(Math_WrapSubtract(NET_Milliseconds(), channel.lastSentTime));
    return elapsed < static_cast<unsigned>(delay) ? delay - static_cast<int>(elapsed) : 0;
}

int SV_SendQueuedPackets() {
    // A statement of its own, so that messages go before downloads; as two arguments of one call
    // their order would be open.
    const int messageWait = SendQueuedMessages();
    return std::min(messageWait, SendDownloads());
}
