// What a compiler needs of the system: memory that can be run, and how functions are called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// By their numbers in the processor's instructions.
enum generalRegister_t : uint8_t { RAX, RCX, RDX, RBX, RSP, RBP, RSI, RDI, R8, R9, R10, R11, R12, R13, R14, R15 };

struct callingConvention_t {
    generalRegister_t firstArgument;
    generalRegister_t secondArgument;
    int32_t calleeSpace;  // bytes that the caller leaves free on top of the stack, a multiple of 16
};

const callingConvention_t& Sys_CallingConvention();

// Whole pages that can be written; empty when there are none.
std::span<uint8_t> Sys_AllocateCode(size_t size);

// From now on they can be run, and no longer be written. False when the system forbids it.
bool Sys_SealCode(std::span<uint8_t> code);

// An empty block is ignored.
void Sys_FreeCode(std::span<uint8_t> code);
