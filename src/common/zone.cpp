/*
 * Hands out tagged blocks from two zones, one for TAG_SMALL and one for the other tags. Each zone
 * links its blocks in one ring, in address order within a segment, and links the free ones again
 * in three lists by size. Z_TagMalloc takes a block from those lists, splits off what is spare,
 * and grows the zone by a segment if nothing fits. Release merges a freed block with free
 * neighbours, so two free blocks never stay side by side. Both zones must be initialised before
 * they are used, since their rings and lists are closed only then.
 */
#include "common/zone.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/error.h"
#include "base/scalar.h"
#include "base/text.h"
#include "common/poison.h"
#include "common/zone_layout.h"

namespace {

constexpr size_t SMALL_ZONE_SIZE = 512 << 10;
constexpr size_t SEGMENT_UNIT = 2 << 20;
// 1023 units of 2 MiB, or 2145386496 bytes: the largest whole number of units that a block's
// int32_t size can hold.
constexpr size_t LARGEST_BLOCK = INT32_MAX / SEGMENT_UNIT * SEGMENT_UNIT;
constexpr size_t BLOCK_ALIGNMENT = 8;
constexpr size_t BLOCK_OVERHEAD = sizeof(zoneBlock_t) + sizeof ZONE_ID;
constexpr size_t FREE_BLOCK_HEAD = sizeof(zoneBlock_t) + sizeof(freeLinks_t);
// A smaller remainder isn't split off. It must not go below FREE_BLOCK_HEAD, 32 + 16 = 48 bytes,
// or the links of a free block would run over its end.
constexpr size_t MIN_FRAGMENT = 64;
constexpr size_t SMALL_BLOCK = 64;
constexpr size_t MEDIUM_BLOCK = 128;
constexpr uint8_t FREED_FILL = 0xaa;

// The tag is not TAG_FREE, so Release never merges a block with a marker.
constexpr zoneBlock_t MARKER_BLOCK = {.tag = TAG_GENERAL, .zoneId = -ZONE_ID};

// Most variables hold "" or one digit; these spare them an allocation.
struct staticString_t {
    // The text follows the header directly, as in a real block, so Z_Free finds TAG_STATIC in
    // front of it and leaves it alone.
    zoneBlock_t block = {.tag = TAG_STATIC, .zoneId = ZONE_ID};
    char text[2] = {};
};

staticString_t emptyString;
std::array<staticString_t, 10> digitStrings;

memZone_t mainZone = {"main"};
memZone_t smallZone = {"small"};

memZone_t& ZoneOf(memTag_t tag) {
    return tag == TAG_SMALL ? smallZone : mainZone;
}

// Gives 0 up to 64 bytes, 1 up to 128 and 2 above.
size_t SizeClass(size_t size) {
    return (size > SMALL_BLOCK) + (size > MEDIUM_BLOCK);
}

freeLinks_t& LinksOf(zoneBlock_t& block) {
    return *reinterpret_cast<freeLinks_t*>(&block + 1);
}

zoneBlock_t& BlockOf(void* data) {
    return static_cast<zoneBlock_t*>(data)[-1];
}

// The list is a ring through its head, whose `older` is the newest entry. An empty list points to
// itself, so the first block needs no special case. The list is chosen by size, so a block must be
// taken out before its size changes and added again afterwards.
void AddToFreeList(memZone_t& zone, zoneBlock_t& block) {
    freeLinks_t& list = zone.freeLists[SizeClass(block.size)];
    freeLinks_t& links = LinksOf(block);
    links = {.older = list.older, .newer = &list};
    list.older->newer = &links;
    list.older = &links;
}

void RemoveFromFreeList(zoneBlock_t& block) {
    const freeLinks_t links = LinksOf(block);
    links.older->newer = links.newer;
    links.newer->older = links.older;
}

zoneBlock_t& InsertBlock(zoneBlock_t& before, uint8_t* place, const zoneBlock_t& header) {
    auto& block = *new (place) zoneBlock_t{header};
    block.prev = &before;
    block.next = before.next;
    before.next = block.next->prev = &block;
    return block;
}

zoneBlock_t& InsertFreeBlock(memZone_t& zone, zoneBlock_t& before, uint8_t* place, size_t size) {
    Mem_Unpoison(place, FREE_BLOCK_HEAD);
    zoneBlock_t& block = InsertBlock(before, place, {.size = static_cast<int32_t>(size), .zoneId = ZONE_ID});
    AddToFreeList(zone, block);
    return block;
}

// The next block must be off the free lists by now: its header and links become plain bytes inside
// this block.
void AbsorbNext(zoneBlock_t& block) {
    block.size += block.next->size;
    block.next = block.next->next;
    block.next->prev = &block;
}

// Returns the segment's one free block, or null without memory.
zoneBlock_t* AddSegment(memZone_t& zone, size_t size) {
    const size_t markerSize = zone.segments.empty() ? 0 : sizeof(zoneBlock_t);
    auto* storage = size <= LARGEST_BLOCK ? static_cast<uint8_t*>(std::calloc(markerSize + size, 1)) : nullptr;
    if (!storage) return nullptr;

    zone.segments.emplace_back(storage);
    zone.size += markerSize + size;
    zone.used += markerSize;
    // The first segment follows the ring's head, which is a marker itself. Later ones need their
    // own, or the last block of one segment could merge with the first of another, though their
    // memory doesn't touch.
    if (markerSize > 0) InsertBlock(*zone.blocks.prev, storage, MARKER_BLOCK);
    Mem_Poison(storage + markerSize, size);
    return &InsertFreeBlock(zone, *zone.blocks.prev, storage + markerSize, size);
}

bool Z_ClearZone(memZone_t& zone, size_t size) {
    // Gives back the segments of an earlier use. The ring and the lists point into the zone
    // itself, so they can be closed only after this assignment.
    zone = {zone.name};
    zone.blocks = MARKER_BLOCK;
    zone.blocks.next = zone.blocks.prev = &zone.blocks;
    for (freeLinks_t& list : zone.freeLists) list = {&list, &list};
    return size >= MIN_FRAGMENT && AddSegment(zone, size);
}

// Kept out of line, so that the search around it stays small.
[[gnu::noinline]] zoneBlock_t& Grow(memZone_t& zone, size_t size) {
    const size_t segmentSize = Math_RoundUp(size, SEGMENT_UNIT);
    zoneBlock_t* block = AddSegment(zone, segmentSize);
    if (!block) {
        Com_Error(ERROR_FATAL, "Z_Malloc: failed on allocation of %zu bytes from the %s zone", segmentSize, zone.name);
    }
    return *block;
}

// The most recently freed block that is large enough, from the smallest class that has one.
[[gnu::always_inline]] inline zoneBlock_t& FindFreeBlock(memZone_t& zone, size_t size) {
    for (freeLinks_t& list : std::span{zone.freeLists}.subspan(SizeClass(size))) {
        for (freeLinks_t* links = list.older; links != &list; links = links->older) {
            if (static_cast<size_t>(BlockOf(links).size) >= size) return BlockOf(links);
        }
    }
    return Grow(zone, size);
}

// Returns the free block that now covers it.
[[gnu::always_inline]] inline zoneBlock_t& Release(zoneBlock_t& block) {
    // The neighbours are read first, so that the memory traffic for them and for the trailing marker overlaps.
    const bool prevFree = block.prev->IsFree();
    const bool nextFree = block.next->IsFree();
    const size_t dataSize = block.size - sizeof block;
    Mem_Unpoison(&block + 1, dataSize);
    // Must be read before the fill below, which overwrites the trailing marker too.
    if (Bytes_Load<int32_t>(block.End() - sizeof ZONE_ID) != ZONE_ID) {
        Com_Error(ERROR_FATAL, "Z_Free: memory block wrote past end");
    }

    memZone_t& zone = ZoneOf(block.tag);
    zone.used -= block.size;
    block.tag = TAG_FREE;
    std::memset(&LinksOf(block), FREED_FILL, dataSize);
    Mem_Poison(block.Start() + FREE_BLOCK_HEAD, block.size - FREE_BLOCK_HEAD);

    // With a free block in front, the merged block starts there and this block's header vanishes
    // into it. Callers have to go on from the returned block.
    zoneBlock_t& merged = prevFree ? *block.prev : block;
    if (prevFree) {
        RemoveFromFreeList(merged);
        AbsorbNext(merged);
    }
    if (nextFree) {
        RemoveFromFreeList(*merged.next);
        AbsorbNext(merged);
    }
    AddToFreeList(zone, merged);
    return merged;
}

}  // namespace

memZone_t& Z_MainZone() {
    return mainZone;
}

memZone_t& Z_SmallZone() {
    return smallZone;
}

void Z_InitSmallZone() {
    for (size_t i = 0; i < digitStrings.size(); ++i) digitStrings[i].text[0] = static_cast<char>('0' + i);
    if (!Z_ClearZone(smallZone, SMALL_ZONE_SIZE)) Com_Error(ERROR_FATAL, "Small zone data failed to allocate");
}

void Z_InitMainZone(int megs) {
    if (!Z_ClearZone(mainZone, static_cast<size_t>(megs) << 20)) {
        Com_Error(ERROR_FATAL, "Zone data failed to allocate %i megs", megs);
    }
}

void* Z_TagMalloc(size_t size, memTag_t tag) {
    if (tag == TAG_FREE) Com_Error(ERROR_FATAL, "Z_TagMalloc: tried to use with TAG_FREE");

    memZone_t& zone = ZoneOf(tag);
    // The minimum leaves room for the links once the block is freed. The maximum keeps the sum
    // below from wrapping around; a request cut down here is still too large for a segment, so it
    // ends in Grow's fatal error.
    const size_t dataSize = std::clamp(size, sizeof(freeLinks_t), LARGEST_BLOCK);
    const size_t blockSize = Math_RoundUp(dataSize + BLOCK_OVERHEAD, BLOCK_ALIGNMENT);
    zoneBlock_t& block = FindFreeBlock(zone, blockSize);
    RemoveFromFreeList(block);

    // A request for 100 bytes needs 100 + 36 = 136. From a free block of 200 the spare 64 are
    // split off; one of 192 would leave 56, so it is handed out whole.
    const size_t spare = block.size - blockSize;
    if (spare >= MIN_FRAGMENT) {
        block.size = static_cast<int32_t>(blockSize);
        InsertFreeBlock(zone, block, block.End(), spare);
    }
    zone.used += block.size;
    block.tag = tag;

    uint8_t* data = block.Start() + sizeof block;
    Mem_Unpoison(data, block.End() - data);
    Bytes_Store(block.End() - sizeof ZONE_ID, ZONE_ID);
    // Covers the padding and the trailing marker, so AddressSanitizer reports a write just past
    // the requested size at once, not only when the block is freed.
    Mem_Poison(data + size, block.End() - data - size);
    return data;
}

void* Z_SmallMalloc(size_t size) {
    return Z_TagMalloc(size, TAG_SMALL);
}

void* Z_Malloc(size_t size) {
    return std::memset(Z_TagMalloc(size, TAG_GENERAL), 0, size);
}

void Z_Free(void* pointer) {
    if (!pointer) Com_Error(ERROR_DROP, "Z_Free: NULL pointer");

    zoneBlock_t& block = BlockOf(pointer);
    if (block.zoneId != ZONE_ID) Com_Error(ERROR_FATAL, "Z_Free: freed a pointer without ZONEID");
    if (block.IsFree()) Com_Error(ERROR_FATAL, "Z_Free: freed a freed pointer");
    if (block.tag != TAG_STATIC) Release(block);
}

int Z_FreeTags(memTag_t tag) {
    if (tag == TAG_STATIC) Com_Error(ERROR_FATAL, "Z_FreeTags( TAG_STATIC )");

    memZone_t& zone = ZoneOf(tag);
    int count = 0;
    for (zoneBlock_t* block = zone.blocks.next; block != &zone.blocks; block = block->next) {
        if (block->tag != tag || block->IsFree() || block->IsMarker()) continue;
        // Release may have merged the block into the one before it, so the walk continues from the
        // result.
        block = &Release(*block);
        ++count;
    }
    return count;
}

// Empty and one-digit texts return shared storage: every copy of "7" is digitStrings[7]. A caller
// must not write into the result.
char* Z_CopyString(std::string_view text) {
    if (text.empty()) return emptyString.text;
    if (text.size() == 1 && Char_IsDigit(text[0])) return digitStrings[text[0] - '0'].text;

    auto* copy = static_cast<char*>(Z_SmallMalloc(text.size() + 1));
    Y_strncpyz({copy, text.size() + 1}, text);
    return copy;
}
