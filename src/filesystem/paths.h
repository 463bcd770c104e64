// Names and operating-system paths as the file system judges and builds them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/text.h"

// base\game\name, with backslashes. An empty game is the current game directory; an empty name is left out, so a
// file directly under the base is given in place of the game.
std::string FS_ComposeOSPath(std::string_view base, std::string_view game, std::string_view name);

// The same for a name from a caller, and none when the path would be cut: the cut would name another file, and could
// end it in another extension.
std::optional<std::string> FS_ComposeNamedPath(std::string_view base, std::string_view game, std::string_view name);

// Whether the name could leave the directory that it is looked up in.
bool FS_HasTraversal(std::string_view name);

// Whether a file of this name may be written. Path_GuardedExtension tells what stands in the way.
bool FS_ExtensionAllowed(std::string_view name, bool allowPk3);

// Makes every directory up to the path's last separator.
void FS_CreatePath(std::string_view osPath);

// Paths compare without case, and with '/', '\' and ':' all the same.
constexpr char FS_FoldPathChar(char c) {
    return c == '\\' || c == ':' ? '/' : Char_ToLower(c);
}
bool FS_PathsEqual(std::string_view a, std::string_view b);

// The same as an order: -1, 0 or 1. A separator sorts before any other character.
int FS_PathSortCompare(std::string_view a, std::string_view b);
void FS_SortFileNames(std::span<std::string> names);

// Cuts the extension off when the name ends with it, in any case.
bool FS_TrimExtension(std::string& name, std::string_view extension);
