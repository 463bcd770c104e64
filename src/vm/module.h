// The record of a loaded module, and what the parts of the virtual machine ask of each other.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vm/bytecode.h"
#include "vm/vm.h"

// Bytes behind the data region, for an access that starts inside it and for the arguments of the outermost procedure.
constexpr uint32_t VM_GUARD_BYTES = 1024;

// The values that all procedures of one call may hold together.
constexpr int VM_OP_STACK_VALUES = 511;

constexpr int32_t NO_PROCEDURE = -1;

struct instruction_t {
    int32_t value = 0;                 // the operand; for OP_IGNORE, how many of the following may be skipped
    int32_t procedure = NO_PROCEDURE;  // the number of its OP_ENTER
    opcode_t op = OP_UNDEF;
    uint8_t depth = 0;     // values on the op-stack before it
    uint8_t maxDepth = 0;  // of an OP_ENTER: the most in its procedure
    bool isTarget : 1 = false;
    bool hasComputedJump : 1 = false;  // of an OP_ENTER
    bool endsProcedure : 1 = false;
    bool feedsFloat : 1 = false;  // its result is used as a float
};

// Where computed jumps may land. An image need not say.
using jumpTargetList_t = std::optional<std::vector<int32_t>>;

// The free part of the program stack, as offsets into the data region. A procedure without a frame raises the bottom
// by a word, so that the room between the two bounds the depth of calls, and with it the host's stack.
struct programStack_t {
    int32_t top = 0;
    int32_t bottom = 0;
};

struct vmSymbol_t {
    int32_t value = 0;
    int profileCount = 0;
    std::string name;
};

using vmMainFunc_t = intptr_t (*)(int32_t callNumber, int32_t first, int32_t second, int32_t third);

struct vm_t {
    const char* name = nullptr;  // null in a free slot
    vmSlot_t slot = VM_GAME;
    vmInterpret_t mode = VMI_BYTECODE;
    vmSystemCalls_t systemCalls = nullptr;
    int callLevel = 0;

    void* library = nullptr;
    vmMainFunc_t vmMain = nullptr;

    uint8_t* data = nullptr;  // on the hunk
    uint32_t dataMask = UINT32_MAX;
    int32_t exactDataLength = 0;
    int32_t instructionCount = 0;
    int32_t codeLength = 0;  // of the image, or of the compiled code
    uint32_t checksum = 0;
    jumpTargetList_t jumpTargets;
    programStack_t stack;
    std::vector<vmSymbol_t> symbols;
    uint32_t breakCount = 0;
    bool maskAddresses = false;  // compiled code wraps a bad address as the interpreter does, instead of trapping

    // The interpreter's, on the hunk. Return points lie beyond the module's reach, one for each word of stack room.
    std::span<instruction_t> instructions;
    std::span<const instruction_t*> returnPoints;

    std::span<uint8_t> machineCode;
};

// The record of a slot, free or not.
vm_t& VM_Slot(vmSlot_t slot);

// What both engines say when a division has no result.
constexpr const char* VM_BAD_DIVISION = "program tried to divide by zero or overflowed a division";

// Hands the owner the call that a procedure makes from the frame at the top of `stack`.
int32_t VM_ServeSystemCall(vm_t& vm, int32_t number, programStack_t stack);

// Tries the native library.
bool VM_LoadDll(vm_t& vm);

// Make the module ready to run its image's code; false, with a message, when they cannot.
bool VM_PrepareInterpreter2(vm_t& vm, std::span<const uint8_t> code);
bool VM_Compile(vm_t& vm, std::span<const uint8_t> code);

// For tests and the fuzz target: code compiled from then on works out again, before each load and store through a
// register, the address that the machine forms, in 64 bits, and stops with "unproven access" unless the access ends
// below the program stack's bottom where the bytecode proved it would, or inside the region and its guard bytes where
// it was masked or checked. Off until this asks for it; no setting, module or server can turn it on.
void VM_ConfirmAccesses(bool confirm);

// Run the entry procedure, whose arguments lie in the frame at the top of the module's stack.
int32_t VM_CallInterpreted2(vm_t& vm);
int32_t VM_CallCompiled(vm_t& vm);

// The drop error of the module's engine for a program stack that is used up.
[[noreturn]] void VM_StackOverflow(const vm_t& vm);

void VM_LoadSymbols(vm_t& vm);

// Counts a call of the procedure for `vmprofile`.
void VM_CountCall(vm_t& vm, int32_t procedure);

// Registers `vminfo` and `vmprofile`.
void VM_AddCommands();
