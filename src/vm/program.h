// From an image's code to the verified instructions that both engines start from.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "vm/bytecode.h"
#include "vm/module.h"

// Fills `code`; the result is empty, or says what is wrong.
std::string VM_LoadInstructions(std::span<const uint8_t> bytes, std::span<instruction_t> code);

// Verifies and marks freshly decoded code; the result is empty, or says what is wrong. Code that passes consists of
// procedures, the first at 0; its direct jumps and calls are sound; and its op-stack depth is the same on every path.
std::string VM_CheckInstructions(std::span<instruction_t> code, const jumpTargetList_t& jumpTargets,
                                 int32_t exactDataLength);

// Peephole rewrites of verified code. Instructions keep their numbers.
void VM_RewriteInstructions(std::span<instruction_t> code);

// Lets a procedure return a call's result without the detour through a temporary.
void VM_RewriteReturnedCalls(std::span<instruction_t> code);

// Mends the module, or its decoded code, if it is one of a few known builds. Tells whether the code changed.
bool VM_ApplyPatches(vm_t& vm, std::span<instruction_t> code);

// All of the above for the module's image; the result is empty, or says what is wrong.
std::string VM_BuildProgram(vm_t& vm, std::span<const uint8_t> bytes, std::vector<instruction_t>& code);

// Turns the instructions into a run of OP_IGNORE.
void VM_RemoveInstructions(std::span<instruction_t> run);

// Whether a procedure starts there.
inline bool VM_CanCall(std::span<const instruction_t> code, uint32_t target) {
    return target < code.size() && code[target].op == OP_ENTER;
}

// Whether the OP_JUMP may go there: to a marked target of its own procedure, with the op-stack that is expected there.
inline bool VM_CanJump(std::span<const instruction_t> code, const instruction_t& jump, uint32_t target) {
    if (target >= code.size()) return false;
    const instruction_t& landing = code[target];
    return landing.isTarget && landing.op != OP_ENTER && landing.procedure == jump.procedure &&
           landing.depth + 1 == jump.depth;
}
