// Plain files by their operating-system paths. Nothing here checks a name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"

// -1 for a length beyond an int. The position stays.
int FS_StreamLength(FILE* stream);

// Opens for writing or appending, and makes the directories on the way when they are missing.
stream_t FS_CreateStream(const std::string& osPath, const char* mode);

// All of the file or nothing.
std::optional<std::vector<uint8_t>> FS_ReadOSFile(const std::string& osPath);

// Saves the bytes as the whole file (see Sys_SaveFile), and makes the folders on the way when they are missing.
// Prints nothing.
fileSave_t FS_WriteOSFile(const std::string& osPath, std::span<const uint8_t> bytes);
