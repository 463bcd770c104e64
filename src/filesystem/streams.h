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

enum osFileWrite_t { OS_FILE_WRITTEN, OS_FILE_NOT_OPENED, OS_FILE_NOT_WRITTEN };

// The bytes go to a file beside the path first, which then replaces the file there: a write that fails, for a full
// disk or a crash, leaves the old file whole.
osFileWrite_t FS_WriteOSFile(const std::string& osPath, std::span<const uint8_t> bytes);
