// Sources as small numbers, for modules. Each module has handles 1 to 63 of its own and reaches no other module's
// sources; a handle it did not load is bad. A bad handle gives false and nothing else.
#pragma once

#include <span>

#include "abi/script.h"
#include "vm/vm.h"

// The module's lowest free handle; 0 when it has none free or the file cannot be read.
sourceHandle_t Precomp_LoadSourceHandle(vmSlot_t module, const char* name);
bool Precomp_FreeSourceHandle(vmSlot_t module, sourceHandle_t handle);

// False also at the end and after an error.
bool Precomp_ReadTokenHandle(vmSlot_t module, sourceHandle_t handle, moduleToken_t& token);

// The name that the source was loaded by, and the line in the file that is being read.
bool Precomp_SourceFileAndLine(vmSlot_t module, sourceHandle_t handle, std::span<char> fileName, int32_t& line);

// For a module that is freed or starts afresh: frees every source it left open, with a warning that names the first.
void Precomp_FreeModuleSources(vmSlot_t module);

// Complains of each source that is still open.
void Precomp_CheckOpenHandles();
