// The fields of entity and player states in the order of the wire. A change here breaks every peer and every demo.
#pragma once

#include <cstddef>

#include "abi/entity.h"
#include "abi/player.h"

// Describes entity and player states as tables, so that a record can be walked word by word
// without naming its members. A row ties a byte offset in the record to a width on the wire, and
// the place of the row in its table settles when the field is sent. Offsets follow the compiler's
// layout of the record, while order and widths are fixed by hand. FLOAT_FIELD can mark a float
// because no integer is 0 bits wide; MSG_WriteBits and MSG_ReadBits refuse that width with a drop
// error, so a float row has to be told apart before either is called.
constexpr int FLOAT_FIELD = 0;

// Every field is one 32-bit word of its record.
struct netField_t {
    // Text only: the compiler does not check it against the offset beside it, so the two have to
    // be kept in step by hand.
    const char* name;
    // In bytes from the start of the record the table belongs to, so an offset from ENTITY_FIELDS
    // means nothing in a playerState_t. Moving a member within its record changes this number but
    // not the wire.
    int offset;
    // The sign matters on reading: eight bits holding 0xE6 come out of MSG_ReadBits as 230 for a
    // width of 8 and as -26 for -8. A full word of 32 bits keeps its sign without being marked.
    int bits;  // FLOAT_FIELD, or an integer's width: negative for a signed one
};

// The order is neither that of the record nor that of the vectors: pos.trBase[2] comes three rows
// after pos.trBase[1], and angles2[1] long before angles2[0]. Code must not expect the components
// of a vector side by side. The width bounds what a member may hold: 10 bits for groundEntityNum
// carry 0 to 1023, and 8 bits for weapon carry 0 to 255. A member that outgrows its row needs a
// wider one on both sides at once.
inline constexpr netField_t ENTITY_FIELDS[] = {
    {"pos.trTime", offsetof(entityState_t, pos.trTime), 32},
    {"pos.trBase[0]", offsetof(entityState_t, pos.trBase.x), FLOAT_FIELD},
    {"pos.trBase[1]", offsetof(entityState_t, pos.trBase.y), FLOAT_FIELD},
    {"pos.trDelta[0]", offsetof(entityState_t, pos.trDelta.x), FLOAT_FIELD},
    {"pos.trDelta[1]", offsetof(entityState_t, pos.trDelta.y), FLOAT_FIELD},
    {"pos.trBase[2]", offsetof(entityState_t, pos.trBase.z), FLOAT_FIELD},
    {"apos.trBase[1]", offsetof(entityState_t, apos.trBase.y), FLOAT_FIELD},
    {"pos.trDelta[2]", offsetof(entityState_t, pos.trDelta.z), FLOAT_FIELD},
    {"apos.trBase[0]", offsetof(entityState_t, apos.trBase.x), FLOAT_FIELD},
    {"event", offsetof(entityState_t, event), 10},
    {"angles2[1]", offsetof(entityState_t, angles2.y), FLOAT_FIELD},
    {"eType", offsetof(entityState_t, eType), 8},
    {"torsoAnim", offsetof(entityState_t, torsoAnim), 8},
    {"eventParm", offsetof(entityState_t, eventParm), 8},
    {"legsAnim", offsetof(entityState_t, legsAnim), 8},
    {"groundEntityNum", offsetof(entityState_t, groundEntityNum), 10},
    {"pos.trType", offsetof(entityState_t, pos.trType), 8},
    {"eFlags", offsetof(entityState_t, eFlags), 19},
    {"otherEntityNum", offsetof(entityState_t, otherEntityNum), 10},
    {"weapon", offsetof(entityState_t, weapon), 8},
    {"clientNum", offsetof(entityState_t, clientNum), 8},
    {"angles[1]", offsetof(entityState_t, angles.y), FLOAT_FIELD},
    {"pos.trDuration", offsetof(entityState_t, pos.trDuration), 32},
    {"apos.trType", offsetof(entityState_t, apos.trType), 8},
    {"origin[0]", offsetof(entityState_t, origin.x), FLOAT_FIELD},
    {"origin[1]", offsetof(entityState_t, origin.y), FLOAT_FIELD},
    {"origin[2]", offsetof(entityState_t, origin.z), FLOAT_FIELD},
    {"solid", offsetof(entityState_t, solid), 24},
    {"powerups", offsetof(entityState_t, powerups), 16},
    {"modelindex", offsetof(entityState_t, modelindex), 8},
    {"otherEntityNum2", offsetof(entityState_t, otherEntityNum2), 10},
    {"loopSound", offsetof(entityState_t, loopSound), 8},
    {"generic1", offsetof(entityState_t, generic1), 8},
    {"origin2[2]", offsetof(entityState_t, origin2.z), FLOAT_FIELD},
    {"origin2[0]", offsetof(entityState_t, origin2.x), FLOAT_FIELD},
    {"origin2[1]", offsetof(entityState_t, origin2.y), FLOAT_FIELD},
    {"modelindex2", offsetof(entityState_t, modelindex2), 8},
    {"angles[0]", offsetof(entityState_t, angles.x), FLOAT_FIELD},
    {"time", offsetof(entityState_t, time), 32},
    {"apos.trTime", offsetof(entityState_t, apos.trTime), 32},
    {"apos.trDuration", offsetof(entityState_t, apos.trDuration), 32},
    {"apos.trBase[2]", offsetof(entityState_t, apos.trBase.z), FLOAT_FIELD},
    {"apos.trDelta[0]", offsetof(entityState_t, apos.trDelta.x), FLOAT_FIELD},
    {"apos.trDelta[1]", offsetof(entityState_t, apos.trDelta.y), FLOAT_FIELD},
    {"apos.trDelta[2]", offsetof(entityState_t, apos.trDelta.z), FLOAT_FIELD},
    {"time2", offsetof(entityState_t, time2), 32},
    {"angles[2]", offsetof(entityState_t, angles.z), FLOAT_FIELD},
    {"angles2[0]", offsetof(entityState_t, angles2.x), FLOAT_FIELD},
    {"angles2[2]", offsetof(entityState_t, angles2.z), FLOAT_FIELD},
    {"constantLight", offsetof(entityState_t, constantLight), 32},
    {"frame", offsetof(entityState_t, frame), 16},
};

// Widths are chosen apart from those of ENTITY_FIELDS, even where a member has the same name:
// eFlags has 16 bits here and 19 there, weapon 5 and 8, loopSound 16 and 8. So a weapon above 31
// or a flag above bit 15 fits an entity but not a player. The negative rows are members that may
// fall below zero: -16 carries -32768 to 32767, and -8 for viewheight carries -128 to 127.
// Elements of events, eventParms and delta_angles are rows of their own, unlike the arrays in
// PLAYER_ARRAYS.
inline constexpr netField_t PLAYER_FIELDS[] = {
    {"commandTime", offsetof(playerState_t, commandTime), 32},
    {"origin[0]", offsetof(playerState_t, origin.x), FLOAT_FIELD},
    {"origin[1]", offsetof(playerState_t, origin.y), FLOAT_FIELD},
    {"bobCycle", offsetof(playerState_t, bobCycle), 8},
    {"velocity[0]", offsetof(playerState_t, velocity.x), FLOAT_FIELD},
    {"velocity[1]", offsetof(playerState_t, velocity.y), FLOAT_FIELD},
    {"viewangles[1]", offsetof(playerState_t, viewangles.y), FLOAT_FIELD},
    {"viewangles[0]", offsetof(playerState_t, viewangles.x), FLOAT_FIELD},
    {"weaponTime", offsetof(playerState_t, weaponTime), -16},
    {"origin[2]", offsetof(playerState_t, origin.z), FLOAT_FIELD},
    {"velocity[2]", offsetof(playerState_t, velocity.z), FLOAT_FIELD},
    {"legsTimer", offsetof(playerState_t, legsTimer), 8},
    {"pm_time", offsetof(playerState_t, pm_time), -16},
    {"eventSequence", offsetof(playerState_t, eventSequence), 16},
    {"torsoAnim", offsetof(playerState_t, torsoAnim), 8},
    {"movementDir", offsetof(playerState_t, movementDir), 4},
    {"events[0]", offsetof(playerState_t, events[0]), 8},
    {"legsAnim", offsetof(playerState_t, legsAnim), 8},
    {"events[1]", offsetof(playerState_t, events[1]), 8},
    {"pm_flags", offsetof(playerState_t, pm_flags), 16},
    {"groundEntityNum", offsetof(playerState_t, groundEntityNum), 10},
    {"weaponstate", offsetof(playerState_t, weaponstate), 4},
    {"eFlags", offsetof(playerState_t, eFlags), 16},
    {"externalEvent", offsetof(playerState_t, externalEvent), 10},
    {"gravity", offsetof(playerState_t, gravity), 16},
    {"speed", offsetof(playerState_t, speed), 16},
    {"delta_angles[1]", offsetof(playerState_t, delta_angles[1]), 16},
    {"externalEventParm", offsetof(playerState_t, externalEventParm), 8},
    {"viewheight", offsetof(playerState_t, viewheight), -8},
    {"damageEvent", offsetof(playerState_t, damageEvent), 8},
    {"damageYaw", offsetof(playerState_t, damageYaw), 8},
    {"damagePitch", offsetof(playerState_t, damagePitch), 8},
    {"damageCount", offsetof(playerState_t, damageCount), 8},
    {"generic1", offsetof(playerState_t, generic1), 8},
    {"pm_type", offsetof(playerState_t, pm_type), 8},
    {"delta_angles[0]", offsetof(playerState_t, delta_angles[0]), 16},
    {"delta_angles[2]", offsetof(playerState_t, delta_angles[2]), 16},
    {"torsoTimer", offsetof(playerState_t, torsoTimer), 12},
    {"eventParms[0]", offsetof(playerState_t, eventParms[0]), 8},
    {"eventParms[1]", offsetof(playerState_t, eventParms[1]), 8},
    {"clientNum", offsetof(playerState_t, clientNum), 8},
    {"weapon", offsetof(playerState_t, weapon), 5},
    {"viewangles[2]", offsetof(playerState_t, viewangles.z), FLOAT_FIELD},
    {"grapplePoint[0]", offsetof(playerState_t, grapplePoint.x), FLOAT_FIELD},
    {"grapplePoint[1]", offsetof(playerState_t, grapplePoint.y), FLOAT_FIELD},
    {"grapplePoint[2]", offsetof(playerState_t, grapplePoint.z), FLOAT_FIELD},
    {"jumppad_ent", offsetof(playerState_t, jumppad_ent), 10},
    {"loopSound", offsetof(playerState_t, loopSound), 16},
};

// The arrays of PLAYER_ARRAY_LENGTH words that follow a player's fields. Short elements arrive signed.
inline constexpr netField_t PLAYER_ARRAYS[] = {
    {"PS_STATS", offsetof(playerState_t, stats), 16},
    {"PS_PERSISTANT", offsetof(playerState_t, persistant), 16},
    {"PS_AMMO", offsetof(playerState_t, ammo), 16},
    {"PS_POWERUPS", offsetof(playerState_t, powerups), 32},
};
