// The renderer's copy of the engine's services, and hunk memory taken through them.
#pragma once

#include <algorithm>
#include <new>

#include "renderer/renderer.h"

extern refImports_t ri;

// These live until the next level is loaded. Arrays are zeroed.
template <class T>
std::span<T> R_HunkArray(size_t count, hunkPreference_t preference = HUNK_LOW) {
    static_assert(std::is_trivially_destructible_v<T>);
    // NOLINTNEXTLINE(bugprone-sizeof-expression): an array of pointers is meant when T is one
    return {static_cast<T*>(ri.Hunk_Alloc(Mem_ArraySize(count, sizeof(T)), preference)), count};
}

template <class T>
T& R_HunkNew(hunkPreference_t preference = HUNK_LOW) {
    return *new (R_HunkArray<T>(1, preference).data()) T{};
}

// Of a span, a vector or a RecordView.
auto R_HunkCopy(const auto& elements) {
    const auto copy = R_HunkArray<std::remove_cvref_t<decltype(*elements.begin())>>(elements.size());
    std::copy(elements.begin(), elements.end(), copy.begin());
    return copy;
}
