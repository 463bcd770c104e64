// What all compiled code agrees on: its fixed registers, the record of a call, and the routines that every module has.
#pragma once

#include <array>
#include <exception>

#include "vm/compiler/encoder.h"
#include "vm/module.h"

// RAX, RCX, RDX and R8, and XMM0 to XMM3, hold values for a moment. A procedure returns one in EAX.
constexpr generalRegister_t REG_DATA = RBX;
constexpr generalRegister_t REG_STACK_TOP = RSI;  // the other half of the programStack_t is in the compiledCall_t
constexpr generalRegister_t REG_FRAME = RBP;      // REG_DATA + REG_STACK_TOP
constexpr generalRegister_t REG_OP_STACK = RDI;   // the procedure's values lie above it
constexpr generalRegister_t REG_CALL = R13;       // the compiledCall_t

// The rest keep words of a procedure's frame for as long as it runs: each procedure saves those that it uses, and
// gives them back as it found them. The host keeps R12, R14 and R15 across a call, and the system-call stub the others.
constexpr generalRegister_t HOME_GENERAL[] = {R12, R14, R15, R11, R10, R9};
constexpr uint8_t FIRST_HOME_XMM = 4;
constexpr uint8_t HOME_XMM_COUNT = 12;

// The bit of vm_rtChecks that still chooses: without it an address is masked instead. The bits for the two stacks and
// for computed jumps and calls are not obeyed, since without those checks a module reaches the host's stack and code.
enum runtimeCheck_t { CHECK_DATA = 8 };

// Why compiled code gave up.
enum trap_t : int32_t {
    TRAP_NONE,
    TRAP_PROGRAM_STACK,
    TRAP_OP_STACK,
    TRAP_BAD_LOCATION,
    TRAP_OUTSIDE_CODE,
    TRAP_READ,
    TRAP_WRITE,
    TRAP_DIVISION,
    TRAP_UNPROVEN,   // an address without the mask that the confirmation of accesses refused
    TRAP_EXCEPTION,  // a system call threw
    TRAP_COUNT,
};

// One for each instruction, behind the code: where a computed jump or call gets to, and which may.
struct landing_t {
    static constexpr int32_t NOWHERE = -1;
    static constexpr int32_t PROCEDURE = -2;

    int32_t offset = 0;      // of the code, from the first landing
    int32_t kind = NOWHERE;  // for the target of a jump, the depth of the op-stack there
};

// A call from the engine. No exception may cross compiled code, so it leaves by `hostStack` and tells why in `trap`.
struct compiledCall_t {
    uint8_t* data;
    const landing_t* landings;
    uint32_t* opStack;
    int32_t (*serveSystemCall)(compiledCall_t& call, int32_t number) noexcept;
    programStack_t stack;

    uint32_t breakCount = 0;
    trap_t trap = TRAP_NONE;
    int32_t framesWritten = 0;  // a store went where a procedure further up may keep a word in a register
    void* hostStack = nullptr;

    vm_t* vm;
    std::exception_ptr* exception;

    // By the deepest op-stack of a procedure: the highest REG_OP_STACK that leaves it room, so that its entry makes
    // one compare.
    std::array<const uint32_t*, VM_MAX_OPERANDS + 1> opStackLimits = {};
};

// The code starts with this function.
using compiledEntry_t = int32_t (*)(compiledCall_t& call);

struct routines_t {
    x86Label_t leave;
    x86Label_t dispatchCall;  // calls the instruction or the system call that EAX stands for
    x86Label_t systemCall;    // with its number in EAX
    x86Label_t blockCopy;     // ECX bytes from EDX to EAX; it changes those and R8 only
    std::array<x86Label_t, TRAP_COUNT> traps;
};

// Writes the entry, which calls `mainProcedure`, and the other routines.
routines_t Compiler_EmitRoutines(X86Encoder& x86, x86Label_t mainProcedure, int32_t instructionCount,
                                 uint32_t dataMask);

// Jumps to the instruction whose number is in `reg`, or traps unless its landing is of that kind. Changes `spare`.
void Compiler_EmitLanding(X86Encoder& x86, const routines_t& routines, uint8_t reg, uint8_t spare, int32_t kind);

constexpr x86Operand_t Compiler_CallField(size_t offset) {
    return X86_Memory(REG_CALL, static_cast<int32_t>(offset));
}
