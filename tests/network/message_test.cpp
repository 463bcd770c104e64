/*
 * Pins down the byte streams of messages, both bit-packed and plain, and of the adaptive code laid
 * over a whole message. A round trip writes into a testMessage_t, rewinds it with MSG_BeginReading
 * or MSG_BeginReadingOOB, which also settles the form that is read, and takes the fields back in
 * the order of writing. The literal hex strings catch what a round trip cannot: a change made to
 * writer and reader alike.
 */
#include "network/message.h"

#include <gmock/gmock.h>

#include <numeric>
#include <random>

#include "base/bytes.h"
#include "network/huffman.h"
#include "network/test_message.h"
#include "support/test_core.h"

using testing::HasSubstr;

TEST(Message, FixedCodeGivesTheKnownStreams) {
    testMessage_t name;
    MSG_WriteString(name, "Nemra");
    // 44 bits reach into a sixth byte, hence the twelve hex digits below.
    EXPECT_EQ(name.bit, 44);
    EXPECT_EQ(name.Hex(), "c7c11e1df108");

    std::array<uint8_t, 256> all, read;
    std::iota(all.begin(), all.end(), 0);
    testMessage_t msg;
    MSG_WriteData(msg, all);
    // Codes differ in length: 256 bytes take 2308 bits here, not 2048. Reading must consume
    // exactly as many, or the next field would start at the wrong bit.
    EXPECT_EQ(msg.bit, 2308);
    MSG_BeginReading(msg);
    MSG_ReadData(msg, read);
    EXPECT_EQ(read, all);
    EXPECT_EQ(msg.bit, 2308);
    EXPECT_FALSE(MSG_IsPastEnd(msg));

    msg.Fill(std::array<uint8_t, 2>{0x00, 0x01});  // the one pattern that is no code
    EXPECT_EQ(MSG_ReadByte(msg), 0);
    EXPECT_EQ(msg.bit, 11);
}

// Deliberate, see docs/choices.md: readers need no slack behind the buffer.
TEST(Message, FieldsOfEveryWidthComeBackUpToTheLastByte) {
    std::mt19937 random{1};
    for (size_t capacity = 1; capacity < 80; ++capacity) {
        testMessage_t msg{capacity};
        std::vector<std::pair<int32_t, int>> fields;
        while (!msg.overflowed) {
            const int width = static_cast<int>(random() % 32 + 1);
            // A negative width asks for sign extension. 32 bits are only written unsigned, because
            // -32 is refused as a width.
            const bool isSigned = width < 32 && random() % 2;
            const auto value = static_cast<int32_t>(random());
            MSG_WriteBits(msg, value, isSigned ? -width : width);

            // What the reader should return: the low bits, zero-extended here and sign-extended
            // below. With width 4, a value ending in 0xf comes back as 15 unsigned and as -1
            // signed.
            const auto low = static_cast<int32_t>(static_cast<uint32_t>(value) << (32 - width) >> (32 - width));
            fields.emplace_back(isSigned ? value << (32 - width) >> (32 - width) : low, isSigned ? -width : width);
            ASSERT_LE(msg.curSize, msg.maxSize);
        }
        // The loop ends with the write that overflowed, so the last field is not whole in the
        // message.
        fields.pop_back();

        MSG_BeginReading(msg);
        for (const auto& [value, bits] : fields) ASSERT_EQ(MSG_ReadBits(msg, bits), value) << bits;
        EXPECT_FALSE(MSG_IsPastEnd(msg));
    }
}

// Deliberate, see docs/choices.md: the byte counted in excess is kept, and zero.
TEST(Message, TheByteCountedInExcessIsZeroAndMustFit) {
    for (const size_t capacity : {2, 100}) {
        testMessage_t msg{capacity};
        MSG_WriteBits(msg, 0xf, 4);
        MSG_WriteBits(msg, 0x7, 4);
        // The first field takes the low four bits of the byte, which gives 7f and not f7. Eight
        // bits already count as two bytes.
        EXPECT_EQ(msg.Hex(), "7f00");
        MSG_WriteLong(msg, 0);  // eight more bits
        // Sixteen bits would just fill two bytes, but the excess byte makes three.
        EXPECT_EQ(msg.overflowed, capacity == 2);
    }
}

TEST(Message, PlainModeIsLittleEndianAndMayFillItsStorage) {
    // 14 is the sum of the fields below: 1 + 2 + 4 + 4 + 1 + 2.
    testMessage_t msg{14};
    MSG_InitOOB(msg, msg.storage);
    MSG_WriteChar(msg, -2);
    MSG_WriteShort(msg, 0xffff);
    MSG_WriteLong(msg, 0x01020304);
    MSG_WriteFloat(msg, 1.5f);
    MSG_WriteAngle(msg, 90);
    MSG_WriteAngle16(msg, -90);
    // 90 degrees are 90 * 256 / 360 = 64, or 0x40, in a byte; -90 are -16384, or 0xc000, in
    // sixteen bits, low byte first.
    EXPECT_EQ(msg.Hex(), "feffff040302010000c03f4000c0");
    EXPECT_FALSE(msg.overflowed);
    MSG_WriteByte(msg, 1);
    EXPECT_TRUE(msg.overflowed);

    MSG_BeginReadingOOB(msg);
    EXPECT_EQ(MSG_ReadChar(msg), -2);
    // In plain mode sixteen bits come back sign-extended although the width is positive, unlike in
    // bit-packed mode.
    EXPECT_EQ(MSG_ReadBits(msg, 16), -1);
    EXPECT_EQ(MSG_ReadLong(msg), 0x01020304);
    EXPECT_EQ(MSG_ReadFloat(msg), 1.5f);
    EXPECT_EQ(MSG_ReadByte(msg), 64);
    EXPECT_EQ(MSG_ReadAngle16(msg), -90);

    // The message fills its storage, and still has an end.
    EXPECT_EQ(MSG_ReadByte(msg), -1);
    EXPECT_EQ(MSG_ReadFloat(msg), -1);
    uint8_t byte = 0;
    // Past the end the data is filled with the same -1, which is 0xff in a byte.
    MSG_ReadData(msg, {&byte, 1});
    EXPECT_EQ(byte, 0xff);
}

// Deliberate, see docs/choices.md: '%' and high bytes become '.'.
TEST(Message, TextsAreCleanedAndBounded) {
    TestCore core;
    testMessage_t msg;
    MSG_WriteString(msg, "50% caf\xe9");
    MSG_WriteString(msg, std::string(1023, 'a'));
    // One character too many: the text is dropped with a message, and an empty string is written
    // in its place so that the reader stays in step.
    MSG_WriteString(msg, std::string(1024, 'a'));
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("MSG_WriteString: MAX_STRING_CHARS"));
    MSG_WriteBigString(msg, std::string(8191, 'b'));
    MSG_WriteBigString(msg, std::string(1024, 'c') + "rest");

    MSG_BeginReading(msg);
    EXPECT_STREQ(MSG_ReadString(msg), "50. caf.");
    EXPECT_EQ(MSG_ReadString(msg), std::string(1023, 'a'));
    EXPECT_STREQ(MSG_ReadString(msg), "");
    EXPECT_EQ(MSG_ReadBigString(msg), std::string(8191, 'b'));
    // The reader returns 1023 characters and uses up the 1024th 'c' without returning it, so the
    // next read starts at "rest".
    EXPECT_EQ(MSG_ReadString(msg), std::string(1023, 'c'));
    EXPECT_STREQ(MSG_ReadString(msg), "rest");

    msg.Fill(Bytes_OfText("%s\xff\nunended"));
    // Fill leaves the message ready for bit-packed reading, so it has to be rewound in plain mode
    // for raw text.
    MSG_BeginReadingOOB(msg);
    EXPECT_STREQ(MSG_ReadStringLine(msg), ".s.");
    EXPECT_STREQ(MSG_ReadString(msg), "unended");

    EXPECT_EQ(MSG_HashKey("abc", 32), 35312);
    // The limit of 3 stops before the space, and characters are cleaned before they are hashed.
    EXPECT_EQ(MSG_HashKey("a%\xe9 ignored", 3), MSG_HashKey("a..", 32));
}

// Deliberate, see docs/choices.md: a copy's capacity is capped at its storage.
TEST(Message, MisuseIsADropError) {
    testMessage_t msg{16}, copy;
    MSG_WriteString(msg, "abc");
    std::vector<uint8_t> storage(msg.curSize);
    MSG_Copy(copy, storage, msg);
    EXPECT_EQ(copy.Hex(), msg.Hex());
    // The original has room for 16 bytes, but the copy is already full with the bytes it was
    // given.
    MSG_WriteLong(copy, -1);
    EXPECT_TRUE(copy.overflowed);

    EXPECT_THAT(Test_ErrorOf([&] { MSG_Copy(copy, std::span{storage}.subspan(1), msg); }), HasSubstr("smaller"));
    for (const int bits : {0, 33, -32})
        EXPECT_THAT(Test_ErrorOf([&] { MSG_WriteBits(copy, 0, bits); }), HasSubstr("bad bits"));
    // Switches to plain mode, where widths that bit-packed mode accepts, such as 7 and 24, are
    // errors.
    MSG_BeginReadingOOB(msg);
    EXPECT_EQ(Test_ErrorOf([&] { MSG_WriteBits(msg, 0, 7); }), "can't write 7 bits");
    EXPECT_EQ(Test_ErrorOf([&] { MSG_ReadBits(msg, 24); }), "can't read 24 bits");
}

// Deliberate, see docs/choices.md: the coder's exact steps, sibling swaps included, are what peers decode.
TEST(AdaptiveCode, GivesTheKnownStreams) {
    testMessage_t msg;
    msg.Fill(Bytes_OfText("abracadabra"));
    ASSERT_TRUE(Huff_Compress(msg, 0));
    // The length comes first, high byte first: 000b is 11. A byte seen for the first time is sent
    // from its high bit down into a stream filled from the low bit up, so 'a', 0x61, appears as
    // 0x86.
    EXPECT_EQ(msg.Hex(), "000b868c701263636203");

    msg.Fill(Bytes_OfText("..X"));
    ASSERT_TRUE(Huff_Compress(msg, 2));
    // The two bytes before the offset stay as they are, the length counts only the rest, and 'X',
    // 0x58, appears as 0x1a.
    EXPECT_EQ(msg.Hex(), "2e2e00011a00");
}

TEST(AdaptiveCode, AnyBytesComeBack) {
    std::mt19937 random{2};
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> bytes(random() % 3000 + 1);
        const unsigned alphabet = random() % 256 + 1;
        // The nested remainder favours small values, so that some bytes are frequent and the code
        // has something to adapt to.
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random() % (random() % alphabet + 1));

        testMessage_t msg;
        msg.Fill(bytes);
        ASSERT_TRUE(Huff_Compress(msg, 12));
        Huff_Decompress(msg, 12);
        ASSERT_THAT(MSG_Bytes(msg), testing::ElementsAreArray(bytes));
    }
}

// Deliberate, see docs/choices.md: what does not fit either buffer is not sent.
TEST(AdaptiveCode, StaysInsideTheMessage) {
    testMessage_t msg{8};
    msg.Fill(Bytes_OfText("abcdefg"));
    // Two bytes of length and seven new letters of at least eight bits each need nine bytes or
    // more. A refusal must leave the message as it was.
    EXPECT_FALSE(Huff_Compress(msg, 0));
    EXPECT_EQ(Bytes_AsText(MSG_Bytes(msg)), "abcdefg");

    msg.Fill(std::array<uint8_t, 3>{0xff, 0xff, 0x1a});  // announces far more than it holds, or than fits
    Huff_Decompress(msg, 0);
    // The announced 65535 bytes are cut to the capacity of 8. 0x1a decodes to 0x58, and beyond the
    // input come zeros.
    EXPECT_EQ(msg.Hex(), "5800000000000000");
}
