// Wildcard filters for names, all without case. None back-tracks: a run behind '*' takes its first occurrence.
#pragma once

#include <string_view>

// Whether the name begins with a match of the filter, which may hold '*', '?' and sets such as "[a-f0]".
bool Com_FilterMatch(std::string_view filter, std::string_view name);

// The same for paths: both are cut to 63 characters, and ':' and '\' count as '/'.
bool Com_FilterPathMatch(std::string_view filter, std::string_view path);

// Whether the whole name matches a pattern of '*' and '?'.
bool Com_WildcardMatch(std::string_view pattern, std::string_view name);

bool Com_HasWildcard(std::string_view text);

// Whether a listing by `extension` takes the name: by its end, or for a wildcard by what follows its last '.'.
bool Com_ExtensionMatch(std::string_view extension, std::string_view name);

// The position of the first occurrence of `part`; npos without one.
size_t Com_FindSubstringNoCase(std::string_view text, std::string_view part);
