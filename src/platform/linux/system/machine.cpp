/*
 * Tells the time, gives random bytes, and deals with processors and memory. The times all come
 * from one steady clock, so setting the system's date does not move them.
 */
#include <sched.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>

#include "base/print.h"
#include "base/scalar.h"
#include "platform/system.h"

const char* Sys_PlatformTag() {
    return "linux-x86_64";
}

namespace {

constexpr int64_t MICROSECONDS_PER_MILLISECOND = 1000;

// Microseconds since the millisecond clock's first reading.
int64_t MillisecondClock() {
    static const int64_t start = Com_Microseconds();
    return Com_Microseconds() - start;
}

}  // namespace

int Sys_Milliseconds() {
    return static_cast<int>(MillisecondClock() / MICROSECONDS_PER_MILLISECOND);
}

int64_t Sys_MicrosecondsUntil(int milliseconds) {
    const int64_t since = MillisecondClock();
    // The subtraction wraps, so it holds across the wrap of the int milliseconds. At 100,250
    // microseconds, 105 ms is 5 ahead: 5000 - 250 = 4750. A moment already past gives a negative
    // result.
    const int64_t ahead = Math_WrapSubtract(milliseconds, static_cast<int>(since / MICROSECONDS_PER_MILLISECOND));
    return ahead * MICROSECONDS_PER_MILLISECOND - since % MICROSECONDS_PER_MILLISECOND;
}

int64_t Com_Microseconds() {
    const auto now = std::chrono::steady_clock::now();
    // Set from `now`, so the first call returns exactly 0.
    static const auto start = now;
    return std::chrono::duration_cast<std::chrono::microseconds>(now - start).count();
}

bool Sys_RandomBytes(std::span<uint8_t> buffer) {
    while (!buffer.empty()) {
        // May deliver fewer bytes than asked or be interrupted by a signal, so the loop goes on
        // with what is left.
        const ssize_t count = getrandom(buffer.data(), buffer.size(), 0);
        if (count < 0 && errno != EINTR) return false;
        if (count > 0) buffer = buffer.subspan(count);
    }
    return true;
}

void Sys_SetAffinityMask(int mask) {
    // Taken on the first call, before anything is changed here, so that a mask of 0 can restore
    // it.
    static const cpu_set_t original = [] {
        cpu_set_t set = {};
        sched_getaffinity(0, sizeof set, &set);
        return set;
    }();

    cpu_set_t wanted = mask == 0 ? original : cpu_set_t{};
    uint32_t bits = mask;
    for (int cpu = 0; cpu < std::numeric_limits<uint32_t>::digits; ++cpu) {
        if (bits >> cpu & 1) CPU_SET(cpu, &wanted);
        // For mask 0 this gathers the restored processors, up to the 32nd, for the message.
        if (CPU_ISSET(cpu, &wanted)) bits |= 1u << cpu;
    }

    if (sched_setaffinity(0, sizeof wanted, &wanted) == 0) {
        Com_Printf("setting CPU affinity mask to %i\n", static_cast<int>(bits));
    } else {
        Com_Printf("^3error setting CPU affinity mask %i\n", static_cast<int>(bits));
    }
}

bool Sys_IsLowPhysicalMemory() {
    return sysconf(_SC_PHYS_PAGES) * sysconf(_SC_PAGESIZE) <= LOW_PHYSICAL_MEMORY;
}
