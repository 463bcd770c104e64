/*
 * Hands out blocks from the engine's zone, each with a prefix in front that records its size and
 * kind. Zone blocks are freed one at a time, while hunk blocks are chained in a list so that one
 * call can give them all back. The shared counters follow both kinds and count the bytes asked
 * for, without the prefixes.
 */
#include "botlib/memory.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// BotMemFree reads this mark to tell the blocks it may free from those it must leave.
enum blockOrigin_t : uint32_t {
    BLOCK_ZONE = 0x12345678,
    BLOCK_HUNK = 0x87654321,
};

// In front of every block; 16 bytes, so that what follows keeps the zone's alignment.
struct blockPrefix_t {
    // Null in a zone block, which is in no list.
    blockPrefix_t* nextHunkBlock;
    uint32_t size;
    blockOrigin_t origin;
};
static_assert(sizeof(blockPrefix_t) == 16);

// The library's blocks are far below this; a larger request is a fault that should fail, not wrap.
constexpr size_t MAX_BLOCK = UINT32_MAX - sizeof(blockPrefix_t);

struct {
    blockPrefix_t* hunkBlocks = nullptr;
    size_t zoneBytes = 0;
    int zoneCount = 0;
    size_t hunkBytes = 0;
    int hunkCount = 0;
} usage;

// For 100 bytes it asks the zone for 116, counts 100 and returns the address 16 bytes in. Null
// means that the size was too large or the zone gave nothing, and then no counter has changed.
void* Allocate(size_t size, blockOrigin_t origin, bool cleared) {
    if (size > MAX_BLOCK) return nullptr;
    auto* prefix = static_cast<blockPrefix_t*>(bot_services.zoneAlloc(sizeof(blockPrefix_t) + size));
    if (!prefix) return nullptr;

    *prefix = {nullptr, static_cast<uint32_t>(size), origin};
    if (origin == BLOCK_HUNK) {
        prefix->nextHunkBlock = std::exchange(usage.hunkBlocks, prefix);
        usage.hunkBytes += size;
        ++usage.hunkCount;
    } else {
        usage.zoneBytes += size;
        ++usage.zoneCount;
    }
    void* block = prefix + 1;
    if (cleared) std::memset(block, 0, size);
    return block;
}

}  // namespace

void* BotMemAlloc(size_t size) {
    return Allocate(size, BLOCK_ZONE, false);
}

void* BotMemAllocCleared(size_t size) {
    return Allocate(size, BLOCK_ZONE, true);
}

void* BotMemAllocHunk(size_t size) {
    return Allocate(size, BLOCK_HUNK, false);
}

void* BotMemAllocHunkCleared(size_t size) {
    return Allocate(size, BLOCK_HUNK, true);
}

void BotMemFree(void* block) {
    if (!block) return;
    // Steps back over the prefix, so the pointer must be exactly one that an allocation here
    // returned.
    blockPrefix_t* prefix = static_cast<blockPrefix_t*>(block) - 1;
    if (prefix->origin != BLOCK_ZONE) return;

    usage.zoneBytes -= prefix->size;
    --usage.zoneCount;
    prefix->origin = {};
    bot_services.zoneFree(prefix);
}

void BotMemFreeHunk() {
    while (blockPrefix_t* prefix = usage.hunkBlocks) {
        // The link is read before its block goes back to the zone.
        usage.hunkBlocks = prefix->nextHunkBlock;
        bot_services.zoneFree(prefix);
    }
    usage.hunkBytes = 0;
    usage.hunkCount = 0;
}

void BotMemReportUsage() {
    BotPrint(BOTPRINT_MESSAGE, "%zu bytes in %d blocks, %zu bytes in %d hunk blocks\n", usage.zoneBytes,
             usage.zoneCount, usage.hunkBytes, usage.hunkCount);
}

void BotMemDumpLabels() {
    // Newest first, since each new block is put at the head of the list.
    for (const blockPrefix_t* prefix = usage.hunkBlocks; prefix; prefix = prefix->nextHunkBlock) {
        BotPrint(BOTPRINT_MESSAGE, "hunk block of %u bytes\n", prefix->size);
    }
    BotMemReportUsage();
}
