/*
 * Writes game records as differences from an earlier record, reads them back and compares, and for
 * a few records checks the exact bits. The two Sent helpers make the round trip for entities and
 * for commands. The chains of entities and players use each received record as the base of the
 * next, so that an error is carried into later rounds and shows. Random values are kept to what a
 * field can carry, as only those can come back whole.
 */
#include "network/delta.h"

#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "base/bytes.h"
#include "network/delta_fields.h"
#include "network/test_message.h"
#include "support/test_core.h"

namespace {

std::string WithoutBlanks(std::string bits) {
    std::erase(bits, ' ');
    return bits;
}

// Stricter than comparing the fields: 0 and -0 differ here, and equal NaNs are the same.
bool SameBytes(const auto& a, const auto& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A value that the field can carry.
int32_t RandomWord(std::mt19937& random, int bits) {
    const auto word = static_cast<int32_t>(random());
    if (random() % 4 == 0) return 0;
    // Whole numbers and sevenths up to 4999 either way, so both the short and the full form of a
    // float are used. The dividend is an integer, so -0, which would not arrive as itself, never
    // comes up.
    if (bits == FLOAT_FIELD)
        return std::bit_cast<int32_t>(static_cast<float>(word % 5000) / (random() % 2 ? 1.0f : 7.0f));
    // A negative width means a signed field: -16 shifts by 16 and gives -32768 to 32767. The
    // unsigned shift below gives 0 to 255 for a width of 8.
    if (bits < 0) return word >> (32 + bits);
    return static_cast<int32_t>(static_cast<uint32_t>(word) >> (32 - bits));
}

void ChangeSome(std::mt19937& random, auto& record, std::span<const netField_t> fields) {
    // Possibly no change at all, so that empty differences are tried as well.
    for (unsigned count = random() % 8; count > 0; --count) {
        const netField_t& field = fields[random() % fields.size()];
        Bytes_Store(&Bytes_OfWritableRecord(record)[field.offset], RandomWord(random, field.bits));
    }
}

entityState_t Sent(const entityState_t& from, const entityState_t& to) {
    testMessage_t msg;
    // Forced, because an unchanged entity would otherwise write nothing and leave no number to
    // read back.
    MSG_WriteDeltaEntity(msg, &from, &to, true);
    MSG_BeginReading(msg);
    entityState_t received;
    MSG_ReadDeltaEntity(msg, &from, received, MSG_ReadBits(msg, ENTITY_NUMBER_BITS));
    EXPECT_FALSE(MSG_IsPastEnd(msg));
    return received;
}

usercmd_t Sent(int32_t key, const usercmd_t& from, const usercmd_t& to) {
    testMessage_t msg{64};
    MSG_WriteDeltaUsercmdKey(msg, key, from, to);
    MSG_BeginReading(msg);
    usercmd_t received;
    MSG_ReadDeltaUsercmdKey(msg, key, from, received);
    return received;
}

}  // namespace

// Worked out by hand from the code table; blanks divide the values.
// Deliberate, see docs/choices.md: fields keep the order and widths of the wire.
TEST(Delta, RecordsGiveTheKnownBits) {
    testMessage_t msg;
    MSG_WriteDeltaUsercmdKey(msg, 11, {}, {.serverTime = 8, .forwardmove = 1});
    // The move is masked with key ^ time: 11 ^ 8 = 3, and 1 ^ 3 = 2, whose code is 0001001.
    EXPECT_EQ(msg.Bits(), WithoutBlanks("1 10101  1  0 0 0  1 0001001  0 0 0 0"));

    MSG_Clear(msg);
    const entityState_t entity = {.number = 5, .pos = {.trBase = {1, 0, 0}}};
    MSG_WriteDeltaEntity(msg, nullptr, &entity, false);
    // The same code 2 is here the count of fields up to the last changed one. The float 1 goes as
    // a whole number, 1 + 4096 = 4097: its low five bits as 10000, then the remaining 128 as one
    // coded byte.
    EXPECT_EQ(msg.Bits(), WithoutBlanks("10 11011  0 1  0001001  0  1 1 0 10000 111110"));

    MSG_Clear(msg);
    MSG_WriteDeltaEntity(msg, &entity, &entity, false);
    MSG_WriteDeltaEntity(msg, &entity, &entity, true);
    MSG_WriteDeltaEntity(msg, &entity, nullptr, false);
    // The first of the three calls writes nothing, the forced one the number and two zeros, and
    // the removal the number and a one.
    EXPECT_EQ(msg.Bits(), WithoutBlanks("10 11011 0 0  10 11011 1"));

    MSG_Clear(msg);
    MSG_WriteDeltaPlayerstate(msg, nullptr, {.bobCycle = 255, .ammo = {0, 0x0103}});
    // Near the end, 0001001 01 is the mask 2, which names ammo slot 1, and 0011011 11011 is
    // 0x0103, low byte first.
    EXPECT_EQ(msg.Bits(), WithoutBlanks("10000101  0 0 0 1 001001  1  0 0 1 0001001 01 0011011 11011 0"));
}

TEST(Delta, ChainsOfEntitiesAndPlayersArriveWhole) {
    std::mt19937 random{3};
    entityState_t entity = {.number = 1022}, theirEntity = entity;
    playerState_t player = {}, theirPlayer = {};

    for (int round = 0; round < 3000; ++round) {
        ChangeSome(random, entity, ENTITY_FIELDS);
        theirEntity = Sent(theirEntity, entity);
        ASSERT_TRUE(SameBytes(theirEntity, entity)) << round;

        ChangeSome(random, player, PLAYER_FIELDS);
        // Powerups travel in 32 bits, the other three arrays as signed 16-bit numbers.
        for (int32_t* array : {player.stats, player.persistant, player.ammo, player.powerups})
            if (random() % 3 == 0) array[random() % 16] = RandomWord(random, array == player.powerups ? 32 : -16);
        testMessage_t msg{1024};
        MSG_WriteDeltaPlayerstate(msg, &theirPlayer, player);
        MSG_BeginReading(msg);
        // Base and result are the same record, so the reader must cope with overwriting its own
        // base.
        MSG_ReadDeltaPlayerstate(msg, &theirPlayer, theirPlayer);
        ASSERT_TRUE(SameBytes(theirPlayer, player)) << round;
    }
}

// Deliberate, see docs/choices.md: the 8-bit time only for 0 to 255; -128 arrives as -127.
TEST(Delta, ChainsOfCommandsArriveWholeWhereverTimeGoes) {
    std::mt19937 random{4};
    usercmd_t command = {};
    for (int round = 0; round < 500; ++round) {
        for (const int step : {0, 8, 255, 256, -1, -300}) {
            const usercmd_t from = command;
            command.serverTime += step;
            if (random() % 2) command.angles[random() % 3] = RandomWord(random, 16);
            if (random() % 4 == 0) command.buttons = RandomWord(random, 16);
            if (random() % 4 == 0) command.weapon = static_cast<uint8_t>(random());
            // Gives -127 to 127. The unsigned difference wraps for small numbers, and the cast
            // makes it negative again.
            for (int8_t* move : {&command.forwardmove, &command.rightmove, &command.upmove})
                if (random() % 4 == 0) *move = static_cast<int8_t>(random() % 255 - 127);
            ASSERT_TRUE(SameBytes(Sent(static_cast<int32_t>(random()), from, command), command)) << step;
        }
    }
    EXPECT_EQ(Sent(0, {}, {.upmove = -128}).upmove, -127);
}

TEST(Delta, FloatsAtTheBordersOfTheirForms) {
    // The base has 1.5, which none of the values below equals, so each one is a change and is
    // really sent.
    const entityState_t from = {.origin = {1.5f, 0, 0}};
    // The short form holds whole numbers from -4096 to 4095; the others need all 32 bits.
    for (const float value : {4095.0f, 4096.0f, -4096.0f, -4097.0f, 0.5f, -2147483648.0f, INFINITY})
        EXPECT_EQ(Sent(from, {.origin = {value, 0, 0}}).origin.x, value);
    // Compared as bits, because NaN equals nothing and -0 would pass for 0.
    for (const float value : {-0.0f, NAN})
        EXPECT_EQ(std::bit_cast<int32_t>(Sent(from, {.origin = {value, 0, 0}}).origin.x), 0);
}

TEST(Delta, BadNumbersAndCountsAreDropErrors) {
    testMessage_t msg;
    entityState_t entity = {.number = 1024};
    playerState_t player;
    EXPECT_EQ(Test_ErrorOf([&] { MSG_WriteDeltaEntity(msg, nullptr, &entity, true); }),
              "MSG_WriteDeltaEntity: Bad entity number: 1024");
    EXPECT_EQ(Test_ErrorOf([&] { MSG_ReadDeltaEntity(msg, nullptr, entity, -1); }), "Bad delta entity number: -1");

    // Sent low bit first: 0 for not removed, 1 for changed. The field count 52 is then refused,
    // and the player's read goes on from there with 49, which is too many for a player.
    MSG_WriteBits(msg, 0b10, 2);
    MSG_WriteByte(msg, 52);
    MSG_WriteByte(msg, 49);
    MSG_BeginReading(msg);
    EXPECT_EQ(Test_ErrorOf([&] { MSG_ReadDeltaEntity(msg, nullptr, entity, 1); }), "invalid entityState field count");
    EXPECT_EQ(Test_ErrorOf([&] { MSG_ReadDeltaPlayerstate(msg, nullptr, player); }), "invalid playerState field count");
}

TEST(Delta, ShowNetPrintsWhatIsRead) {
    TestCore core;
    // Drops what the start of the core printed.
    Test_TakeOutput();
    MSG_SetTraceVariable(Cvar_Get("cl_shownet", "-1", 0));
    Sent({}, {.number = 7, .eType = 3, .pos = {.trBase = {2, 0.5f, 0}}});
    // Later tests must read without tracing.
    MSG_SetTraceVariable(nullptr);
    EXPECT_THAT(Test_TakeOutput(), testing::HasSubstr(": #7   pos.trBase[0]:2 pos.trBase[1]:0.500000 eType:3  ("));
}
