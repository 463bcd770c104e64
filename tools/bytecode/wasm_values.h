// WebAssembly names a store's place after the value, bytecode before it; and bytecode can compare only in order to
// jump. So values are kept as the text that would compute them, and written out when a statement uses them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bytecode/wasm.h"
#include "vm/bytecode.h"

// Instructions without side effects that leave one word on the op-stack, or the two that `branch` compares.
struct expression_t {
    std::string code;
    int depth = 1;  // of the op-stack that it needs
    std::optional<int32_t> constant;
    std::vector<int32_t> slots;  // the frame offsets that it reads
    bool readsMemory = false;
    bool isFrozen = false;  // it only reads a temporary that is set once

    // If set, the value is 1 when that branch would be taken and 0 when not, or the other way round.
    std::optional<opcode_t> branch;
    bool negated = false;
};

// One word, or the low and the high one of a 64-bit integer.
using wasmValue_t = std::vector<expression_t>;

// A procedure in the making.
struct procedure_t {
    std::string labelPrefix;
    std::string text;
    std::vector<wasmValue_t> stack;
    int labelCount = 0;

    // Frame offsets. Temporaries are all free again whenever the stack is empty.
    int32_t argumentsEnd = VM_FIRST_ARGUMENT;
    int32_t nextTemporary = 0;
    int32_t frameEnd = 0;
};

expression_t Expr_Constant(int32_t value);
expression_t Expr_Slot(int32_t offset);

// The operands, followed by `operation`. Comparisons among them, and what has grown too deep, are computed now.
expression_t Expr_Apply(procedure_t& procedure, std::vector<expression_t> operands, const std::string& operation);

// The address plus a constant.
expression_t Expr_Offset(procedure_t& procedure, const expression_t& address, int32_t offset);

void Proc_Emit(procedure_t& procedure, const std::string& statement);
std::string Proc_NewLabel(procedure_t& procedure);
int32_t Proc_NewTemporary(procedure_t& procedure);

wasmValue_t Proc_Pop(procedure_t& procedure);
expression_t Proc_PopWord(procedure_t& procedure);

// Statements. Assigning first computes what waits on the stack and still needs the slot's old value.
void Proc_Assign(procedure_t& procedure, int32_t slot, const expression_t& value);
void Proc_JumpIf(procedure_t& procedure, const expression_t& condition, const std::string& label);
void Proc_PassArguments(procedure_t& procedure, const std::vector<expression_t>& arguments);

// The value as it is now, in a form that no later statement changes.
expression_t Proc_Freeze(procedure_t& procedure, const expression_t& value);

// Freezes what waits on the stack and reads memory, or that slot, or anything.
void Proc_FreezeMemoryReaders(procedure_t& procedure);
void Proc_FreezeSlotReaders(procedure_t& procedure, int32_t slot);
void Proc_FreezeAll(procedure_t& procedure);

// Translates an instruction that only computes a value from others. Its opcode has been read.
void Proc_Compute(procedure_t& procedure, wasmOpcode_t opcode, ByteReader& code);

// Float to integer, signed or unsigned.
void Proc_Truncate(procedure_t& procedure, bool isUnsigned);
