// Leaky buckets, which bound how often a peer gets its way: each request adds a unit, and one leaks every period.
#pragma once

#include "network/address.h"

struct rateLimit_t {
    int lastTime = 0;
    int burst = 0;
};

struct rateRule_t {
    int burst;
    int periodMsec;
};

// Whether the request must be refused; if not, it is counted.
bool SV_LimitExceeded(rateLimit_t& limit, rateRule_t rule);

// The same with the one bucket that all connectionless requests of an address share. When the table is full of busy
// addresses, a new one is refused. A developer is told of a refusal under the name of `caller`.
bool SV_AddressLimitExceeded(const netadr_t& address, const char* caller);

// Takes back the unit of the last request.
void SV_RefundAddress(const netadr_t& address);

// An address that takes a slot and then stays silent is locked out, for longer each time; a connection atones for one.
void SV_PenalizeAddress(const netadr_t& address);
void SV_PardonAddress(const netadr_t& address);

// Forgets all addresses.
void SV_InitRateLimits();
