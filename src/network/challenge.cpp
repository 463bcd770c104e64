/*
 * Derives each challenge as a nested keyed MD5 over the address bytes, port and number, so nothing
 * is stored per peer; Com_InitChallengeKeys has to run first.
 */
#include "network/challenge.h"

#include <array>

#include "base/bytes.h"
#include "base/hash.h"
#include "common/state.h"

namespace {

// Each has taken in one block of secret bytes.
struct {
    digestContext_t inner;
    digestContext_t outer;
} keys;

digestContext_t DrawKey() {
    digestContext_t context;
    std::array<uint8_t, sizeof context.block> secret;
    Com_RandomBytes(secret);
    MD5Update(context, secret);
    return context;
}

}  // namespace

void Com_InitChallengeKeys() {
    keys = {DrawKey(), DrawKey()};
}

int32_t Com_MakeChallenge(const netadr_t& address, int32_t number) {
    // Hashes into a copy, so the shared key state stays at one absorbed block for the next call.
    digestContext_t inner = keys.inner;
    MD5Update(inner, NET_AdrBytes(address));
    MD5Update(inner, Bytes_OfRecord(address.port));
    MD5Update(inner, Bytes_OfRecord(number));

    digestContext_t outer = keys.outer;
    MD5Update(outer, MD5Final(inner));
    return Bytes_Load<int32_t>(MD5Final(outer).data());
}
