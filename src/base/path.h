// Names of files: their pieces, their hash, and what makes one unsafe. The separator of a game path is '/'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

constexpr size_t MAX_GAME_PATH = 64;  // terminator included
constexpr size_t MAX_OS_PATH = 260;

constexpr bool Path_IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// What follows the last '/'.
const char* Path_FileName(const char* path);

// What follows the last '.' of the file name; "" without one.
const char* Path_Extension(const char* path);

// The path without its extension and dot.
std::string_view Path_RemoveExtension(std::string_view path);

// Appends what fits of `extension`, which carries its dot, unless the path has one.
void Path_AddDefaultExtension(std::span<char> path, std::string_view extension);

// The bucket in a table whose size is a power of two. Case, the kind of slash and all from the first '.' do not count.
uint32_t Path_Hash(std::string_view name, uint32_t tableSize);

// Whether the name is empty of meaning as one directory: ".", "..", or holding a separator.
bool Path_IsInvalidDirName(std::string_view name);

// The extension that marks the file as code (or, unless allowed, as an archive); empty for a harmless name.
std::string_view Path_GuardedExtension(std::string_view name, bool allowPk3);
