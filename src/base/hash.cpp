/*
 * Computes MD4 and MD5 digests, and two 32-bit checksums. Both digests share Update, which gathers
 * bytes into 64-byte blocks, and Finish, which pads the last one; the transform passed in is what
 * sets them apart. One context must therefore see the same transform from its first update to its
 * finish.
 */
#include "base/hash.h"

#include <zlib.h>

#include <algorithm>
#include <bit>

#include "base/bytes.h"
#include "base/text.h"

namespace {

constexpr size_t BLOCK_SIZE = 64;
constexpr int STEPS_PER_ROUND = 16;

using state_t = std::array<uint32_t, 4>;
using words_t = std::array<uint32_t, 16>;
using transform_t = void (*)(state_t& state, const words_t& words);

// RFC 1320.
void MD4Transform(state_t& state, const words_t& words) {
    constexpr uint32_t ADDENDS[] = {0, 0x5a827999, 0x6ed9eba1};
    constexpr int SHIFTS[][4] = {{3, 7, 11, 19}, {3, 5, 9, 13}, {3, 9, 11, 15}};
    constexpr int WORD_ORDER[][STEPS_PER_ROUND] = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
        {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15},
        {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15},
    };

    state_t s = state;
#pragma GCC unroll 48
    for (int step = 0; step < 3 * STEPS_PER_ROUND; ++step) {
        const int round = step / STEPS_PER_ROUND;
        const auto [a, b, c, d] = s;
        const uint32_t mixes[] = {(b & c) | (~b & d), (b & c) | (b & d) | (c & d), b ^ c ^ d};
        const uint32_t sum = a + mixes[round] + words[WORD_ORDER[round][step % STEPS_PER_ROUND]] + ADDENDS[round];
        // The four words change places after each step: the new value becomes b, and the old d is
        // the next a.
        s = {d, std::rotl(sum, SHIFTS[round][step % 4]), b, c};
    }
    for (size_t i = 0; i < s.size(); ++i) state[i] += s[i];
}

// RFC 1321.
void MD5Transform(state_t& state, const words_t& words) {
    constexpr int SHIFTS[][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    constexpr uint32_t SINES[] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
    };

    state_t s = state;
#pragma GCC unroll 64
    for (int step = 0; step < 4 * STEPS_PER_ROUND; ++step) {
        const int round = step / STEPS_PER_ROUND;
        const auto [a, b, c, d] = s;
        const uint32_t mixes[] = {(b & c) | (~b & d), (b & d) | (c & ~d), b ^ c ^ d, c ^ (b | ~d)};
        // The remainder below brings these into 0 to 15: step 16, the first of its round, takes
        // word 81 % 16 = 1.
        const int wordOrder[] = {step, 5 * step + 1, 3 * step + 5, 7 * step};
        const uint32_t sum = a + mixes[round] + words[wordOrder[round] % STEPS_PER_ROUND] + SINES[step];
        s = {d, b + std::rotl(sum, SHIFTS[round][step % 4]), b, c};
    }
    for (size_t i = 0; i < s.size(); ++i) state[i] += s[i];
}

void Update(digestContext_t& context, std::span<const uint8_t> bytes, transform_t transform) {
    while (!bytes.empty()) {
        // `length` also tells how full the block is. With 60 bytes taken and 10 coming in, the
        // first pass copies 4 and transforms, and the second stores 6, which wait for the next
        // call.
        const size_t filled = context.length % BLOCK_SIZE;
        const size_t count = std::min(bytes.size(), BLOCK_SIZE - filled);
        std::copy_n(bytes.begin(), count, context.block.begin() + filled);
        context.length += count;
        bytes = bytes.subspan(count);
        // The words are read in the machine's byte order, which is the one both digests specify
        // when the machine is little-endian.
        if (filled + count == BLOCK_SIZE) transform(context.state, std::bit_cast<words_t>(context.block));
    }
}

digest_t Finish(digestContext_t& context, uint64_t bitCount, transform_t transform) {
    constexpr std::array<uint8_t, BLOCK_SIZE> PADDING = {0x80};
    // This is 1 to 64, never 0, as the 0x80 byte must always fit. 3 bytes get 53 of padding and
    // end at 64 with the 8-byte count; 56 bytes get 64 and end at 128.
    const size_t paddingSize = BLOCK_SIZE - (context.length + sizeof bitCount) % BLOCK_SIZE;
    Update(context, std::span{PADDING}.first(paddingSize), transform);
    Update(context, Bytes_OfRecord(bitCount), transform);

    const auto digest = std::bit_cast<digest_t>(context.state);
    // The default initialisers put the starting words back, so the context can begin a new digest.
    // The result has to be taken before this.
    context = {};
    return digest;
}

}  // namespace

void MD5Update(digestContext_t& context, std::span<const uint8_t> bytes) {
    Update(context, bytes, MD5Transform);
}

digest_t MD5Final(digestContext_t& context) {
    // The bit count is worked out before Finish runs, because the padding raises `length` as well.
    return Finish(context, context.length * 8, MD5Transform);
}

std::string Com_MD5Buffers(std::span<const uint8_t> first, std::span<const uint8_t> second) {
    digestContext_t context;
    MD5Update(context, first);
    MD5Update(context, second);

    std::string text;
    for (const uint8_t byte : MD5Final(context)) text += Str_Format("%02X", byte);
    return text;
}

digest_t MD4Digest(std::span<const uint8_t> bytes) {
    digestContext_t context;
    Update(context, bytes, MD4Transform);
    // At 2^29 bytes, or 512 MiB, the bit count wraps to 0, and from there on the result differs
    // from standard MD4.
    return Finish(context, static_cast<uint32_t>(context.length * 8), MD4Transform);
}

uint32_t Com_BlockChecksum(std::span<const uint8_t> bytes) {
    const auto [a, b, c, d] = std::bit_cast<state_t>(MD4Digest(bytes));
    return a ^ b ^ c ^ d;
}

uint32_t Com_Crc32(std::span<const uint8_t> bytes) {
    // crc32_z takes the length as a size_t, so a large span is not cut short. Empty input gives 0.
    return static_cast<uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}
