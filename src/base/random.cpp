#include "base/random.h"

namespace {

uint32_t sharedSeed = 1;

}  // namespace

// The low bits of such a generator repeat quickly, so the high ones are used.
int Rand_Shared() {
    return static_cast<int>(Rand_Next(sharedSeed) >> 17);
}

void Rand_SeedShared(uint32_t seed) {
    sharedSeed = seed;
}

float Rand_SharedFloat() {
    return static_cast<float>(Rand_Shared()) / RAND_LIMIT;
}

float Rand_SharedSignedFloat() {
    return 2 * (Rand_SharedFloat() - 0.5f);
}
