/*
 * Matches names against filters by eating both from the front as string views, with one loop
 * behind the filter, path and wildcard functions. These differ in whether '[' opens a set and
 * whether the name may have a rest. Extensions go through the wildcard match only when they hold a
 * wildcard.
 */
#include "base/filter.h"

#include <algorithm>
#include <string>

#include "base/path.h"
#include "base/text.h"

namespace {

constexpr std::string_view WILDCARDS = "*?";

// Takes the literal run behind a '*' off the filter, and the name up to the end of its first occurrence.
bool MatchRun(std::string_view& filter, std::string_view& name) {
    const std::string_view run = filter.substr(0, filter.find_first_of(WILDCARDS));
    const size_t at = Com_FindSubstringNoCase(name, run);
    if (at == std::string_view::npos) return false;

    filter.remove_prefix(run.size());
    name.remove_prefix(at + run.size());
    return true;
}

// Takes the rest of a set, with its ']', off the filter.
bool MatchSet(std::string_view& filter, char c) {
    while (filter.starts_with('[')) filter.remove_prefix(1);
    std::string_view set = filter.substr(0, filter.find(']'));
    // Without a ']' the set reaches to the filter's end, and the minimum keeps the cut within it.
    filter.remove_prefix(std::min(set.size() + 1, filter.size()));

    while (!set.empty()) {
        // "a-f0" is read as the range a-f, three characters wide, then as the single 0, whose
        // width of 1 makes both bounds the same character.
        const size_t width = set.size() >= 3 && set[1] == '-' ? 3 : 1;
        if (c >= Char_ToLower(set[0]) && c <= Char_ToLower(set[width - 1])) return true;
        set.remove_prefix(width);
    }
    return false;
}

// Takes what the filter matches off the name.
bool MatchStart(std::string_view filter, std::string_view& name, bool withSets) {
    while (!filter.empty()) {
        const char symbol = Char_ToLower(filter.front());
        filter.remove_prefix(1);

        if (symbol == '*') {
            // A final '*' takes the whole rest, so that Com_WildcardMatch finds the name used up.
            // The empty run then matches.
            if (filter.empty()) name = {};
            if (!MatchRun(filter, name)) return false;
            continue;
        }
        if (name.empty()) return false;

        const char c = Char_ToLower(name.front());
        name.remove_prefix(1);
        const bool matches = symbol == '[' && withSets ? MatchSet(filter, c) : symbol == '?' || symbol == c;
        if (!matches) return false;
    }
    return true;
}

std::string NormalizedPath(std::string_view path) {
    std::string normalized{path.substr(0, MAX_GAME_PATH - 1)};
    std::ranges::replace_if(
        normalized, [](char c) { return c == ':' || c == '\\'; }, '/');
    return normalized;
}

}  // namespace

bool Com_FilterMatch(std::string_view filter, std::string_view name) {
    return MatchStart(filter, name, true);
}

bool Com_FilterPathMatch(std::string_view filter, std::string_view path) {
    return Com_FilterMatch(NormalizedPath(filter), NormalizedPath(path));
}

bool Com_WildcardMatch(std::string_view pattern, std::string_view name) {
    // MatchStart shortens `name`, so it must run before the test for a rest.
    return MatchStart(pattern, name, false) && name.empty();
}

bool Com_HasWildcard(std::string_view text) {
    return text.find_first_of(WILDCARDS) != std::string_view::npos;
}

bool Com_ExtensionMatch(std::string_view extension, std::string_view name) {
    if (!Com_HasWildcard(extension)) return Str_EndsWithNoCase(name, extension);

    // The part compared below has no dot in front: ".tx*" is tried as "tx*" on the "txt" of
    // "a.b.txt".
    if (extension.starts_with('.')) extension.remove_prefix(1);
    const size_t dot = name.rfind('.');
    return dot != std::string_view::npos && Com_WildcardMatch(extension, name.substr(dot + 1));
}

size_t Com_FindSubstringNoCase(std::string_view text, std::string_view part) {
    // The sum also ends the loop at once for a part longer than the text, where an unsigned
    // difference would wrap.
    for (size_t at = 0; at + part.size() <= text.size(); ++at) {
        if (Str_StartsWithNoCase(text.substr(at), part)) return at;
    }
    return std::string_view::npos;
}
