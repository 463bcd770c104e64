/*
 * Opens, searches and closes libraries through the Windows loader; each successful open needs a
 * close of its own.
 */
#include "platform/shared/system/loader.h"

#include "platform/win32/system/handle.h"

void* Sys_OpenLibrary(const std::string& path) {
    return LoadLibraryA(path.c_str());
}

void* Sys_FindSymbol(void* library, const char* name) {
    return Sys_FindFunction<void>(static_cast<HMODULE>(library), name);
}

void Sys_CloseLibrary(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}
