// Snapshots: the player and the entities, as differences from an earlier snapshot or from the baselines.
#include <algorithm>

#include "base/error.h"
#include "base/print.h"
#include "client/messages/messages.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/state.h"
#include "network/delta.h"

namespace {

// Sorts behind every entity.
constexpr int NO_MORE_ENTITIES = MAX_GAME_ENTITIES + 1;

// Walks the entities of the snapshot that the new one is a delta from.
struct oldEntities_t {
    // Running numbers of parsed entities, with `end` exclusive. Without a base both stay 0, and
    // Number() reports the end at once.
    int64_t next = 0;
    int64_t end = 0;

    int Number() const { return next < end ? cl.ParsedEntity(next).number : NO_MORE_ENTITIES; }
    // Returns a copy, since StoreEntity writes into the same ring that this reads from.
    entityState_t Take() { return cl.ParsedEntity(next++); }
};

void ShowEntity(const msg_t& message, const char* how, int number) {
    if (cl_vars.shownet->intValue == SHOWNET_DETAILS) Com_Printf("%3i:  %s: %i\n", message.readCount, how, number);
}

// An entity that the delta removes comes back with the number ENTITY_NONE, and vanishes by not
// being stored.
void StoreEntity(clientSnap_t& snap, const entityState_t& entity) {
    if (entity.number == ENTITY_NONE) return;
    cl.ParsedEntity(cl.parsedEntityCount++) = entity;
    ++snap.entityCount;
}

// Both lists ascend by number, so old entities that the message passes over are unchanged. With 3,
// 5 and 9 in the base and 7 in the message, 3 and 5 are copied and 9 stays next.
void CopyUnchangedEntities(const msg_t& message, oldEntities_t& old, int below, clientSnap_t& snap) {
    while (old.Number() < below) {
        ShowEntity(message, "unchanged", old.Number());
        StoreEntity(snap, old.Take());
    }
}

void CL_ParsePacketEntities(msg_t& message, const clientSnap_t* base, clientSnap_t& snap) {
    oldEntities_t old;
    if (base) old = {base->firstEntity, base->firstEntity + std::min(base->entityCount, MAX_GAME_ENTITIES)};
    snap.firstEntity = cl.parsedEntityCount;

    for (;;) {
        const int number = MSG_ReadBits(message, ENTITY_NUMBER_BITS);
        // Checked before the number is used, as a truncated message need not contain the
        // ENTITY_NONE that ends the loop.
        if (MSG_IsPastEnd(message)) Com_Error(ERROR_DROP, "CL_ParsePacketEntities: end of message");
        if (number == ENTITY_NONE) break;

        CopyUnchangedEntities(message, old, number, snap);
        // The copying has left the old list at this number or behind it. An equal number means a
        // change to that entity; a greater one means that the entity is new, and starts from its
        // baseline.
        const bool wasThere = old.Number() == number;
        ShowEntity(message, wasThere ? "delta" : "baseline", number);

        const entityState_t from = wasThere ? old.Take() : cl.baselines[number];
        entityState_t entity;
        MSG_ReadDeltaEntity(message, &from, entity, number);
        StoreEntity(snap, entity);
    }
    // What is left of the base was not mentioned, and so is unchanged too.
    CopyUnchangedEntities(message, old, NO_MORE_ENTITIES, snap);
}

// A slot may have been taken over by another message, which its number reveals. The last test
// keeps a margin of MAX_SNAPSHOT_ENTITIES, because the new snapshot's entities enter the ring
// while the base's are still being read.
bool IsUsableBase(const clientSnap_t& base, int32_t messageNum) {
    if (!base.valid) {
        Com_Printf("Delta from invalid frame (not supposed to happen!).\n");
    } else if (base.messageNum != messageNum) {
        Com_Printf("Delta frame too old.\n");
    } else if (cl.parsedEntityCount - base.firstEntity > MAX_PARSE_ENTITIES - MAX_SNAPSHOT_ENTITIES) {
        Com_Printf("Delta parseEntitiesNum too old.\n");
    } else {
        return true;
    }
    return false;
}

void ReadAreaMask(msg_t& message, clientSnap_t& snap) {
    snap.areaBytes = MSG_ReadByte(message);
    if (snap.areaBytes < 0 || snap.areaBytes > AREA_MASK_BYTES)
        Com_Error(ERROR_DROP, "CL_ParseSnapshot: Invalid size %d for areamask", snap.areaBytes);
    MSG_ReadData(message, std::span{snap.areaMask}.first(snap.areaBytes));
}

// The time since the newest packet whose commands the server has run.
int MeasurePing(const playerState_t& player) {
    // Goes from the newest packet backwards. With a command time of 1000 and packets of 1050, 1010
    // and 990, the third one counts.
    for (int age = 1; age <= PACKET_BACKUP; ++age) {
        const sentPacket_t& packet = cl.SentPacket(connection.channel.outgoingSequence - age);
        if (packet.serverTime <= player.commandTime) return CL_TimeSince(packet.realTime);
    }
    return UNKNOWN_PING;
}

void StoreSnapshot(const clientSnap_t& snap) {
    // The slots of the messages that brought none would otherwise pass off older snapshots as theirs.
    const int gap = std::min(Math_WrapSubtract(snap.messageNum, cl.snap.messageNum), PACKET_BACKUP);
    // After message 10, message 13 gives a gap of 3 and invalidates 12 and 11. The limit of
    // PACKET_BACKUP keeps a long gap from going round the ring more than once.
    for (int age = 1; age < gap; ++age) cl.Snapshot(Math_WrapSubtract(snap.messageNum, age)).valid = false;

    cl.snap = snap;
    cl.snap.ping = MeasurePing(snap.player);
    // Copied after the ping is set, so that CL_GetSnapshot finds it in the ring as well.
    cl.Snapshot(snap.messageNum) = cl.snap;
    if (cl_vars.shownet->intValue == SHOWNET_DETAILS)
        Com_Printf("   snapshot:%i  delta:%i  ping:%i\n", snap.messageNum, snap.deltaNum, cl.snap.ping);

    cl.newSnapshots = true;
    connection.messageContent |= MESSAGE_SNAPSHOT;
}

}  // namespace

void CL_ParseSnapshot(msg_t& message) {
    clientSnap_t snap;
    snap.serverCommandSequence = connection.serverCommands.sequence;
    snap.serverTime = MSG_ReadLong(message);
    snap.messageNum = connection.serverMessageSequence;
    com.cl_paused->modified = false;

    const int baseAge = MSG_ReadByte(message);
    // Message 100 with an age of 3 builds on 97. An age of 0 means a full snapshot, which needs no
    // base.
    snap.deltaNum = baseAge == 0 ? NO_DELTA : Math_WrapSubtract(snap.messageNum, baseAge);
    snap.flags = MSG_ReadByte(message);

    // A delta from a lost snapshot is read all the same, to get to what follows it.
    const clientSnap_t* base = baseAge == 0 ? nullptr : &cl.Snapshot(snap.deltaNum);
    snap.valid = !base || IsUsableBase(*base, snap.deltaNum);
    if (!base) connection.recording.waiting = false;

    ReadAreaMask(message, snap);
    CL_ShowNet(message, "playerstate");
    MSG_ReadDeltaPlayerstate(message, base ? &base->player : nullptr, snap.player);
    CL_ShowNet(message, "packet entities");
    CL_ParsePacketEntities(message, base, snap);

    // An unusable snapshot leaves `cl.snap` as it was, though its entities have already advanced
    // `cl.parsedEntityCount`.
    if (snap.valid) StoreSnapshot(snap);
}
