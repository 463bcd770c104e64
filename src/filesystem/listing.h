// Lists of the files along the search path. Each name comes once, relative to the directory asked for.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/edit_field.h"

// With a filter (see Com_FilterPathMatch), the whole paths that pass it. `flags` is a mask of fsListFlag_t.
std::vector<std::string> FS_ListFilesFiltered(std::string_view path, std::string_view extension,
                                              std::string_view filter, uint32_t flags);

// In search order. The extension "/" lists directories.
std::vector<std::string> FS_ListPathFiles(std::string_view path, std::string_view extension);

// Sorted, and with '/' as the separator.
std::vector<std::string> FS_ListSortedFiles(const char* path, const char* extension, bool stripExtension,
                                            uint32_t flags);

// While one is set, it decides in place of the extension which names are listed.
using listFilter_t = bool (*)(std::string_view name);
void FS_SetListFilter(listFilter_t filter);

// For modules: as many terminated names as fit, one after the other; returns their number. The path "$modlist" gives
// the directory and the description of each installed modification.
int FS_FileListToBuffer(const char* path, const char* extension, std::span<char> buffer);
int FS_ListMods(std::span<char> buffer);
