/*
 * Opens, searches and closes dynamic libraries for both targets, turning away an empty path
 * quietly and a refused extension with a fatal error, and counting failed symbol lookups until the
 * count is taken.
 */
#include <utility>

#include "base/error.h"
#include "base/path.h"
#include "platform/files.h"
#include "platform/shared/system/loader.h"

namespace {

int symbolErrorCount;

}  // namespace

void* Sys_LoadLibrary(const std::string& path) {
    if (path.empty()) return nullptr;

    if (Path_GuardedExtension(path, false).empty()) {
        const size_t dot = path.rfind('.');
        const char* extension = dot == std::string::npos ? "" : &path[dot + 1];
        Com_Error(ERROR_FATAL, "Sys_LoadLibrary: Unable to load library with '%s' extension", extension);
    }
    return Sys_OpenLibrary(path);
}

void* Sys_GetLibrarySymbol(void* library, const char* name) {
    // A null library, a null name and an empty name count as errors too, without reaching the
    // loader.
    void* symbol = library && name && *name != '\0' ? Sys_FindSymbol(library, name) : nullptr;
    if (!symbol) ++symbolErrorCount;
    return symbol;
}

int Sys_TakeSymbolErrorCount() {
    return std::exchange(symbolErrorCount, 0);
}

void Sys_FreeLibrary(void* library) {
    if (library) Sys_CloseLibrary(library);
}
