/*
 * Gives each client that is due a snapshot. The pass over the clients checks interval, channel and
 * rate, has the frame built, then writes it as a delta from a frame the client has acknowledged,
 * or in full when that frame is too old or its entities are gone. All frames point into one shared
 * ring of entity states, so a base is usable only while SV_IsSnapshotKept accepts it.
 * SV_ResetSnapshotRing must have run for the map before a snapshot is built.
 */
#include "server/snapshot.h"

#include "base/print.h"
#include "common/state.h"
#include "network/delta.h"
#include "network/hooks.h"
#include "server/clients.h"
#include "server/transmit.h"
#include "server/variables.h"
#include "server/visibility.h"

namespace {

// The client's own ring must still hold the base when the snapshot arrives.
constexpr int MAX_DELTA_AGE = PACKET_BACKUP - 4;

// Lies below the ring's lowest frame number, 0, so SV_IsSnapshotKept refuses such a frame.
constexpr int NO_FRAME = -1;

using entityList_t = std::span<const entityState_t* const>;

entityList_t EntitiesOf(const clientSnapshot_t* frame) {
    return frame ? entityList_t{frame->ents}.first(frame->num_entities) : entityList_t{};
}

// Null when the snapshot must stand alone.
const clientSnapshot_t* ChooseBase(const client_t& client) {
    if (client.deltaMessage <= 0 || client.state != CS_ACTIVE) return nullptr;

    if (client.netchan.outgoingSequence - client.deltaMessage > MAX_DELTA_AGE) {
        Com_DevPrintf("%s: Delta request from out of date packet.\n", client.name);
        return nullptr;
    }
    // The slot can be the right one and its entities still be overwritten, as the entity ring
    // gives up its oldest lists whenever it needs room.
    const clientSnapshot_t& base = client.frames[client.deltaMessage & PACKET_MASK];
    if (SV_IsSnapshotKept(base)) return &base;

    Com_DevPrintf("%s: Delta request from out of date frame.\n", client.name);
    return nullptr;
}

// Both lists ascend.
void WriteEntities(msg_t& msg, entityList_t from, entityList_t to) {
    // A merge of two sorted lists. From {1, 3, 5} to {1, 4}: 1 is written against its old state, 3
    // is removed, 4 is new and written against its baseline, and the last call removes 5.
    auto old = from.begin();
    const auto removeBelow = [&](int number) {
        for (; old != from.end() && (*old)->number < number; ++old) MSG_WriteDeltaEntity(msg, *old, nullptr, true);
    };

    for (const entityState_t* entity : to) {
        removeBelow(entity->number);
        if (old != from.end() && (*old)->number == entity->number)
            MSG_WriteDeltaEntity(msg, *old++, entity, false);
        else
            MSG_WriteDeltaEntity(msg, &sv.svEntities[entity->number].baseline, entity, true);
    }
    removeBelow(MAX_GAME_ENTITIES);
    MSG_WriteBits(msg, ENTITY_NONE, ENTITY_NUMBER_BITS);
}

int FlagsOf(const client_t& client) {
    return svs.snapFlagServerBit | (client.rateDelayed ? SNAPFLAG_RATE_DELAYED : 0) |
           (client.state != CS_ACTIVE ? SNAPFLAG_NOT_ACTIVE : 0);
}

void WriteSnapshotBody(client_t& client, msg_t& msg) {
    const clientSnapshot_t& frame = SV_OutgoingFrame(client);
    const clientSnapshot_t* base = ChooseBase(client);

    MSG_WriteByte(msg, svc_snapshot);
    MSG_WriteLong(msg, Math_WrapAdd(sv.time, client.oldServerTime));
    // The base is named by its distance back: sequence 105 with base 102 gives 3, and 0 stands for
    // no base.
    MSG_WriteByte(msg, base ? client.netchan.outgoingSequence - client.deltaMessage : 0);
    MSG_WriteByte(msg, FlagsOf(client));
    MSG_WriteByte(msg, frame.areabytes);
    MSG_WriteData(msg, std::span{frame.areabits}.first(frame.areabytes));

    const bool isZombie = client.state == CS_ZOMBIE;
    // SV_BuildSnapshot copies no player state for a zombie, so the frame's is compared with itself
    // and shows no change.
    MSG_WriteDeltaPlayerstate(msg, isZombie ? &frame.ps : base ? &base->ps : nullptr, frame.ps);
    WriteEntities(msg, EntitiesOf(base), EntitiesOf(&frame));
    for (int i = 0; i < sv_vars.padPackets->intValue && !isZombie && !msg.overflowed; ++i) MSG_WriteByte(msg, svc_nop);
}

void SV_WriteSnapshot(client_t& client) {
    messageStorage_t storage;
    msg_t msg = SV_BeginMessage(client, storage);
    SV_WritePendingCommands(client, msg);
    WriteSnapshotBody(client, msg);

    if (SV_MessageOverflows(msg)) {
        Com_Printf("WARNING: msg overflowed for %s\n", client.name);
        // Starts again in the same storage, so what goes out is just the command acknowledgement
        // and the end mark, without the snapshot.
        msg = SV_BeginMessage(client, storage);
    }
    SV_SendMessageToClient(client, msg);
}

bool IsSnapshotDue(const client_t& client) {
    // A client with a download open gets none. A snapshotMsec of 50 at a timescale of 2 needs 100
    // ms on the server's clock.
    return client.state != CS_FREE && client.downloadName[0] == '\0' &&
           static_cast<float>(SV_Since(client.lastSnapshotTime)) >=
               static_cast<float>(client.snapshotMsec) * com.timescale->floatValue;
}

}  // namespace

void SV_ResetSnapshotRing() {
    SV_InitEntityRing();

    // A client could else name one of the last map's, which points into a ring that is gone.
    for (client_t& client : svs.clients) {
        for (clientSnapshot_t& frame : client.frames) {
            frame.frameNum = NO_FRAME;
            frame.num_entities = 0;
        }
    }
}

void SV_SendSnapshots() {
    SV_BeginSnapshotFrame();
    svs.msgTime = NET_Milliseconds();

    for (client_t& client : svs.clients) {
        if (!IsSnapshotDue(client)) continue;
        // lastSnapshotTime stays as it was, so the client remains due and is tried again in the
        // next pass.
        if (SV_IsChannelBusy(client) || SV_RateDelay(client) > 0) {
            client.rateDelayed = true;
            continue;
        }

        // Must come before the flag is cleared, since FlagsOf reads it to tell the client that
        // this snapshot was held back.
        SV_SnapshotNow(client);
        client.rateDelayed = false;
        client.lastSnapshotTime = svs.time;
    }
}

void SV_SnapshotNow(client_t& client) {
    SV_BuildSnapshot(client);
    if (!SV_IsBot(client)) SV_WriteSnapshot(client);
}
