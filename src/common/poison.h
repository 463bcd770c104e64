// Tells AddressSanitizer which bytes of the zone and the hunk may be touched. In other builds these do nothing.
#pragma once

#include <cstddef>

#ifdef NEMRA_SANITIZE
#include <sanitizer/asan_interface.h>

inline void Mem_Poison(const void* start, size_t size) {
    __asan_poison_memory_region(start, size);
}
inline void Mem_Unpoison(const void* start, size_t size) {
    __asan_unpoison_memory_region(start, size);
}
#else
inline void Mem_Poison(const void*, size_t) {}
inline void Mem_Unpoison(const void*, size_t) {}
#endif
