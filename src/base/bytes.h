// Records as bytes. The engine runs little-endian, as its files and packets are.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

static_assert(std::endian::native == std::endian::little);

template <class T>
concept plainRecord = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>;

// The bytes of one record.
template <plainRecord T>
std::span<const uint8_t> Bytes_OfRecord(const T& record) {
    return {reinterpret_cast<const uint8_t*>(&record), sizeof record};
}

template <plainRecord T>
std::span<uint8_t> Bytes_OfWritableRecord(T& record) {
    return {reinterpret_cast<uint8_t*>(&record), sizeof record};
}

// The bytes of all elements of a span, vector or array.
std::span<const uint8_t> Bytes_OfArray(const auto& elements) {
    return {reinterpret_cast<const uint8_t*>(std::data(elements)), std::span{elements}.size_bytes()};
}

std::span<uint8_t> Bytes_OfWritableArray(auto&& elements) {
    return {reinterpret_cast<uint8_t*>(std::data(elements)), std::span{elements}.size_bytes()};
}

// The bytes of a text, without a terminator, and back.
inline std::span<const uint8_t> Bytes_OfText(std::string_view text) {
    return Bytes_OfArray(text);
}
inline std::string_view Bytes_AsText(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A record at any alignment. The caller has checked the range.
template <plainRecord T>
T Bytes_Load(const void* source) {
    T record;
    std::memcpy(&record, source, sizeof record);
    return record;
}

template <plainRecord T>
void Bytes_Store(void* dest, const T& record) {
    std::memcpy(dest, &record, sizeof record);
}

// Grow a file that is being built in memory.
inline void Bytes_Append(std::vector<uint8_t>& file, std::span<const uint8_t> bytes) {
    const size_t end = file.size();
    file.resize(end + bytes.size());
    if (!bytes.empty()) std::memcpy(file.data() + end, bytes.data(), bytes.size());
}

template <plainRecord T>
void Bytes_AppendRecord(std::vector<uint8_t>& file, const T& record) {
    Bytes_Append(file, Bytes_OfRecord(record));
}

// To and from big-endian.
constexpr uint16_t Endian_Swap16(uint16_t value) {
    return __builtin_bswap16(value);
}
constexpr uint32_t Endian_Swap32(uint32_t value) {
    return __builtin_bswap32(value);
}
constexpr uint64_t Endian_Swap64(uint64_t value) {
    return __builtin_bswap64(value);
}
