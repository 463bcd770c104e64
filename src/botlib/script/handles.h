// Sources as small numbers, for modules. A bad handle gives false and nothing else.
#pragma once

#include <span>

#include "abi/script.h"

// The lowest free handle; 0 when there is none or the file cannot be read.
sourceHandle_t Precomp_LoadSourceHandle(const char* name);
bool Precomp_FreeSourceHandle(sourceHandle_t handle);

// False also at the end and after an error.
bool Precomp_ReadTokenHandle(sourceHandle_t handle, moduleToken_t& token);

// The name that the source was loaded by, and the line in the file that is being read.
bool Precomp_SourceFileAndLine(sourceHandle_t handle, std::span<char> fileName, int32_t& line);

// Complains of each source that is still open.
void Precomp_CheckOpenHandles();
