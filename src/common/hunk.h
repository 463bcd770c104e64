// The hunk: one block used as two stacks, for what lives as long as a map. Running out of it is a drop error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

// A wish for one end, granted when that touches no fresh memory.
enum hunkPreference_t { HUNK_HIGH, HUNK_LOW, HUNK_ANY };

// Makes the hunk and registers `meminfo`. Doing it again forgets all that it held.
void Hunk_Init(int megs);

// Zeroed and aligned to 64 bytes. It stays until the hunk is cleared, and no destructor runs.
void* Hunk_Alloc(size_t size, hunkPreference_t preference);

// The bytes of `count` elements; a count that is negative or too large gives a size that no allocator grants.
constexpr size_t Mem_ArraySize(size_t count, size_t elementSize) {
    return count > SIZE_MAX / elementSize ? SIZE_MAX : count * elementSize;
}

template <class T>
std::span<T> Hunk_AllocArray(size_t count, hunkPreference_t preference) {
    static_assert(std::is_trivially_destructible_v<T>);
    // NOLINTNEXTLINE(bugprone-sizeof-expression): an array of pointers is meant when T is one
    return {static_cast<T*>(Hunk_Alloc(Mem_ArraySize(count, sizeof(T)), preference)), count};
}

// Aligned to 8 bytes and not zeroed; to be freed in reverse order. Prefer TempBlock.
void* Hunk_AllocateTempMemory(size_t size);
void Hunk_FreeTempMemory(void* pointer);

// Takes back the room of blocks that were freed out of order. It waits while any block is in use.
void Hunk_ClearTempMemory();

// Owns a temporary block.
class TempBlock {
public:
    TempBlock() = default;
    explicit TempBlock(size_t size);
    TempBlock(TempBlock&& other) noexcept { *this = std::move(other); }
    TempBlock& operator=(TempBlock&& other) noexcept;
    ~TempBlock();

    explicit operator bool() const { return bytes_.data() != nullptr; }
    std::span<uint8_t> Bytes() const { return bytes_; }

    template <class T>
    std::span<T> As() const {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8);
        return {reinterpret_cast<T*>(bytes_.data()), bytes_.size() / sizeof(T)};
    }

private:
    std::span<uint8_t> bytes_;
    unsigned era_ = 0;  // a block that the hunk was cleared under is not freed again
};

// The mark divides what outlives a restart of the client's modules from what does not.
void Hunk_SetMark();
bool Hunk_CheckMark();
void Hunk_ClearToMark();

// Shuts down all that uses the hunk, and empties it.
void Hunk_Clear();

size_t Hunk_MemoryRemaining();

void Com_Meminfo_f();
