/*
 * Packs values into a message buffer and takes them out again, as plain bytes or as a bit stream.
 * The typed calls come down to MSG_PutBits and MSG_GetBits; strings go byte by byte through
 * WriteText and ReadText. One position serves writing and reading, so a written message has to be
 * rewound by MSG_BeginReading or MSG_BeginReadingOOB before it is read. Failures stay in msg_t: a
 * write that does not fit sets overflowed, and a read beyond the end leaves readCount above
 * curSize.
 */
#include "network/message.h"

#include <cstdlib>
#include <cstring>

#include "base/error.h"
#include "base/info.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "network/bit_stream.h"

namespace {

// A signed field may hold -1 as well, so only MSG_IsPastEnd tells the two apart.
constexpr int PAST_END = -1;

// How many coded bytes are sure to lie in one word, whatever the position in its first byte.
constexpr int SYMBOLS_PER_WORD = (64 - 7) / FIXED_CODE_MAX_BITS;

constexpr bool IsPlainWidth(int width) {
    return width == 8 || width == 16 || width == 32;
}

// -32 is left out because a full word needs no sign extension.
constexpr bool IsWidth(int bits) {
    return bits != 0 && bits >= -31 && bits <= 32;
}

// Reads a field, or gives PAST_END.
template <class T>
int32_t Read(msg_t& msg) {
    const auto value = static_cast<T>(MSG_GetBits(msg, 8 * sizeof(T)));
    return MSG_IsPastEnd(msg) ? PAST_END : value;
}

void WriteText(msg_t& msg, std::string_view text, size_t limit, const char* warning) {
    if (text.size() >= limit)
        Com_Printf("%s", warning);
    else
        for (const char c : text) MSG_WriteByte(msg, MSG_WireChar(c));
    // Follows a refused text too, so the reader finds an empty string and stays in step.
    MSG_WriteByte(msg, 0);
}

// The byte that finds the buffer full is used up, as the terminator would be.
const char* ReadText(msg_t& msg, std::span<char> buffer, char otherEnd) {
    size_t length = 0;
    for (;;) {
        const int c = MSG_ReadByte(msg);
        // The first test catches both the terminator and PAST_END. With a buffer of 4, three
        // characters are kept, the fourth is read and dropped, and the rest stays in the message
        // for the next read.
        if (c <= 0 || c == otherEnd || length + 1 == buffer.size()) break;
        buffer[length++] = MSG_WireChar(static_cast<char>(c));
    }
    buffer[length] = '\0';
    return buffer.data();
}

// Decodes several bytes from each word, for as long as whole words lie inside the message. Returns how many.
size_t DecodeByWords(msg_t& msg, std::span<uint8_t> bytes) {
    const uint8_t* const data = msg.data;
    // Negative for a message shorter than a word, which keeps the loop from starting.
    const int lastPosition = msg.curSize - WORD_BYTES;
    int bit = msg.bit;
    size_t count = 0;

    while (bytes.size() - count >= SYMBOLS_PER_WORD && bit >> 3 <= lastPosition) {
        uint64_t stream = Bytes_Load<uint64_t>(data + (bit >> 3)) >> (bit & 7);
        for (int i = 0; i < SYMBOLS_PER_WORD; ++i) {
            const fixedSymbol_t symbol = Huff_GetFixedSymbol(stream);
            bytes[count++] = symbol.byte;
            stream >>= symbol.length;
            bit += symbol.length;
        }
    }

    if (count > 0) {
        msg.bit = bit;
        msg.readCount = (bit >> 3) + 1;
    }
    return count;
}

}  // namespace

void MSG_PutPlain(msg_t& msg, int32_t value, int width) {
    if (!IsPlainWidth(width)) Com_Error(ERROR_DROP, "can't write %d bits", width);
    MSG_WriteData(msg, Bytes_OfRecord(value).first(width / 8));
}

int32_t MSG_GetPlain(msg_t& msg, int width) {
    if (!IsPlainWidth(width)) Com_Error(ERROR_DROP, "can't read %d bits", width);

    const uint64_t word = MSG_LoadAtEnd(msg, msg.readCount);
    // Moves on even when bytes were lacking, which is how the end is noticed: with curSize 4 and
    // readCount 2, a 32-bit read leaves 6.
    msg.readCount += width / 8;
    msg.bit += width;
    if (width == 8) return static_cast<uint8_t>(word);
    return width == 16 ? static_cast<int16_t>(word) : static_cast<int32_t>(word);
}

// Puts a code behind the bits already in the current byte. At bit 13 a code of 6 bits keeps the
// low 5 bits of byte 1, moves to bit 19, sets curSize to 3 and copies two bytes. The length may be
// at most 56, or with 7 bits in use the copy would outrun the word.
void MSG_StoreAtEnd(msg_t& msg, uint64_t code, int length) {
    const int position = msg.bit >> 3;
    const int used = msg.bit & 7;
    msg.bit += length;

    // A stream that filled its last byte would count one more than there is.
    if (msg.bit >= msg.maxBits) {
        msg.overflowed = true;
        return;
    }

    const uint64_t word = (msg.data[position] & MSG_LowBits(used)) | code << used;
    msg.curSize = (msg.bit >> 3) + 1;
    std::memcpy(msg.data + position, &word, msg.curSize - position);
}

uint64_t MSG_LoadAtEnd(const msg_t& msg, int position) {
    uint64_t word = 0;
    if (position < msg.curSize) std::memcpy(&word, msg.data + position, std::min(WORD_BYTES, msg.curSize - position));
    return word;
}

void MSG_Init(msg_t& msg, std::span<uint8_t> storage) {
    const auto size = static_cast<int>(storage.size());
    msg = {.data = storage.data(), .maxSize = size, .maxBits = size * 8};
}

void MSG_InitOOB(msg_t& msg, std::span<uint8_t> storage) {
    MSG_Init(msg, storage);
    msg.oob = true;
}

void MSG_Clear(msg_t& msg) {
    msg.curSize = msg.bit = 0;
    msg.overflowed = false;
}

void MSG_UseHuffman(msg_t& msg) {
    msg.oob = false;
}

void MSG_BeginReading(msg_t& msg) {
    msg.readCount = msg.bit = 0;
    msg.oob = false;
}

void MSG_BeginReadingOOB(msg_t& msg) {
    MSG_BeginReading(msg);
    msg.oob = true;
}

void MSG_Copy(msg_t& dest, std::span<uint8_t> storage, const msg_t& source) {
    if (storage.size() < MSG_Bytes(source).size())
        Com_Error(ERROR_DROP, "MSG_Copy: can't copy into a smaller msg_t buffer");

    std::ranges::copy(MSG_Bytes(source), storage.begin());
    dest = source;
    dest.data = storage.data();
    // Smaller storage lowers the capacity; larger storage does not raise it.
    dest.maxSize = std::min(dest.maxSize, static_cast<int>(storage.size()));
    dest.maxBits = dest.maxSize * 8;
}

void MSG_WriteBits(msg_t& msg, int32_t value, int bits) {
    if (!IsWidth(bits)) Com_Error(ERROR_DROP, "MSG_WriteBits: bad bits %i", bits);
    MSG_PutBits(msg, value, std::abs(bits));
}

int32_t MSG_ReadBits(msg_t& msg, int bits) {
    if (!IsWidth(bits)) Com_Error(ERROR_DROP, "can't read %d bits", bits);

    const int32_t value = MSG_GetBits(msg, std::abs(bits));
    // Moves the field's top bit up to bit 31, so that the shift back spreads it: -8 gives 24.
    const int spare = bits < 0 ? 32 + bits : 0;
    return value << spare >> spare;
}

void MSG_WriteChar(msg_t& msg, int value) {
    MSG_WriteByte(msg, value);
}

void MSG_WriteByte(msg_t& msg, int value) {
    MSG_PutBits(msg, value, 8);
}

void MSG_WriteShort(msg_t& msg, int value) {
    MSG_PutBits(msg, value, 16);
}

void MSG_WriteLong(msg_t& msg, int32_t value) {
    MSG_PutBits(msg, value, 32);
}

void MSG_WriteFloat(msg_t& msg, float value) {
    MSG_WriteLong(msg, std::bit_cast<int32_t>(value));
}

void MSG_WriteAngle(msg_t& msg, float degrees) {
    MSG_WriteByte(msg, Math_FloatToInt(degrees * (256.0f / 360)));
}

void MSG_WriteAngle16(msg_t& msg, float degrees) {
    MSG_WriteShort(msg, Math_FloatToInt(degrees * (65536.0f / 360)));
}

void MSG_WriteData(msg_t& msg, std::span<const uint8_t> bytes) {
    if (!msg.oob) {
        for (const uint8_t byte : bytes) MSG_PutBits(msg, byte, 8);
        return;
    }

    // All or nothing: a span that does not fit leaves no part behind.
    if (bytes.size() > static_cast<size_t>(msg.maxSize - msg.curSize)) msg.overflowed = true;
    if (msg.overflowed) return;
    std::ranges::copy(bytes, msg.data + msg.curSize);
    msg.curSize += static_cast<int>(bytes.size());
    // Kept in step with curSize so that MSG_UseHuffman can go on right behind the plain bytes.
    msg.bit += static_cast<int>(bytes.size()) * 8;
}

void MSG_WriteString(msg_t& msg, std::string_view text) {
    WriteText(msg, text, MAX_STRING_CHARS, "MSG_WriteString: MAX_STRING_CHARS\n");
}

void MSG_WriteBigString(msg_t& msg, std::string_view text) {
    WriteText(msg, text, BIG_INFO_STRING_SIZE, "MSG_WriteBigString: BIG_INFO_STRING\n");
}

int MSG_ReadChar(msg_t& msg) {
    return Read<int8_t>(msg);
}

int MSG_ReadByte(msg_t& msg) {
    return Read<uint8_t>(msg);
}

int MSG_ReadShort(msg_t& msg) {
    return Read<int16_t>(msg);
}

int32_t MSG_ReadLong(msg_t& msg) {
    return Read<int32_t>(msg);
}

float MSG_ReadFloat(msg_t& msg) {
    const int32_t bits = MSG_ReadLong(msg);
    // Tested again because the bits of -1 would make a NaN.
    return MSG_IsPastEnd(msg) ? PAST_END : std::bit_cast<float>(bits);
}

float MSG_ReadAngle16(msg_t& msg) {
    return static_cast<float>(MSG_ReadShort(msg)) * (360.0f / 65536);
}

void MSG_ReadData(msg_t& msg, std::span<uint8_t> bytes) {
    const size_t decoded = msg.oob ? 0 : DecodeByWords(msg, bytes);
    // Takes what is left near the end; bytes beyond it become 255.
    for (uint8_t& byte : bytes.subspan(decoded)) byte = static_cast<uint8_t>(MSG_ReadByte(msg));
}

const char* MSG_ReadString(msg_t& msg) {
    static char text[MAX_STRING_CHARS];
    return ReadText(msg, text, '\0');
}

const char* MSG_ReadBigString(msg_t& msg) {
    static char text[BIG_INFO_STRING_SIZE];
    return ReadText(msg, text, '\0');
}

const char* MSG_ReadStringLine(msg_t& msg) {
    static char text[MAX_STRING_CHARS];
    return ReadText(msg, text, '\n');
}

// Weights grow with the index, so order counts: "ab" sums to 97 * 119 + 98 * 120 = 23303, and
// folding in 23303 >> 10 = 22 gives 23313. Hashing wire characters lets both sides agree on a text
// with '%' in it.
int32_t MSG_HashKey(const char* text, int maxLength) {
    constexpr int FIRST_WEIGHT = 119;
    int32_t sum = 0;
    for (int i = 0; i < maxLength && text[i] != '\0'; ++i)
        sum = Math_WrapAdd(sum, Math_WrapMultiply(MSG_WireChar(text[i]), FIRST_WEIGHT + i));
    return sum ^ (sum >> 10) ^ (sum >> 20);
}
