/*
 * Cuts path names into pieces, hashes them into table buckets and checks names for separators and
 * guarded extensions. Reading, removing and adding an extension rest on one search for its dot, so
 * they agree on where it starts. The pieces returned point into the caller's text and last no
 * longer than it.
 */
#include "base/path.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"

namespace {

// The position of the dot before the extension, or the path's length.
size_t FindExtension(std::string_view path) {
    // Searching for both bytes at once keeps a directory's dot from counting: in "a.b/c" the last
    // hit is the slash.
    const size_t last = path.find_last_of("./");
    return last != std::string_view::npos && path[last] == '.' ? last : path.size();
}

}  // namespace

const char* Path_FileName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

const char* Path_Extension(const char* path) {
    // Without an extension this is the terminator, so the result is an empty text, never null.
    const char* dot = path + FindExtension(path);
    return *dot == '.' ? dot + 1 : dot;
}

std::string_view Path_RemoveExtension(std::string_view path) {
    return path.substr(0, FindExtension(path));
}

void Path_AddDefaultExtension(std::span<char> path, std::string_view extension) {
    const std::string_view text = Str_FromField(path);
    if (FindExtension(text) == text.size()) Y_strcat(path, extension);
}

uint32_t Path_Hash(std::string_view name, uint32_t tableSize) {
    uint32_t hash = 0;
    for (const char c : name) {
        if (c == '.') break;
        hash = hash * 101 + static_cast<uint8_t>(c == '\\' ? '/' : Char_ToLower(c));
    }
    return (hash ^ (hash >> 10) ^ (hash >> 20)) & (tableSize - 1);
}

bool Path_IsInvalidDirName(std::string_view name) {
    return name == "." || name == ".." || std::ranges::any_of(name, Path_IsSeparator);
}

std::string_view Path_GuardedExtension(std::string_view name, bool allowPk3) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view extension = name.substr(dot + 1);

    const bool isVersion = extension.size() == 1 && Char_IsDigit(extension[0]);
    // "x.so.1" has its last dot at 4, so the result starts at 2: "so.1". The ".so" just matched
    // ensures that `dot - 2` stays inside the name.
    if (isVersion && Str_EndsWithNoCase(name.substr(0, dot), ".so")) return name.substr(dot - 2);

    for (const std::string_view guarded : {"dll", "exe", "so", "dylib", "yvm"}) {
        if (Str_EqualNoCase(extension, guarded)) return extension;
    }
    return !allowPk3 && Str_EqualNoCase(extension, "pk3") ? extension : std::string_view{};
}
