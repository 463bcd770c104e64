/*
 * Provides memory for generated code: the caller writes it between Sys_AllocateCode and
 * Sys_SealCode, since sealed pages can be run but no longer written.
 */
#include "platform/machine_code.h"

#include <windows.h>

const callingConvention_t& Sys_CallingConvention() {
    static constexpr callingConvention_t WINDOWS_X64 = {RCX, RDX, 32};
    return WINDOWS_X64;
}

std::span<uint8_t> Sys_AllocateCode(size_t size) {
    void* pages = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!pages) return {};
    return {static_cast<uint8_t*>(pages), size};
}

bool Sys_SealCode(std::span<uint8_t> code) {
    DWORD formerProtection = 0;
    return VirtualProtect(code.data(), code.size(), PAGE_EXECUTE_READ, &formerProtection) &&
           FlushInstructionCache(GetCurrentProcess(), code.data(), code.size());
}

void Sys_FreeCode(std::span<uint8_t> code) {
    // MEM_RELEASE requires a size of zero and the very address that VirtualAlloc returned.
    if (!code.empty()) VirtualFree(code.data(), 0, MEM_RELEASE);
}
