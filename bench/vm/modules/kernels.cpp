/*
 * Holds four workloads, a checksum, a sort, a simulation of falling bodies and a recursion, and
 * runs the one that the call number picks. Each fills its static data anew from the seed, so a
 * result depends on the seed alone and can be compared between engines.
 */
#include "kernels.h"

#include "base/vector.h"
#include "runtime/module.h"

namespace {

uint32_t Random(uint32_t& seed) {
    // Wraps modulo 2^32. The low bits of such a generator repeat quickly, which is why Crc and
    // Movement shift down the top ones.
    return seed = seed * 1664525 + 1013904223;
}

uint32_t Crc(uint32_t seed) {
    static uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        table[i] = i;
        for (int bit = 0; bit < 8; ++bit) table[i] = table[i] >> 1 ^ (table[i] & 1 ? 0xedb88320 : 0);
    }
    static uint8_t bytes[16384];
    for (uint8_t& byte : bytes) byte = Random(seed) >> 24;

    uint32_t crc = UINT32_MAX;
    for (int round = 0; round < 8; ++round) {
        for (const uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xff] ^ crc >> 8;
    }
    return ~crc;
}

// Both ends are inclusive. The pivot is a copy, since swaps may move the element. The scans need
// no bounds check, as they stop at values equal to the pivot.
void QuickSort(uint32_t* first, uint32_t* last) {
    while (first < last) {
        const uint32_t pivot = first[(last - first) / 2];
        uint32_t* low = first;
        uint32_t* high = last;
        while (low <= high) {
            while (*low < pivot) ++low;
            while (*high > pivot) --high;
            if (low > high) break;
            const uint32_t swapped = *low;
            *low++ = *high;
            *high-- = swapped;
        }
        // By now high is below low. The left part is sorted by recursion and the right one by the
        // loop.
        QuickSort(first, high);
        first = low;
    }
}

uint32_t Sort(uint32_t seed) {
    constexpr int COUNT = 8192;
    static uint32_t numbers[COUNT];
    for (uint32_t& number : numbers) number = Random(seed);
    QuickSort(numbers, numbers + COUNT - 1);
    return numbers[COUNT / 3];
}

struct body_t {
    vector3_t origin;
    vector3_t velocity;
};

// Falls, is slowed down, and bounces off the sides of a funnel.
void Move(body_t& body) {
    constexpr float STEP = 0.008f, GRAVITY = 800, DRAG = 0.1f, BOUNCE = 1.5f;
    static constexpr plane_t SIDES[] = {
        {{0.6f, 0, 0.8f}, -50}, {{-0.6f, 0, 0.8f}, -50}, {{0, 0.6f, 0.8f}, -50}, {{0, -0.6f, 0.8f}, -50}};

    body.velocity.z -= GRAVITY * STEP;
    vector3_t direction;
    const float speed = Vec3_NormalizeTo(body.velocity, direction);
    // Drag takes 0.08 percent in each step: a speed of 100 becomes 99.92.
    body.velocity = direction * (speed - speed * DRAG * STEP);
    body.origin = Vec3_MA(body.origin, STEP, body.velocity);

    for (const plane_t& side : SIDES) {
        const float approach = Vec3_Dot(body.velocity, side.normal);
        // With a factor of 1.5 a body leaves at half its speed of approach: -10 becomes 5. A body
        // already on its way out is left alone, even while still behind the side.
        if (Vec3_Dot(body.origin, side.normal) < side.dist && approach < 0)
            body.velocity = Vec3_MA(body.velocity, -BOUNCE * approach, side.normal);
    }
}

uint32_t Movement(uint32_t seed) {
    static body_t bodies[128];
    for (body_t& body : bodies) {
        for (int i = 0; i < 3; ++i) body.origin[i] = body.velocity[i] = static_cast<float>(Random(seed) >> 25);
    }
    for (int step = 0; step < 200; ++step) {
        for (body_t& body : bodies) Move(body);
    }
    // The bits of the float, so that even the smallest difference in rounding shows.
    return __builtin_bit_cast(uint32_t, bodies[0].origin.x);
}

// Not inlined into itself, so that both sides make the same calls.
[[gnu::noinline]] uint32_t Fibonacci(uint32_t n, uint32_t seed) {
    // For n = 2 and seed 5 this is 5 * 3 ^ 6 = 9.
    return n < 2 ? seed : Fibonacci(n - 1, seed) * 3 ^ Fibonacci(n - 2, seed + 1);
}

}  // namespace

intptr_t Module_Main(int32_t call, int32_t seed, int32_t, int32_t) {
    // Each result passes through int32_t, so it is sign-extended alike wherever intptr_t is wider.
    // Any number without a case of its own runs the recursion.
    switch (call) {
    case KERNEL_CRC: return static_cast<int32_t>(Crc(seed));
    case KERNEL_SORT: return static_cast<int32_t>(Sort(seed));
    case KERNEL_MOVEMENT: return static_cast<int32_t>(Movement(seed));
    default: return static_cast<int32_t>(Fibonacci(25, seed));
    }
}
