// Messages: values packed into a buffer of the caller's, as plain little-endian bytes (out of band) or as a bit stream
// whose whole bytes are Huffman coded. Nothing here touches a byte outside the buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

constexpr int MAX_MSGLEN = 16384;

struct msg_t {
    bool overflowed = false;  // a write did not fit; it and all later ones are lost
    bool oob = false;         // plain bytes
    uint8_t* data = nullptr;
    int maxSize = 0;
    int maxBits = 0;
    int curSize = 0;    // a bit stream counts one byte more than it has filled
    int readCount = 0;  // likewise; above curSize once a read has passed the end
    int bit = 0;        // the position, for writing and reading alike
};

void MSG_Init(msg_t& msg, std::span<uint8_t> storage);
void MSG_InitOOB(msg_t& msg, std::span<uint8_t> storage);

// Empties the message and keeps its mode.
void MSG_Clear(msg_t& msg);

// Goes on as a bit stream behind a plain header.
void MSG_UseHuffman(msg_t& msg);

void MSG_BeginReading(msg_t& msg);
void MSG_BeginReadingOOB(msg_t& msg);

// The same message in other storage. Storage shorter than its length is a drop error.
void MSG_Copy(msg_t& dest, std::span<uint8_t> storage, const msg_t& source);

// All that has been written or received.
inline std::span<uint8_t> MSG_Bytes(const msg_t& msg) {
    return {msg.data, static_cast<size_t>(msg.curSize)};
}

inline bool MSG_IsPastEnd(const msg_t& msg) {
    return msg.readCount > msg.curSize;
}

// The width is 1 to 32, or -1 to -31 for a signed field; out of band only 8, 16 or 32. Any other is a drop error.
void MSG_WriteBits(msg_t& msg, int32_t value, int bits);
int32_t MSG_ReadBits(msg_t& msg, int bits);

void MSG_WriteChar(msg_t& msg, int value);
void MSG_WriteByte(msg_t& msg, int value);
void MSG_WriteShort(msg_t& msg, int value);
void MSG_WriteLong(msg_t& msg, int32_t value);
void MSG_WriteFloat(msg_t& msg, float value);
void MSG_WriteAngle(msg_t& msg, float degrees);
void MSG_WriteAngle16(msg_t& msg, float degrees);
void MSG_WriteData(msg_t& msg, std::span<const uint8_t> bytes);

// '%' and bytes above 0x7F become '.'. A text of MAX_STRING_CHARS (BIG_INFO_STRING_SIZE) is sent empty, with a warning.
void MSG_WriteString(msg_t& msg, std::string_view text);
void MSG_WriteBigString(msg_t& msg, std::string_view text);

// Past the end these give -1.
int MSG_ReadChar(msg_t& msg);
int MSG_ReadByte(msg_t& msg);
int MSG_ReadShort(msg_t& msg);
int32_t MSG_ReadLong(msg_t& msg);
float MSG_ReadFloat(msg_t& msg);
float MSG_ReadAngle16(msg_t& msg);
void MSG_ReadData(msg_t& msg, std::span<uint8_t> bytes);

// The text is valid until the same reader is called again. The end of the message ends it too.
const char* MSG_ReadString(msg_t& msg);
const char* MSG_ReadBigString(msg_t& msg);
const char* MSG_ReadStringLine(msg_t& msg);

// A character as it arrives at the other side.
constexpr char MSG_WireChar(char c) {
    return static_cast<signed char>(c) < 0 || c == '%' ? '.' : c;
}

// A share of the key of user commands, from the start of a text as it arrives at the other side.
int32_t MSG_HashKey(const char* text, int maxLength);
