// The writer and the reader below all of a message's operations, inline for the delta coders' sake. A field is at most
// 7 single bits and four coded bytes, so with the bits before it in its first byte it fits one 64-bit word.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/bytes.h"
#include "network/fixed_code.h"
#include "network/message.h"

constexpr int WORD_BYTES = sizeof(uint64_t);

constexpr uint64_t MSG_LowBits(int count) {
    return (uint64_t{1} << count) - 1;
}

// The cases that are rare: plain mode, and the last bytes of a buffer.
void MSG_PutPlain(msg_t& msg, int32_t value, int width);
int32_t MSG_GetPlain(msg_t& msg, int width);
void MSG_StoreAtEnd(msg_t& msg, uint64_t code, int length);
uint64_t MSG_LoadAtEnd(const msg_t& msg, int position);

// Appends up to 56 bits as they are. The bytes behind them become zero, so the one that is counted in excess is too.
inline void MSG_StoreBits(msg_t& msg, uint64_t code, int length) {
    const int position = msg.bit >> 3;
    if (position + WORD_BYTES > msg.maxSize) [[unlikely]]
        return MSG_StoreAtEnd(msg, code, length);

    const int used = msg.bit & 7;
    const int end = msg.bit + length;
    uint8_t* dest = msg.data + position;
    Bytes_Store(dest, (*dest & MSG_LowBits(used)) | code << used);
    msg.bit = end;
    msg.curSize = (end >> 3) + 1;
}

// `width` is 1 to 32.
inline void MSG_PutBits(msg_t& msg, int32_t value, int width) {
    if (msg.overflowed) return;
    if (msg.oob) [[unlikely]]
        return MSG_PutPlain(msg, value, width);

    const auto bits = static_cast<uint32_t>(value);
    int length = width & 7;
    uint64_t code = bits & MSG_LowBits(length);
    for (int done = length; done < width; done += 8) {
        const fixedCode_t entry = FIXED_CODES[bits >> done & 0xff];
        code |= uint64_t{entry.code} << length;
        length += entry.length;
    }
    MSG_StoreBits(msg, code, length);
}

// `width` is 1 to 32. Behind the message's length the stream is all zero, whatever an earlier packet left there.
inline int32_t MSG_GetBits(msg_t& msg, int width) {
    if (msg.bit >= msg.maxBits) [[unlikely]] {
        msg.readCount = std::max(msg.readCount, msg.curSize + 1);
        return 0;
    }
    if (msg.oob) [[unlikely]]
        return MSG_GetPlain(msg, width);

    const int position = msg.bit >> 3;
    const uint64_t word =
        position + WORD_BYTES <= msg.curSize ? Bytes_Load<uint64_t>(msg.data + position) : MSG_LoadAtEnd(msg, position);
    const uint64_t stream = word >> (msg.bit & 7);

    int length = width & 7;
    auto value = static_cast<uint32_t>(stream & MSG_LowBits(length));
    for (int done = length; done < width; done += 8) {
        const fixedSymbol_t symbol = Huff_GetFixedSymbol(stream >> length);
        value |= uint32_t{symbol.byte} << done;
        length += symbol.length;
    }
    msg.bit += length;
    msg.readCount = (msg.bit >> 3) + 1;
    return static_cast<int32_t>(value);
}

inline void MSG_PutFlag(msg_t& msg, bool flag) {
    MSG_PutBits(msg, flag, 1);
}

inline bool MSG_GetFlag(msg_t& msg) {
    return MSG_GetBits(msg, 1) != 0;
}
