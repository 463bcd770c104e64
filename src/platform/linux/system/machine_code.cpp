/*
 * Gives generated code its memory and calling convention. Pages start writable and become
 * executable only when sealed, which ends writing, so the code must be complete by then. A failed
 * allocation is an empty span, which Sys_FreeCode ignores.
 */
#include "platform/machine_code.h"

#include <sys/mman.h>

const callingConvention_t& Sys_CallingConvention() {
    static constexpr callingConvention_t SYSTEM_V = {RDI, RSI, 0};
    return SYSTEM_V;
}

std::span<uint8_t> Sys_AllocateCode(size_t size) {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return {};
    return {static_cast<uint8_t*>(pages), size};
}

bool Sys_SealCode(std::span<uint8_t> code) {
    return mprotect(code.data(), code.size(), PROT_READ | PROT_EXEC) == 0;
}

void Sys_FreeCode(std::span<uint8_t> code) {
    if (!code.empty()) munmap(code.data(), code.size());
}
