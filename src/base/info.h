// Info strings: "\key\value\key\value". Keys compare without case; neither side may hold '\', '"' or ';'.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

constexpr size_t INFO_STRING_SIZE = 1024;
constexpr size_t BIG_INFO_STRING_SIZE = 8192;

// Both texts point into the info string.
struct infoPair_t {
    std::string_view key;
    std::string_view value;
};

// The first value of the key, or "". It lies in one of two buffers that are used in turn. An oversize one drops.
const char* Info_ValueForKey(const char* info, std::string_view key);

// Removes the key and, for a value that is not empty, appends it anew. False, with a warning, for a bad key or value,
// and when the pair does not fit: the key then stays removed.
bool Info_SetValueForKey(std::span<char> info, const char* key, const char* value);

// Removes every pair of the key. Returns the number of bytes removed.
size_t Info_DeleteKey(char* info, std::string_view key);

// Takes the first pair off `rest`. At the end both texts are empty.
infoPair_t Info_ReadPair(std::string_view& rest);

// All pairs. Backslashes before a key are skipped, so that no key is empty.
std::vector<infoPair_t> Info_Tokenize(std::string_view info);
std::string_view Info_TokenizedValue(std::span<const infoPair_t> pairs, std::string_view key);

// Whether the text may be an info string, and whether it may be a key or a value.
bool Info_IsValidText(std::string_view text);
bool Info_IsValidToken(std::string_view text);

// Prints one pair to a line.
void Info_Print(std::string_view info);
