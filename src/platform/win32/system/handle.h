// Owners of kernel handles and of libraries.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

struct handleCloser_t {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using kernelHandle_t = std::unique_ptr<void, handleCloser_t>;

struct libraryCloser_t {
    void operator()(HMODULE library) const { FreeLibrary(library); }
};
using library_t = std::unique_ptr<std::remove_pointer_t<HMODULE>, libraryCloser_t>;

// An entry point that not every Windows has; null when it, or the library, is missing.
template <class Function>
Function* Sys_FindFunction(HMODULE library, const char* name) {
    return library ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}
