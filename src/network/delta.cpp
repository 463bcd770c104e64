/*
 * Codes player inputs, entities and player states as differences from a base record that both ends
 * must hold alike. Entities and player states go through field tables: a count of leading fields,
 * then a flag for each and a value where it changed. Inputs are coded by hand, XORed with a key.
 * The stream carries no field names, so a reader has to take the same bits in the same order as
 * its writer.
 */
#include "network/delta.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <span>

#include "base/error.h"
#include "base/print.h"
#include "base/scalar.h"
#include "network/bit_stream.h"
#include "network/delta_fields.h"

namespace {

// A whole number of small magnitude travels in place of a float's 32 bits.
constexpr int SHORT_FLOAT_BITS = 13;
constexpr int SHORT_FLOAT_BIAS = 1 << (SHORT_FLOAT_BITS - 1);

constexpr int SHORT_TIME_BITS = 8;

// Values of cl_shownet.
constexpr int SHOW_DELTAS = 2;
constexpr int SHOW_ARRAY_NAMES = 4;
constexpr int SHOW_ENTITIES_ONLY = -1;
constexpr int SHOW_PLAYER_ONLY = -2;

// The base when the caller has no earlier record; both ends need the same defaults, or the unsent
// fields would differ.
constexpr entityState_t NULL_ENTITY = {};
constexpr playerState_t NULL_PLAYER = {};

struct {
    const cvar_t* showNet = nullptr;
    std::array<unsigned, std::size(ENTITY_FIELDS)> entityChanges = {};
} statistics;

int ShowNet() {
    return statistics.showNet ? statistics.showNet->intValue : 0;
}

bool IsTraced(int onlyThisKind) {
    return ShowNet() >= SHOW_DELTAS || ShowNet() == onlyThisKind;
}

// Takes four bytes at the field's offset whatever their type, so a table entry must name a 32-bit
// member. Floats are thus compared by bits: 0 and -0 count as different.
int32_t GetWord(const void* record, const netField_t& field, int element = 0) {
    return Bytes_Load<int32_t>(static_cast<const uint8_t*>(record) + field.offset + element * sizeof(int32_t));
}

void SetWord(void* record, const netField_t& field, int32_t word, int element = 0) {
    Bytes_Store(static_cast<uint8_t*>(record) + field.offset + element * sizeof(int32_t), word);
}

// How many fields must be sent: up to the last that differs.
int CountFieldsToSend(std::span<const netField_t> fields, const void* from, const void* to) {
    // Searches from the end, so the table's order decides the cost: if only fields 0 and 7 differ,
    // the count is 8 and fields 1 to 6 go as one clear flag each. Equal records give 0.
    size_t count = fields.size();
    while (count > 0 && GetWord(from, fields[count - 1]) == GetWord(to, fields[count - 1])) --count;
    return static_cast<int>(count);
}

std::span<const netField_t> ReadFieldCount(msg_t& msg, std::span<const netField_t> fields, const char* record) {
    const auto count = static_cast<size_t>(MSG_ReadByte(msg));
    // Refuses a count beyond the table before it can index past the end; a negative one turns into
    // a huge size_t and is refused too.
    if (count > fields.size()) Com_Error(ERROR_DROP, "invalid %s field count", record);
    return fields.first(count);
}

// What an entity's field sends as zero includes -0 and NaN.
bool IsZero(const netField_t& field, int32_t word) {
    return field.bits == FLOAT_FIELD ? !std::islessgreater(std::bit_cast<float>(word), 0.0f) : word == 0;
}

void WriteValue(msg_t& msg, const netField_t& field, int32_t word) {
    if (field.bits != FLOAT_FIELD) return MSG_PutBits(msg, word, std::abs(field.bits));

    const auto value = std::bit_cast<float>(word);
    // The range test keeps the conversion to int within bounds, and NaN fails it. So 100.0 goes as
    // a clear flag and 100 + 4096 = 4196 in 13 bits, while 0.5 and 4096.0 go as a set flag and
    // their raw 32 bits.
    const bool isShort = value >= -SHORT_FLOAT_BIAS && value < SHORT_FLOAT_BIAS && Math_IsIntegral(value);
    MSG_PutFlag(msg, !isShort);
    if (isShort)
        MSG_PutBits(msg, Math_FloatToInt(value) + SHORT_FLOAT_BIAS, SHORT_FLOAT_BITS);
    else
        MSG_PutBits(msg, word, 32);
}

int32_t ReadValue(msg_t& msg, const netField_t& field, bool traced) {
    if (field.bits != FLOAT_FIELD) {
        const int32_t value = MSG_ReadBits(msg, field.bits);
        if (traced) Com_Printf("%s:%i ", field.name, value);
        return value;
    }

    if (MSG_GetFlag(msg)) {
        const int32_t word = MSG_GetBits(msg, 32);
        if (traced) Com_Printf("%s:%f ", field.name, std::bit_cast<float>(word));
        return word;
    }

    const int32_t whole = MSG_GetBits(msg, SHORT_FLOAT_BITS) - SHORT_FLOAT_BIAS;
    if (traced) Com_Printf("%s:%i ", field.name, whole);
    return std::bit_cast<int32_t>(static_cast<float>(whole));
}

void WriteEntityFields(msg_t& msg, const entityState_t& from, const entityState_t& to, int count) {
    MSG_PutBits(msg, count, 8);
    for (int i = 0; i < count; ++i) {
        const netField_t& field = ENTITY_FIELDS[i];
        const int32_t word = GetWord(&to, field);
        if (word == GetWord(&from, field)) {
            MSG_PutFlag(msg, false);
            continue;
        }

        ++statistics.entityChanges[i];
        // A changed field takes a second flag, so that a return to zero costs two bits and no
        // value.
        const bool hasValue = !IsZero(field, word);
        MSG_PutFlag(msg, true);
        MSG_PutFlag(msg, hasValue);
        if (hasValue) WriteValue(msg, field, word);
    }
}

int ChangedElements(const netField_t& array, const playerState_t& from, const playerState_t& to) {
    int mask = 0;
    for (int i = 0; i < PLAYER_ARRAY_LENGTH; ++i)
        if (GetWord(&from, array, i) != GetWord(&to, array, i)) mask |= 1 << i;
    return mask;
}

void WritePlayerArrays(msg_t& msg, const playerState_t& from, const playerState_t& to) {
    const bool anyChanged = std::ranges::any_of(
        PLAYER_ARRAYS, [&](const netField_t& array) { return ChangedElements(array, from, to) != 0; });
    MSG_PutFlag(msg, anyChanged);
    if (!anyChanged) return;

    for (const netField_t& array : PLAYER_ARRAYS) {
        const int mask = ChangedElements(array, from, to);
        MSG_PutFlag(msg, mask != 0);
        if (mask == 0) continue;

        MSG_PutBits(msg, mask, PLAYER_ARRAY_LENGTH);
        for (int i = 0; i < PLAYER_ARRAY_LENGTH; ++i)
            if (mask & 1 << i) MSG_PutBits(msg, GetWord(&to, array, i), array.bits);
    }
}

void ReadPlayerArrays(msg_t& msg, playerState_t& to) {
    if (!MSG_GetFlag(msg)) return;

    for (const netField_t& array : PLAYER_ARRAYS) {
        if (!MSG_GetFlag(msg)) continue;
        if (ShowNet() == SHOW_ARRAY_NAMES) Com_Printf("%s ", array.name);

        // An entry of 32 bits is read as a long and any other as a short, so a width besides 16
        // and 32 would put the reader out of step with WritePlayerArrays.
        const int mask = MSG_GetBits(msg, PLAYER_ARRAY_LENGTH);
        for (int i = 0; i < PLAYER_ARRAY_LENGTH; ++i)
            if (mask & 1 << i) SetWord(&to, array, array.bits == 32 ? MSG_ReadLong(msg) : MSG_ReadShort(msg), i);
    }
}

// Leaves out serverTime, which travels on its own. A new input member has to be compared here too,
// or a change to it alone would not be sent.
bool SameInput(const usercmd_t& a, const usercmd_t& b) {
    return std::ranges::equal(a.angles, b.angles) && a.buttons == b.buttons && a.weapon == b.weapon &&
           a.forwardmove == b.forwardmove && a.rightmove == b.rightmove && a.upmove == b.upmove;
}

// Modules take a movement's negative, which -128 does not have.
int8_t ReadMovement(msg_t& msg, int32_t key, int8_t from) {
    return Math_ClampSignedByteSym(static_cast<int8_t>(MSG_ReadDeltaKey(msg, key, from, 8)));
}

}  // namespace

void MSG_WriteDeltaKey(msg_t& msg, int32_t key, int32_t from, int32_t to, int bits) {
    MSG_PutFlag(msg, from != to);
    if (from != to) MSG_WriteBits(msg, to ^ key, bits);
}

int32_t MSG_ReadDeltaKey(msg_t& msg, int32_t key, int32_t from, int bits) {
    if (!MSG_GetFlag(msg)) return from;
    const int32_t masked = MSG_ReadBits(msg, bits);
    // Only the low bits were sent, so only those of the key may be undone. With key 0x1234, 8 bits
    // and the value 5, 0x31 arrives and 0x31 ^ 0x34 gives 5; the whole key would give 0x1205.
    return masked ^ static_cast<int32_t>(key & MSG_LowBits(std::abs(bits)));
}

void MSG_WriteDeltaUsercmdKey(msg_t& msg, int32_t key, const usercmd_t& from, const usercmd_t& to) {
    const int32_t elapsed = Math_WrapSubtract(to.serverTime, from.serverTime);
    // A step of 0 to 255 goes in 8 bits, from 1000 to 1050 as 50; a longer or backward one sends
    // the whole time.
    const bool isShort = elapsed >= 0 && elapsed < 1 << SHORT_TIME_BITS;
    MSG_PutFlag(msg, isShort);
    MSG_PutBits(msg, isShort ? elapsed : to.serverTime, isShort ? SHORT_TIME_BITS : 32);

    const bool changed = !SameInput(from, to);
    MSG_PutFlag(msg, changed);
    if (!changed) return;

    // Mixes in the new time, which the reader needs before it can unmask anything, so the time
    // must stay ahead of the keyed fields.
    key ^= to.serverTime;
    for (size_t i = 0; i < std::size(to.angles); ++i) MSG_WriteDeltaKey(msg, key, from.angles[i], to.angles[i], 16);
    MSG_WriteDeltaKey(msg, key, from.forwardmove, to.forwardmove, 8);
    MSG_WriteDeltaKey(msg, key, from.rightmove, to.rightmove, 8);
    MSG_WriteDeltaKey(msg, key, from.upmove, to.upmove, 8);
    MSG_WriteDeltaKey(msg, key, from.buttons, to.buttons, 16);
    MSG_WriteDeltaKey(msg, key, from.weapon, to.weapon, 8);
}

void MSG_ReadDeltaUsercmdKey(msg_t& msg, int32_t key, const usercmd_t& from, usercmd_t& to) {
    // Nothing below uses from, so both may be the same object, and unsent fields keep their old
    // values.
    to = from;
    const bool isShort = MSG_GetFlag(msg);
    to.serverTime = isShort ? Math_WrapAdd(to.serverTime, MSG_GetBits(msg, SHORT_TIME_BITS)) : MSG_GetBits(msg, 32);
    if (!MSG_GetFlag(msg)) return;

    key ^= to.serverTime;
    for (int32_t& angle : to.angles) angle = MSG_ReadDeltaKey(msg, key, angle, 16);
    to.forwardmove = ReadMovement(msg, key, to.forwardmove);
    to.rightmove = ReadMovement(msg, key, to.rightmove);
    to.upmove = ReadMovement(msg, key, to.upmove);
    to.buttons = MSG_ReadDeltaKey(msg, key, to.buttons, 16);
    to.weapon = static_cast<uint8_t>(MSG_ReadDeltaKey(msg, key, to.weapon, 8));
}

// No to means the entity is gone, no from that it is new; with neither, nothing is written.
void MSG_WriteDeltaEntity(msg_t& msg, const entityState_t* from, const entityState_t* to, bool force) {
    if (!to) {
        if (!from) return;
        MSG_PutBits(msg, from->number, ENTITY_NUMBER_BITS);
        MSG_PutFlag(msg, true);
        return;
    }
    if (to->number < 0 || to->number >= MAX_GAME_ENTITIES)
        Com_Error(ERROR_DROP, "MSG_WriteDeltaEntity: Bad entity number: %i", to->number);

    // Most entities of most snapshots have not changed at all. Equal bytes are equal fields; unequal ones (padding, a
    // zero of the other sign) are settled field by field.
    if (!from) from = &NULL_ENTITY;
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): only a shortcut, as said above
    const int count = std::memcmp(from, to, sizeof *to) == 0 ? 0 : CountFieldsToSend(ENTITY_FIELDS, from, to);
    // An unchanged entity leaves nothing in the message, not even its number. With force it goes
    // as its number and two clear flags.
    if (count == 0 && !force) return;

    MSG_PutBits(msg, to->number, ENTITY_NUMBER_BITS);
    MSG_PutFlag(msg, false);
    MSG_PutFlag(msg, count > 0);
    if (count > 0) WriteEntityFields(msg, *from, *to, count);
}

void MSG_ReadDeltaEntity(msg_t& msg, const entityState_t* from, entityState_t& to, int number) {
    if (number < 0 || number >= MAX_GAME_ENTITIES) Com_Error(ERROR_DROP, "Bad delta entity number: %i", number);
    const int startBit = msg.bit;
    const bool traced = IsTraced(SHOW_ENTITIES_ONLY);

    if (MSG_GetFlag(msg)) {
        to = {.number = ENTITY_NONE};
        if (traced) Com_Printf("%3i: #%-3i remove\n", msg.readCount, number);
        return;
    }

    to = from ? *from : NULL_ENTITY;
    to.number = number;
    if (!MSG_GetFlag(msg)) return;

    const auto fields = ReadFieldCount(msg, ENTITY_FIELDS, "entityState");
    if (traced) Com_Printf("%3i: #%-3i ", msg.readCount, number);
    // The first flag says changed, the second nonzero. A changed field without a value becomes 0,
    // and fields beyond the count keep the base's value.
    for (const netField_t& field : fields)
        if (MSG_GetFlag(msg)) SetWord(&to, field, MSG_GetFlag(msg) ? ReadValue(msg, field, traced) : 0);
    if (traced) Com_Printf(" (%i bits)\n", msg.bit - startBit);
}

// Unlike an entity, a player state is written even when unchanged, as a count of 0 and one clear
// flag for the arrays. A changed field has no zero flag, so a zero goes through WriteValue.
void MSG_WriteDeltaPlayerstate(msg_t& msg, const playerState_t* from, const playerState_t& to) {
    if (!from) from = &NULL_PLAYER;
    const int count = CountFieldsToSend(PLAYER_FIELDS, from, &to);
    MSG_PutBits(msg, count, 8);

    for (const netField_t& field : std::span{PLAYER_FIELDS}.first(count)) {
        const int32_t word = GetWord(&to, field);
        const bool changed = word != GetWord(from, field);
        MSG_PutFlag(msg, changed);
        if (changed) WriteValue(msg, field, word);
    }
    WritePlayerArrays(msg, *from, to);
}

void MSG_ReadDeltaPlayerstate(msg_t& msg, const playerState_t* from, playerState_t& to) {
    const int startBit = msg.bit;
    const bool traced = IsTraced(SHOW_PLAYER_ONLY);
    if (traced) Com_Printf("%3i: playerstate ", msg.readCount);

    to = from ? *from : NULL_PLAYER;
    for (const netField_t& field : ReadFieldCount(msg, PLAYER_FIELDS, "playerState"))
        if (MSG_GetFlag(msg)) SetWord(&to, field, ReadValue(msg, field, traced));
    ReadPlayerArrays(msg, to);

    if (traced) Com_Printf(" (%i bits)\n", msg.bit - startBit);
}

void MSG_SetTraceVariable(const cvar_t* showNet) {
    // Only the pointer is kept, so later changes of the variable take effect without another call,
    // and it has to outlive the tracing.
    statistics.showNet = showNet;
}

void MSG_ChangeVectors_f() {
    // Prints positions in ENTITY_FIELDS with their totals since the program started, leaving out
    // fields that were not sent as changed.
    for (int i = 0; i < std::ssize(statistics.entityChanges); ++i)
        if (const unsigned count = statistics.entityChanges[i]) Com_Printf("%d used %d\n", i, static_cast<int>(count));
}
