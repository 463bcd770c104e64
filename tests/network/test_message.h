// A message with storage of its own, and its contents in forms that can be written down by hand.
#pragma once

#include <string>
#include <vector>

#include "base/text.h"
#include "network/message.h"

// The storage has exactly the message's capacity, so that the sanitizer sees any access beyond, and starts out dirty.
struct testMessage_t : msg_t {
    explicit testMessage_t(size_t capacity = MAX_MSGLEN) : storage(capacity, 0xaa) { MSG_Init(*this, storage); }
    testMessage_t(const testMessage_t&) = delete;

    // As if these bytes had been received.
    void Fill(std::span<const uint8_t> bytes) {
        MSG_InitOOB(*this, storage);
        MSG_WriteData(*this, bytes);
        MSG_BeginReading(*this);
    }

    std::string Hex() const {
        std::string text;
        for (const uint8_t byte : MSG_Bytes(*this)) text += Str_Format("%02x", byte);
        return text;
    }

    // In the order of the stream.
    std::string Bits() const {
        std::string text;
        for (int i = 0; i < bit; ++i) text += data[i / 8] >> i % 8 & 1 ? '1' : '0';
        return text;
    }

    std::vector<uint8_t> storage;
};
