// Modules as libraries of the operating system. They are trusted: nothing keeps them from the engine's memory.
#include <cstdarg>

#include "base/print.h"
#include "base/text.h"
#include "filesystem/search_path.h"
#include "platform/files.h"
#include "vm/module.h"
#include "vm/syscall_args.h"

namespace {

using nativeSystemCall_t = intptr_t (*)(intptr_t number, ...);
using dllEntryFunc_t = void (*)(nativeSystemCall_t systemCall);

// The caller does not say how many arguments it passed, so the last of those read here may be any words of its stack.
template <vmSlot_t slot>
[[gnu::no_sanitize_address]] intptr_t NativeSystemCall(intptr_t number, ...) {
    std::array<intptr_t, SYSCALL_WORDS> words = {number};
    va_list arguments;
    va_start(arguments, number);
    for (int i = 1; i < SYSCALL_WORDS; ++i) words[i] = va_arg(arguments, intptr_t);
    va_end(arguments);

    const vm_t& vm = VM_Slot(slot);
    return vm.systemCalls(SyscallArgs{vm, words});
}

constexpr nativeSystemCall_t NATIVE_ENTRIES[VM_SLOT_COUNT] = {NativeSystemCall<VM_GAME>, NativeSystemCall<VM_CGAME>,
                                                              NativeSystemCall<VM_UI>};

}  // namespace

bool VM_LoadDll(vm_t& vm) {
    Com_Printf("Loading dll file %s.\n", vm.name);
    const std::string path = Str_Format("%s\\%s%s", FS_GetCurrentGameDir(), vm.name, Sys_NativeModuleSuffix());
    void* library = FS_LoadLibraryFromPaths(path.c_str());
    if (!library) {
        Com_Printf("VM_LoadDLL '%s' failed\n", Sys_DisplayPath(path).c_str());
        return false;
    }
    Com_Printf("VM_LoadDLL '%s' ok\n", Sys_DisplayPath(path).c_str());

    void* dllEntry = Sys_GetLibrarySymbol(library, "dllEntry");
    void* vmMain = Sys_GetLibrarySymbol(library, "vmMain");
    if (!dllEntry || !vmMain) {
        Sys_FreeLibrary(library);
        return false;
    }

    vm.mode = VMI_NATIVE;
    vm.library = library;
    vm.vmMain = reinterpret_cast<vmMainFunc_t>(vmMain);
    Com_Printf("VM_LoadDll(%s) found **vmMain** at %p\n", vm.name, vmMain);
    reinterpret_cast<dllEntryFunc_t>(dllEntry)(NATIVE_ENTRIES[vm.slot]);
    Com_Printf("VM_LoadDll(%s) succeeded!\n", vm.name);
    return true;
}
