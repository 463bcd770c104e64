#include "botlib/checksum.h"

#include <array>

namespace {

constexpr uint16_t POLYNOMIAL = 0x1021;

// The remainder of each byte, as the top byte of the register.
constexpr auto TABLE = [] {
    std::array<uint16_t, 256> table = {};
    for (uint32_t byte = 0; byte < table.size(); ++byte) {
        uint32_t crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit) crc = (crc << 1) ^ (crc & 0x8000 ? POLYNOMIAL : 0);
        table[byte] = static_cast<uint16_t>(crc);
    }
    return table;
}();

}  // namespace

uint16_t Crc16_Block(std::span<const uint8_t> bytes) {
    uint16_t crc = UINT16_MAX;
    for (const uint8_t byte : bytes) crc = static_cast<uint16_t>(crc << 8 ^ TABLE[(crc >> 8 ^ byte) & 0xff]);
    return crc;
}
