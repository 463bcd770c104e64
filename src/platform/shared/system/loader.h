// The target's own dynamic loader, behind the checks that both targets share.
#pragma once

#include <string>

// Each gives null on failure.
void* Sys_OpenLibrary(const std::string& path);
void* Sys_FindSymbol(void* library, const char* name);

void Sys_CloseLibrary(void* library);
