// The checksum that ties a route cache file to its area file.
#pragma once

#include <cstdint>
#include <span>

// CRC-16/CCITT: polynomial 0x1021 from 0xffff, most significant bit first, not inverted. 0xffff for no bytes.
uint16_t Crc16_Block(std::span<const uint8_t> bytes);
