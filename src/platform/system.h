// Clocks, randomness and the machine itself. These call nothing but base/.
#pragma once

#include <cstdint>
#include <span>

// The operating system and processor, as `version` shows them.
const char* Sys_PlatformTag();

// Since the first call; wraps after 24 days.
int Sys_Milliseconds();

// Microseconds until Sys_Milliseconds reaches that time, 0 or less once it has. Where the clock does not say how far
// it is into its millisecond, half a millisecond early: whoever waits for it looks again.
int64_t Sys_MicrosecondsUntil(int milliseconds);

// Since the first call, from the finest clock there is.
int64_t Com_Microseconds();

// Fills the buffer from the system's cryptographic generator; false when there is none.
bool Sys_RandomBytes(std::span<uint8_t> buffer);

// Binds the process to the processors of the mask, 0 being those it started with, and prints the outcome.
void Sys_SetAffinityMask(int mask);

constexpr int64_t LOW_PHYSICAL_MEMORY = 96 << 20;

// Whether the machine has no more than that.
bool Sys_IsLowPhysicalMemory();
