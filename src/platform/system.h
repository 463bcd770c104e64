// Clocks, randomness and the machine itself. These call nothing but base/.
#pragma once

#include <cstdint>
#include <span>

// The operating system and processor, as `version` shows them.
const char* Sys_PlatformTag();

// Since the first call; wraps after 24 days.
int Sys_Milliseconds();

// Since the first call, from the finest clock there is.
int64_t Com_Microseconds();

// Fills the buffer from the system's cryptographic generator; false when there is none.
bool Sys_RandomBytes(std::span<uint8_t> buffer);

// Binds the process to the processors of the mask, 0 being those it started with, and prints the outcome.
void Sys_SetAffinityMask(int mask);

constexpr int64_t LOW_PHYSICAL_MEMORY = 96 << 20;

// Whether the machine has no more than that.
bool Sys_IsLowPhysicalMemory();
