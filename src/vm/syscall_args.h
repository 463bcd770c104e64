// The one door for what a module passes to the engine. Arguments are numbered from 1. A range that leaves the module's
// data, a negative count, a misaligned record and a null pointer that is not optional are drop errors.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "vm/vm.h"

constexpr int SYSCALL_WORDS = 16;  // the call number and the arguments

class SyscallArgs {
public:
    SyscallArgs(const vm_t& vm, std::span<const intptr_t, SYSCALL_WORDS> words) : vm_{vm}, words_{words} {}

    const vm_t& Module() const { return vm_; }
    int32_t Number() const { return Int(0); }

    intptr_t Word(int index) const { return words_[index]; }
    int32_t Int(int index) const { return static_cast<int32_t>(words_[index]); }
    bool Bool(int index) const { return Int(index) != 0; }
    float Float(int index) const { return std::bit_cast<float>(Int(index)); }
    bool IsNull(int index) const { return words_[index] == 0; }

    const char* Text(int index) const;
    const char* OptionalText(int index) const { return VM_ArgToText(vm_, words_[index]); }

    // A copy of a record, which the module cannot change any more.
    template <plainRecord T>
    T In(int index) const {
        return Bytes_Load<T>(Record(index, sizeof(T), 1));
    }

    template <plainRecord T>
    T InOr(int index, const T& forNull) const {
        return IsNull(index) ? forNull : In<T>(index);
    }

    // The module's own record, to read or to write.
    template <plainRecord T>
    T& Out(int index) const {
        return *static_cast<T*>(Record(index, sizeof(T), alignof(T)));
    }

    template <plainRecord T>
    T* Optional(int index) const {
        return IsNull(index) ? nullptr : &Out<T>(index);
    }

    // The module's own array. An empty one may be null. Multiply two counts in 64 bits.
    template <plainRecord T>
    std::span<T> Array(int index, int64_t count) const {
        return {static_cast<T*>(Elements(index, count, sizeof(T), alignof(T))), static_cast<size_t>(count)};
    }

    // An array whose length the module does not give: as much of it as lies in the module's memory, at most `maxCount`.
    template <plainRecord T>
    std::span<const T> ArrayInMemory(int index, int64_t maxCount) const {
        return Array<const T>(index, std::min<int64_t>(maxCount, BytesToEnd(index) / sizeof(T)));
    }

    // An array whose size is the next argument.
    std::span<char> Buffer(int index) const { return Array<char>(index, Int(index + 1)); }
    std::span<uint8_t> Bytes(int index) const { return Array<uint8_t>(index, Int(index + 1)); }

    // Copies what fits of the text into Buffer(index). An empty buffer is left alone.
    void CopyText(int index, std::string_view text) const;

private:
    int64_t BytesToEnd(int index) const;
    void* Record(int index, size_t size, size_t alignment) const;
    void* Elements(int index, int64_t count, size_t size, size_t alignment) const;
    void* Pointer(int index, size_t alignment) const;

    const vm_t& vm_;
    std::span<const intptr_t, SYSCALL_WORDS> words_;
};

// A float as the result of a system call.
constexpr intptr_t VM_FloatResult(float value) {
    return std::bit_cast<int32_t>(value);
}
