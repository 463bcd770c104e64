// The inside of the zones, for the allocator and for the code that inspects it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/zone.h"

constexpr int32_t ZONE_ID = 0x1d4a11;

// Stands before every block's data. A used block ends with ZONE_ID again. A block of size 0 and with the identifier
// negated is no real one: it heads the list or a grown segment, and keeps its neighbours from merging.
struct zoneBlock_t {
    zoneBlock_t* next;  // in address order within a segment
    zoneBlock_t* prev;
    int32_t size;  // header and trailing marker included
    memTag_t tag;
    int32_t zoneId;

    uint8_t* Start() { return reinterpret_cast<uint8_t*>(this); }
    uint8_t* End() { return Start() + size; }
    bool IsFree() const { return tag == TAG_FREE; }
    bool IsMarker() const { return zoneId == -ZONE_ID; }
};
static_assert(sizeof(zoneBlock_t) == 32);

// The first data bytes of a free block.
struct freeLinks_t {
    freeLinks_t* older;
    freeLinks_t* newer;
};

struct processFree_t {
    void operator()(void* storage) const { std::free(storage); }
};
using processMemory_t = std::unique_ptr<uint8_t, processFree_t>;

struct memZone_t {
    const char* name;
    size_t size = 0;
    size_t used = 0;
    zoneBlock_t blocks = {};
    std::array<freeLinks_t, 3> freeLists = {};  // small, medium and large blocks
    std::vector<processMemory_t> segments;
};

memZone_t& Z_MainZone();
memZone_t& Z_SmallZone();
