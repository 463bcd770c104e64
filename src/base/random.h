// Pseudo-random numbers, the same on every target. Not for secrets: see Com_RandomBytes.
#pragma once

#include <cstdint>

constexpr int RAND_LIMIT = 0x7fff;

// The engine's shared generator, in place of rand(): 0 to RAND_LIMIT.
int Rand_Shared();
void Rand_SeedShared(uint32_t seed);

// From the shared generator: 0 to 1, and -1 to 1, both ends included.
float Rand_SharedFloat();
float Rand_SharedSignedFloat();

// A sequence whose state the caller keeps: all 32 bits, [0, 1) and [-1, 1).
constexpr uint32_t Rand_Next(uint32_t& seed) {
    return seed = seed * 69069 + 1;
}
constexpr float Rand_Float(uint32_t& seed) {
    return static_cast<float>(Rand_Next(seed) & 0xffff) / 0x10000;
}
constexpr float Rand_SignedFloat(uint32_t& seed) {
    return 2 * (Rand_Float(seed) - 0.5f);
}
