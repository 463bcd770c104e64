// Turns verified instructions into machine code, one after the other. It relies on the verifier for the shape of
// procedures, for the depth of the op-stack and for the targets of branches; every address, call and OP_JUMP it
// proves from what it knows itself, or else checks at run time.
#pragma once

#include <functional>
#include <span>

#include "vm/compiler/bounds.h"
#include "vm/compiler/callees.h"
#include "vm/compiler/homes.h"
#include "vm/compiler/operands.h"
#include "vm/compiler/routines.h"

struct generator_t {
    const vm_t& vm;
    std::span<const instruction_t> code;
    int checks;             // a mask of runtimeCheck_t
    bool canRound;          // the processor has an instruction for floor and ceiling
    bool confirmsAccesses;  // see VM_ConfirmAccesses
    X86Encoder& x86;

    std::vector<bound_t> addresses = Bound_Addresses(code);  // of each load and store
    x86Label_t firstInstruction = x86.NewLabel(code.size());
    routines_t routines = Compiler_EmitRoutines(x86, firstInstruction, vm.instructionCount, vm.dataMask);
    Operands operands{x86};
    std::vector<callee_t> callees;  // by the number of each OP_ENTER
    int32_t reachOfAny = 0;         // of a computed call

    size_t next = 0;  // the instruction behind the one being compiled
    int32_t frameSize = 0;
    int32_t closingPush = 0;
    std::vector<home_t> homes;                     // of the procedure being compiled
    bool keepsCallersHomes = false;                // it saves the registers that it takes for homes, and restores them
    std::vector<std::function<void()>> rarePaths;  // code that goes behind the procedure
};

void Gen_Program(generator_t& g);

// Bound for the targets of jumps and calls only.
x86Label_t Gen_Label(const generator_t& g, size_t instruction);

// The instruction that many behind the next one, if it has that opcode and no jump lands on it.
const instruction_t* Gen_Peek(const generator_t& g, size_t ahead, opcode_t op);

// Whether the load or store at that instruction may go to its address as it is, without the mask or the check.
bool Gen_NeedsNoMask(const generator_t& g, size_t access);

void Gen_Load(generator_t& g, const instruction_t& load);
void Gen_Store(generator_t& g, opcode_t op);
void Gen_Argument(generator_t& g, int32_t offset);
void Gen_BlockCopy(generator_t& g, int32_t count);

// The register that keeps that word of the frame, if one does.
std::optional<value_t> Gen_Home(const generator_t& g, value_t address);
void Gen_StoreHome(generator_t& g, const home_t& home);
void Gen_LoadHome(generator_t& g, const home_t& home);

// Writes every home to its word, so that whatever reads the frame finds it.
void Gen_SpillHomes(generator_t& g);

// Loads every home again when a store may have changed the frames.
void Gen_ReloadHomesIfWritten(generator_t& g);

// Emits the rare paths of the procedure that has just ended.
void Gen_EmitRarePaths(generator_t& g);

// A word of the frame, in a register; an xmm one unless another has it already.
value_t Gen_LoadFloat(generator_t& g, int32_t offset);

// Every opcode from OP_SEX8 on.
void Gen_Arithmetic(generator_t& g, opcode_t op);
