// The library's large tables lie in the engine's zone, where `meminfo` shows them. The hunk is closed to it: most of
// them are made after the server has set its mark.
#pragma once

#include <vector>

#include "botlib/services.h"

template <class T>
struct botAllocator_t {
    using value_type = T;

    botAllocator_t() = default;
    template <class Other>
    botAllocator_t(const botAllocator_t<Other>&) {}

    T* allocate(size_t count) {
        static_assert(alignof(T) <= 8);
        return static_cast<T*>(bot_services.zoneAlloc(Mem_ArraySize(count, sizeof(T))));
    }
    void deallocate(T* block, size_t) { bot_services.zoneFree(block); }
    bool operator==(const botAllocator_t&) const = default;
};

// Blocks for the parts of the library that keep them by hand. Null when the zone gives nothing. A hunk block is not
// freed on its own: all of them are given back when the library is torn down.
void* BotMemAlloc(size_t size);
void* BotMemAllocCleared(size_t size);
void* BotMemAllocHunk(size_t size);
void* BotMemAllocHunkCleared(size_t size);

// Any of the blocks above, or null. Hunk blocks are left alone.
void BotMemFree(void* block);

// Gives back every hunk block.
void BotMemFreeHunk();

// For developers: the bytes that these blocks hold, and each hunk block.
void BotMemReportUsage();
void BotMemDumpLabels();

// It must be emptied while the zone exists, so it belongs in no record that is destroyed at the program's end.
template <class T>
using botVector_t = std::vector<T, botAllocator_t<T>>;
