/*
 * XORs bytes in place with a running key that never depends on the message, so the same call
 * undoes itself.
 */
#include "network/protocol.h"

#include "network/message.h"

void Netchan_ApplyLegacyMask(std::span<uint8_t> message, int start, int32_t key, std::string_view text) {
    size_t next = 0;
    for (size_t i = start; i < message.size(); ++i) {
        if (next == text.size()) next = 0;
        if (!text.empty()) key ^= MSG_WireChar(text[next++]) << (i & 1);
        message[i] ^= static_cast<uint8_t>(key);
    }
}
