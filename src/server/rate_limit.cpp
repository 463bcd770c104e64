/*
 * Decides whether a request may be served, by a bucket for each network address or one that the
 * caller owns. An address is hashed to a chain of buckets taken from a fixed pool, so a flood of
 * addresses costs no further memory. A bucket passes to another address only after it has drained,
 * and when none has, new addresses are refused. Penalties work through the same bucket, by
 * overfilling it. SV_InitRateLimits must run first, as it draws the keys of the hash.
 */
#include "server/rate_limit.h"

#include <algorithm>
#include <array>
#include <climits>

#include "base/bytes.h"
#include "base/print.h"
#include "base/scalar.h"
#include "common/state.h"
#include "network/hooks.h"

namespace {

constexpr rateRule_t ADDRESS_RULE = {.burst = 10, .periodMsec = 1000};
// Bounds the burst at 10 * 10000 units, whose drain time of 100000000 ms still fits in an int.
constexpr int MAX_PENALTY = 10000;

// As many chains as buckets, and a secret hash: a flood can make no chain long, by chance or by design.
constexpr int POOL_BITS = 14;
constexpr size_t POOL_SIZE = 1 << POOL_BITS;

struct bucket_t {
    netadrtype_t type = NA_BAD;  // while unused
    std::array<uint8_t, IP6_ADDRESS_BYTES> ip = {};
    rateLimit_t limit;
    int penalty = 0;
    bucket_t* next = nullptr;
};

// A used bucket of the pool is linked into exactly one chain, the one that its ip hashes to.
// Neither ip nor hashKeys may change while it is linked, or it could not be found again.
struct {
    std::array<bucket_t, POOL_SIZE> pool;
    std::array<bucket_t*, POOL_SIZE> chains = {};
    size_t nextToTry = 0;
    std::array<uint64_t, IP6_ADDRESS_BYTES / sizeof(uint32_t)> hashKeys = {};

    // A search of the pool has found all busy, and none will have drained before this long has passed since.
    int fullSince = 0;
    unsigned fullForMsec = 0;

    bucket_t shared;  // for the local client
} table;

// The top 14 bits of the sum pick the chain. It returns a reference to the chain's head, so that
// callers can relink it.
bucket_t*& ChainOf(const std::array<uint8_t, IP6_ADDRESS_BYTES>& ip) {
    uint64_t sum = 0;
    for (size_t i = 0; i < table.hashKeys.size(); ++i)
        sum += Bytes_Load<uint32_t>(&ip[i * sizeof(uint32_t)]) * table.hashKeys[i];
    return table.chains[sum >> (64 - POOL_BITS)];
}

// Below 0 once it has drained.
int64_t MsecUntilDrained(const bucket_t& bucket, int now) {
    // As an unsigned number, a negative age turns huge, so a bucket from the future counts as
    // drained. With 3 units since 1000, at 2500 there are 3000 - 1500 = 1500 ms to go.
    const auto age = static_cast<unsigned>(Math_WrapSubtract(now, bucket.limit.lastTime));
    return int64_t{ADDRESS_RULE.periodMsec} * bucket.limit.burst - age;
}

// The bucket must be in its chain, since the walk has no check for the end.
void Unlink(const bucket_t& bucket) {
    bucket_t** link = &ChainOf(bucket.ip);
    while (*link != &bucket) link = &(*link)->next;
    *link = bucket.next;
}

// Goes round the pool from where the last search stopped. A drained bucket is unlinked here but
// keeps its old contents, which the caller must overwrite.
bucket_t* TakeFreeBucket(int now) {
    if (static_cast<unsigned>(Math_WrapSubtract(now, table.fullSince)) < table.fullForMsec) return nullptr;

    int64_t soonest = INT_MAX;
    for (size_t tries = 0; tries < POOL_SIZE; ++tries) {
        bucket_t& bucket = table.pool[table.nextToTry++ % POOL_SIZE];
        if (bucket.type == NA_BAD) return &bucket;

        soonest = std::min(soonest, MsecUntilDrained(bucket, now));
        if (soonest < 0) {
            Unlink(bucket);
            return &bucket;
        }
    }

    table.fullSince = now;
    // One more, because drained means below 0: with 400 ms to go, the bucket is free after 401.
    table.fullForMsec = static_cast<unsigned>(soonest) + 1;
    return nullptr;
}

// Null when the address has none and all are busy.
bucket_t* SV_AddressBucket(const netadr_t& address) {
    if (address.type != NA_IP && address.type != NA_IP6) return &table.shared;

    bucket_t fresh = {.type = address.type};
    std::ranges::copy(NET_AdrBytes(address), fresh.ip.begin());
    // A reference and not a copy: TakeFreeBucket may unlink the head of this very chain, and the
    // new bucket must then point to the head that is left.
    bucket_t*& chain = ChainOf(fresh.ip);
    for (bucket_t* bucket = chain; bucket; bucket = bucket->next)
        if (bucket->type == fresh.type && bucket->ip == fresh.ip) return bucket;

    fresh.limit.lastTime = NET_Milliseconds();
    bucket_t* bucket = TakeFreeBucket(fresh.limit.lastTime);
    if (!bucket) return nullptr;

    fresh.next = chain;
    *bucket = fresh;
    return chain = bucket;
}

}  // namespace

// Leaks first, then counts. With 5 units since 1000 and a period of 1000, at 3500 two have leaked:
// 3 remain, dated 3000, so the odd 500 ms count towards the next leak. A clock that has gone back
// empties the bucket.
bool SV_LimitExceeded(rateLimit_t& limit, rateRule_t rule) {
    const int now = NET_Milliseconds();
    const int interval = Math_WrapSubtract(now, limit.lastTime);
    const int leaked = interval / rule.periodMsec;
    if (interval < 0 || leaked > limit.burst)
        limit = {.lastTime = now};
    else
        limit = {.lastTime = Math_WrapSubtract(now, interval % rule.periodMsec), .burst = limit.burst - leaked};

    if (limit.burst >= rule.burst) return true;
    ++limit.burst;
    return false;
}

bool SV_AddressLimitExceeded(const netadr_t& address, const char* caller) {
    bucket_t* bucket = SV_AddressBucket(address);
    if (bucket && !SV_LimitExceeded(bucket->limit, ADDRESS_RULE)) return false;

    if (Cvar_IsOn(com.developer))
        Com_Printf("%s: rate limit from %s exceeded, dropping request\n", caller, NET_AdrToString(address));
    return true;
}

void SV_RefundAddress(const netadr_t& address) {
    if (bucket_t* bucket = SV_AddressBucket(address)) bucket->limit.burst = std::max(bucket->limit.burst - 1, 0);
}

void SV_PenalizeAddress(const netadr_t& address) {
    bucket_t* bucket = SV_AddressBucket(address);
    if (!bucket) return;
    bucket->penalty = std::min(bucket->penalty + 1, MAX_PENALTY);
    // Requests pass again once fewer than 10 units are left. A first penalty sets 10 and locks out
    // for 1 second; a third sets 30, of which 21 must leak, for 21 seconds.
    bucket->limit = {.lastTime = NET_Milliseconds(), .burst = ADDRESS_RULE.burst * bucket->penalty};
}

void SV_PardonAddress(const netadr_t& address) {
    if (bucket_t* bucket = SV_AddressBucket(address)) bucket->penalty = std::max(bucket->penalty - 1, 0);
}

void SV_InitRateLimits() {
    table = {};
    // Drawn after the table is emptied, as new keys would lose any bucket that is still linked.
    Com_RandomBytes(Bytes_OfWritableArray(table.hashKeys));
}
