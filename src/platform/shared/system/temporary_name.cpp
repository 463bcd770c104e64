#include "platform/shared/system/temporary_name.h"

#include <array>
#include <climits>
#include <cstdint>
#include <string_view>

#include "platform/system.h"

namespace {

constexpr size_t UNIQUE_LETTERS = 8;
constexpr std::string_view TEMPORARY_EXTENSION = ".tmp";
constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

std::string Sys_TemporarySuffix() {
    // A counter mixed in keeps two saves of one process apart even where the random source fails.
    static uint32_t counter = 0;
    std::array<uint8_t, UNIQUE_LETTERS> random = {};
    Sys_RandomBytes(random);
    random[0] ^= static_cast<uint8_t>(++counter);
    random[1] ^= static_cast<uint8_t>(counter >> CHAR_BIT);

    std::string suffix = ".";
    for (const uint8_t byte : random) suffix += LETTERS[byte % LETTERS.size()];
    suffix += TEMPORARY_EXTENSION;
    return suffix;
}
