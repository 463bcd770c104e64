// The zone: tagged memory for data of any size and lifetime. It grows when full; misuse and corruption are fatal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

enum memTag_t : int32_t {
    TAG_FREE,
    TAG_GENERAL,
    TAG_PACK,
    TAG_SEARCH_PATH,
    TAG_SEARCH_PACK,
    TAG_SEARCH_DIR,
    TAG_BOTLIB,
    TAG_RENDERER,
    TAG_CLIENTS,
    TAG_SMALL,   // lies in the small zone
    TAG_STATIC,  // is never freed
};

// Make the two zones. Doing it again forgets all that they held.
void Z_InitSmallZone();
void Z_InitMainZone(int megs);

// Aligned to 8 bytes and not zeroed.
void* Z_TagMalloc(size_t size, memTag_t tag);
void* Z_SmallMalloc(size_t size);

// Zeroed, with TAG_GENERAL.
void* Z_Malloc(size_t size);

// Null is a drop error.
void Z_Free(void* pointer);

// Frees every block of the tag and returns their number.
int Z_FreeTags(memTag_t tag);

// A terminated copy in the small zone, to be freed with Z_Free.
char* Z_CopyString(std::string_view text);

struct zoneFree_t {
    void operator()(void* pointer) const { Z_Free(pointer); }
};

// Owns a zone block of plain data.
template <class T>
using zoneOwner_t = std::unique_ptr<T, zoneFree_t>;

// Checks the main zone's links; damage is fatal.
void Z_CheckHeap();

// Checks the main zone and pages it in.
void Com_TouchMemory();

// The bytes in allocated blocks of one tag.
size_t Z_TaggedBytes(memTag_t tag);

// What the bot library is told when it asks how much memory is left.
constexpr int Com_BotlibAvailableMemory() {
    return 1 << 30;
}

// The zones' share of `meminfo`.
void Z_PrintUsage(bool listMainBlocks, bool listSmallBlocks);
