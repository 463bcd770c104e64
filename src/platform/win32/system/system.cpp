/*
 * Gives the engine its clocks, random bytes, processor affinity and a memory check from Windows
 * calls. Both clocks count from their own first use, kept in function statics, and the microsecond
 * clock falls back on the millisecond one when there is no performance counter.
 */
#include "platform/system.h"

#include <windows.h>

#include <bcrypt.h>
#include <mmsystem.h>

#include "base/print.h"
#include "base/scalar.h"

namespace {

DWORD_PTR OriginalAffinity() {
    // If the query fails, both masks keep 1, which is the first processor.
    DWORD_PTR process = 1;
    DWORD_PTR system = 1;
    GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
    return process != 0 ? process : system;
}

int64_t ReadCounter(BOOL(WINAPI* query)(LARGE_INTEGER*)) {
    // Starts at zero, so a failed query reads as 0, which Com_Microseconds tests for.
    LARGE_INTEGER value{};
    query(&value);
    return value.QuadPart;
}

}  // namespace

const char* Sys_PlatformTag() {
    return "win_mingw64-x86_64";
}

int Sys_Milliseconds() {
    static const DWORD base = timeGetTime();
    // Unsigned subtraction survives the timer's wrap after 2^32 ms: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    return static_cast<int>(timeGetTime() - base);
}

// The multimedia timer says nothing of where in its millisecond it is.
int64_t Sys_MicrosecondsUntil(int milliseconds) {
    constexpr int64_t PER_MILLISECOND = 1000;
    // Half a millisecond comes off as the middle guess: a target 5 ms ahead gives 4500, and one
    // that is now gives -500.
    return Math_WrapSubtract(milliseconds, Sys_Milliseconds()) * PER_MILLISECOND - PER_MILLISECOND / 2;
}

int64_t Com_Microseconds() {
    constexpr int64_t PER_SECOND = 1000000;
    constexpr int64_t PER_MILLISECOND = 1000;
    static const int64_t frequency = ReadCounter(QueryPerformanceFrequency);
    static const int64_t base = ReadCounter(QueryPerformanceCounter);
    if (frequency == 0) return Sys_Milliseconds() * PER_MILLISECOND;

    // Whole seconds apart, or the product would overflow within days.
    const int64_t ticks = ReadCounter(QueryPerformanceCounter) - base;
    // At 10 MHz, 25,000,003 ticks give 2 whole seconds and 5,000,003 ticks left over, so 2,000,000
    // + 500,000.
    return ticks / frequency * PER_SECOND + ticks % frequency * PER_SECOND / frequency;
}

bool Sys_RandomBytes(std::span<uint8_t> buffer) {
    if (buffer.empty()) return true;
    const auto size = static_cast<ULONG>(buffer.size());
    return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, buffer.data(), size, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

void Sys_SetAffinityMask(int mask) {
    // Read on the first call, before the mask is changed below, so that a later mask of 0 can
    // restore it.
    static const DWORD_PTR original = OriginalAffinity();
    // Going through uint32_t keeps a mask with bit 31 set from spreading its sign into the upper
    // 32 bits.
    const DWORD_PTR wanted = mask != 0 ? static_cast<uint32_t>(mask) : original;
    if (!SetProcessAffinityMask(GetCurrentProcess(), wanted)) {
        Com_Printf("^3error setting CPU affinity mask %i\n", static_cast<int>(wanted));
        return;
    }

    Sleep(0);  // moves the thread at once
    Com_Printf("setting CPU affinity mask to %i\n", static_cast<int>(wanted));
}

bool Sys_IsLowPhysicalMemory() {
    constexpr uint64_t LOW_MEMORY = 96 << 20;
    // The call fails unless dwLength is set, and a failure counts as enough memory.
    MEMORYSTATUSEX status{.dwLength = sizeof status};
    return GlobalMemoryStatusEx(&status) && status.ullTotalPhys <= LOW_MEMORY;
}
