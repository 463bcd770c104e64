// Checksums and message digests.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

using digest_t = std::array<uint8_t, 16>;

// An MD4 or MD5 digest in the making. It may be copied to go on from the same point twice.
struct digestContext_t {
    std::array<uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    uint64_t length = 0;
    std::array<uint8_t, 64> block = {};
};

void MD5Update(digestContext_t& context, std::span<const uint8_t> bytes);

// Finishes the digest and clears the context.
digest_t MD5Final(digestContext_t& context);

// The MD5 of both buffers, one after the other, as 32 upper-case hexadecimal digits.
std::string Com_MD5Buffers(std::span<const uint8_t> first, std::span<const uint8_t> second);

// MD4, except that the length in the padding is kept to 32 bits, as peers and stored checksums have it.
digest_t MD4Digest(std::span<const uint8_t> bytes);

// The four words of the MD4 digest, XORed.
uint32_t Com_BlockChecksum(std::span<const uint8_t> bytes);

// The CRC-32 of zip files.
uint32_t Com_Crc32(std::span<const uint8_t> bytes);
