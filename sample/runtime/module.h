// All that a module has beneath it, whether it is built as a library or as bytecode. There is no standard library, no
// double and no 64-bit arithmetic, and a global cannot have a constructor that runs.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The module defines this. The engine's calls arrive here.
intptr_t Module_Main(int32_t call, int32_t first, int32_t second, int32_t third);

#ifdef __wasm__
template <class... Words>
[[clang::import_name("systemCall")]] intptr_t Module_CallEngine(intptr_t number, Words... words);
#else
extern intptr_t (*Module_CallEngine)(intptr_t number, ...);
#endif

// An argument as it travels: integers, enumerations and pointers as they are, a float as its bits.
template <class T>
intptr_t Module_Word(T value) {
    return static_cast<int32_t>(value);
}
template <class T>
intptr_t Module_Word(T* pointer) {
    return reinterpret_cast<intptr_t>(pointer);
}
inline intptr_t Module_Word(decltype(nullptr)) {
    return 0;
}
inline intptr_t Module_Word(float value) {
    return __builtin_bit_cast(int32_t, value);
}
intptr_t Module_Word(double) = delete;

// Makes a system call, as in SystemCall(gameSyscall_t::trap_Argv, 0, buffer, sizeof buffer). Where the engine expects
// a float, the argument must be one.
int32_t SystemCall(auto call, auto... arguments) {
    return static_cast<int32_t>(Module_CallEngine(static_cast<intptr_t>(call), Module_Word(arguments)...));
}

float SystemCallFloat(auto call, auto... arguments) {
    return __builtin_bit_cast(float, SystemCall(call, arguments...));
}

// The ranges may overlap.
inline void Mem_Copy(void* dest, const void* source, size_t size) {
    __builtin_memmove(dest, source, size);
}

inline void Mem_Fill(void* dest, uint8_t byte, size_t size) {
    __builtin_memset(dest, byte, size);
}

int Text_Length(const char* text);
bool Text_Equal(const char* a, const char* b);

// The leading decimal number, which may have a minus sign; 0 without one.
int32_t Text_ToInt(const char* text);

// A short text put together from pieces, as in text_t{}.Add("lap ").Add(lap).chars. What does not fit is cut.
struct text_t {
    char chars[256] = {};
    int length = 0;

    text_t& Add(const char* text);

    // With leading zeros up to that many digits.
    text_t& Add(int32_t number, int minimumDigits = 1);
};
