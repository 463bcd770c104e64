// Checking the zones and telling what they hold.
#include <algorithm>
#include <string>

#include "base/error.h"
#include "base/print.h"
#include "base/text.h"
#include "common/zone.h"
#include "common/zone_layout.h"
#include "platform/system.h"

namespace {

// Indexed by memTag_t, so the order has to follow that enumeration.
constexpr const char* TAG_NAMES[] = {"FREE",   "GENERAL",  "PACK",    "SEARCH-PATH", "SEARCH-PACK", "SEARCH-DIR",
                                     "BOTLIB", "RENDERER", "CLIENTS", "SMALL",       "STATIC"};

struct zoneUsage_t {
    size_t usedBytes = 0;
    int usedBlocks = 0;
    size_t freeBytes = 0;
    int freeBlocks = 0;
    int largestFree = 0;
    int smallestFree = INT32_MAX;
};

// The link to the next block is read after the visit, so a visitor must not free or merge the
// block it is given.
template <class Visitor>
void ForEachBlock(memZone_t& zone, Visitor visit) {
    for (zoneBlock_t* block = zone.blocks.next; block != &zone.blocks; block = block->next) visit(*block);
}

// What is wrong between the block and the next, or null.
const char* FindDamage(zoneBlock_t& block) {
    zoneBlock_t& next = *block.next;
    // The ring's head and the start of a grown segment don't adjoin their neighbours in memory, so
    // the checks below would report damage where there is none.
    if (block.IsMarker() || next.IsMarker()) return nullptr;
    // A block at 0x1000 with a size of 136 (0x88) has to be followed by one at 0x1088.
    if (block.End() != next.Start()) return "block size does not touch the next block";
    if (next.prev != &block) return "next block doesn't have proper back link";
    return block.IsFree() && next.IsFree() ? "two consecutive free blocks" : nullptr;
}

void ListBlocks(memZone_t& zone) {
    // The first segment has no marker of its own, so the first marker met announces segment 2.
    int segment = 1;
    ForEachBlock(zone, [&](zoneBlock_t& block) {
        if (block.IsMarker()) {
            Com_Printf("---------- %s zone segment #%i ----------\n", zone.name, ++segment);
            return;
        }
        // A negative tag turns into a huge number, so one comparison catches damage on both sides
        // of the table. Such a tag is printed as a number.
        const auto tag = static_cast<size_t>(block.tag);
        const std::string name = tag < std::size(TAG_NAMES) ? TAG_NAMES[tag] : std::to_string(block.tag);
        Com_Printf("block:%p  size:%8i  tag: %s\n", static_cast<void*>(&block), block.size, name.c_str());
        // Damage is only printed here, and the listing goes on; Z_CheckHeap stops at it.
        if (const char* damage = FindDamage(block)) Com_Printf("ERROR: %s\n", damage);
    });
}

// Sizes include headers and trailing markers. Segment markers are left out, so used and free bytes
// add up to the zone's size less 32 bytes for each segment after the first.
zoneUsage_t Measure(memZone_t& zone) {
    zoneUsage_t usage;
    ForEachBlock(zone, [&](const zoneBlock_t& block) {
        if (block.IsFree()) {
            usage.freeBytes += block.size;
            ++usage.freeBlocks;
            usage.largestFree = std::max(usage.largestFree, block.size);
            usage.smallestFree = std::min(usage.smallestFree, block.size);
        } else if (!block.IsMarker()) {
            usage.usedBytes += block.size;
            ++usage.usedBlocks;
        }
    });
    return usage;
}

void PrintZone(memZone_t& zone, bool listBlocks) {
    if (listBlocks) ListBlocks(zone);

    const zoneUsage_t usage = Measure(zone);
    const char* segments = zone.segments.size() > 1 ? Str_FormatTemp(" and %zu segments", zone.segments.size()) : "";
    Com_Printf("%8zu bytes total %s zone\n\n", zone.size, zone.name);
    Com_Printf("%8zu bytes in %i %s zone blocks%s\n", usage.usedBytes, usage.usedBlocks, zone.name, segments);

    if (&zone == &Z_MainZone()) {
        const size_t botlib = Z_TaggedBytes(TAG_BOTLIB);
        const size_t renderer = Z_TaggedBytes(TAG_RENDERER);
        Com_Printf("        %8zu bytes in botlib\n", botlib);
        Com_Printf("        %8zu bytes in renderer\n", renderer);
        // Both parts are sums over blocks that usedBytes counts as well, so the difference can't
        // go below zero.
        Com_Printf("        %8zu bytes in other\n", usage.usedBytes - botlib - renderer);
    }
    Com_Printf("        %8zu bytes in %i free blocks\n", usage.freeBytes, usage.freeBlocks);
    Com_Printf("        (largest: %i bytes, smallest: %i bytes)\n\n", usage.largestFree, usage.smallestFree);
}

}  // namespace

void Z_CheckHeap() {
    // A block is checked before the walk moves past it, so the first bad link ends the walk.
    ForEachBlock(Z_MainZone(), [](zoneBlock_t& block) {
        if (const char* damage = FindDamage(block)) Com_Error(ERROR_FATAL, "Z_CheckHeap: %s", damage);
    });
}

void Com_TouchMemory() {
    const int start = Sys_Milliseconds();
    // The walk reads the header of each block in the main zone, and the time printed is what that
    // took.
    Z_CheckHeap();
    Com_Printf("Com_TouchMemory: %i msec\n", Sys_Milliseconds() - start);
}

size_t Z_TaggedBytes(memTag_t tag) {
    size_t bytes = 0;
    // Segment markers carry TAG_GENERAL, but their size is 0, so they add nothing to that tag's
    // sum.
    ForEachBlock(tag == TAG_SMALL ? Z_SmallZone() : Z_MainZone(), [&](const zoneBlock_t& block) {
        if (block.tag == tag) bytes += block.size;
    });
    return bytes;
}

// The flags add the block listings; the totals are printed for both zones either way.
void Z_PrintUsage(bool listMainBlocks, bool listSmallBlocks) {
    PrintZone(Z_MainZone(), listMainBlocks);
    PrintZone(Z_SmallZone(), listSmallBlocks);
}
