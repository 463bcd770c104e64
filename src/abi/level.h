// What a server tells every client of its level, beside the entities.
#pragma once

#include <stdint.h>

// Numbered texts that the server keeps the same on all clients. The modules agree on the meaning of the others.
constexpr int MAX_CONFIGSTRINGS = 1024;
enum configstring_t : int32_t { CFG_SERVERINFO = 0, CFG_SYSTEMINFO = 1, CFG_WARMUP = 5 };

enum snapshotFlag_t : int32_t {
    SNAPFLAG_RATE_DELAYED = 1,  // the rate held the previous snapshot back
    SNAPFLAG_NOT_ACTIVE = 2,    // the client has not entered the world
    SNAPFLAG_SERVERCOUNT = 4,   // flips with every map and every restart
};

constexpr int MAX_SNAPSHOT_ENTITIES = 256;
constexpr int AREA_MASK_BYTES = 32;
