/*
 * Builds the text of a procedure out of expressions that wait on its stack and are computed only
 * when a statement needs them. Expr_Apply joins operands into longer text and records which slots
 * and memory that text reads. As it runs later than the instruction it came from, whatever changes
 * a slot or memory must first freeze its waiting readers into temporaries. Proc_Assign does so for
 * its slot; before a write to memory, the caller has to call Proc_FreezeMemoryReaders.
 */
#include "bytecode/wasm_values.h"

#include <algorithm>

#include "base/error.h"
#include "base/scalar.h"
#include "base/text.h"

namespace {

// Leaves room for the statement round an expression.
constexpr int MAX_EXPRESSION_DEPTH = VM_MAX_OPERANDS - 4;

std::string Mnemonic(opcode_t op) {
    return Str_Lowered(OPCODES[op].name).substr(std::string_view{"OP_"}.size());
}

// A comparison has no word to store, so 1 is stored first, and 0 over it unless the branch skips
// that. Callers that need the result marked as frozen go through Proc_Freeze.
expression_t FreezeNow(procedure_t& procedure, const expression_t& value) {
    const int32_t slot = Proc_NewTemporary(procedure);
    if (!value.branch) {
        Proc_Emit(procedure, Str_Format("local %i; %s; store4", slot, value.code.c_str()));
        return Expr_Slot(slot);
    }

    const std::string isTrue = Proc_NewLabel(procedure);
    Proc_Emit(procedure, Str_Format("local %i; const 1; store4", slot));
    Proc_JumpIf(procedure, value, isTrue);
    Proc_Emit(procedure, Str_Format("local %i; const 0; store4; %s:", slot, isTrue.c_str()));
    return Expr_Slot(slot);
}

// Freezing emits statements but does not touch the stack, so replacing words during the walk is
// sound. Constants and frozen words come back as they are, so a second pass emits nothing for
// them.
void FreezeWhere(procedure_t& procedure, auto condition) {
    for (wasmValue_t& value : procedure.stack) {
        for (expression_t& word : value) {
            if (condition(word)) word = Proc_Freeze(procedure, word);
        }
    }
}

}  // namespace

expression_t Expr_Constant(int32_t value) {
    return {.code = Str_Format("const %i", value), .constant = value};
}

expression_t Expr_Slot(int32_t offset) {
    return {.code = Str_Format("local %i; load4", offset), .slots = {offset}};
}

// `below` counts the words already on the op-stack when an operand starts. Depths 1 and 3 need 1 +
// 3 = 4, but 3 and 1 need only 3. A frozen operand is a single load of depth 1. The result starts
// without constant, branch or frozen mark, since none of these holds for the new value.
expression_t Expr_Apply(procedure_t& procedure, std::vector<expression_t> operands, const std::string& operation) {
    expression_t result;
    int below = 0;
    for (expression_t& operand : operands) {
        if (operand.branch || below + operand.depth >= MAX_EXPRESSION_DEPTH) operand = FreezeNow(procedure, operand);
        result.code += operand.code + "; ";
        result.depth = std::max(result.depth, below++ + operand.depth);
        result.slots.insert(result.slots.end(), operand.slots.begin(), operand.slots.end());
        result.readsMemory |= operand.readsMemory;
    }
    result.code += operation;
    return result;
}

expression_t Expr_Offset(procedure_t& procedure, const expression_t& address, int32_t offset) {
    // Folding keeps the address a constant, and wraps as the `add` would at run time.
    if (address.constant) return Expr_Constant(Math_WrapAdd(*address.constant, offset));
    return offset == 0 ? address : Expr_Apply(procedure, {address, Expr_Constant(offset)}, "add");
}

void Proc_Emit(procedure_t& procedure, const std::string& statement) {
    procedure.text += statement + '\n';
}

std::string Proc_NewLabel(procedure_t& procedure) {
    return procedure.labelPrefix + std::to_string(procedure.labelCount++);
}

int32_t Proc_NewTemporary(procedure_t& procedure) {
    procedure.nextTemporary += VM_WORD;
    // Keeps the highest end reached, so the frame stays large enough when nextTemporary is set
    // back.
    procedure.frameEnd = std::max(procedure.frameEnd, procedure.nextTemporary);
    return procedure.nextTemporary - VM_WORD;
}

wasmValue_t Proc_Pop(procedure_t& procedure) {
    if (procedure.stack.empty()) Com_Error(ERROR_DROP, "an operand is missing");
    wasmValue_t value = std::move(procedure.stack.back());
    procedure.stack.pop_back();
    return value;
}

expression_t Proc_PopWord(procedure_t& procedure) {
    return Proc_Pop(procedure).front();
}

// With "local 8; load4" waiting on the stack, an assignment to slot 8 first copies the old value
// to a temporary. `value` itself may read the slot, because it is computed before the store.
void Proc_Assign(procedure_t& procedure, int32_t slot, const expression_t& value) {
    if (value.code == Expr_Slot(slot).code) return;
    Proc_FreezeSlotReaders(procedure, slot);
    Proc_Emit(procedure, Str_Format("local %i; %s", slot, Expr_Apply(procedure, {value}, "store4").code.c_str()));
}

void Proc_JumpIf(procedure_t& procedure, const expression_t& condition, const std::string& label) {
    if (!condition.branch) return Proc_Emit(procedure, condition.code + "; const 0; ne " + label);

    const opcode_t branch = *condition.branch;
    // Integers can take the opposite branch. With a NaN, both a < b and a >= b are false, so a
    // negated float comparison instead jumps over a `goto` when its branch is taken.
    if (!condition.negated || Op_IsIntegerBranch(branch)) {
        const opcode_t op = condition.negated ? Op_Opposite(branch) : branch;
        return Proc_Emit(procedure, condition.code + Mnemonic(op) + " " + label);
    }
    const std::string stay = Proc_NewLabel(procedure);
    Proc_Emit(procedure, condition.code + Mnemonic(branch) + " " + stay + "; goto " + label + "; " + stay + ":");
}

void Proc_PassArguments(procedure_t& procedure, const std::vector<expression_t>& arguments) {
    int32_t offset = VM_FIRST_ARGUMENT;
    for (const expression_t& argument : arguments) {
        // Checked before each write, so exactly filling the argument area is allowed.
        if (offset >= VM_ARGUMENT_AREA) Com_Error(ERROR_DROP, "a call has too many arguments");
        Proc_Emit(procedure, Expr_Apply(procedure, {argument}, Str_Format("arg %i", offset)).code);
        offset += VM_WORD;
    }
    procedure.argumentsEnd = std::max(procedure.argumentsEnd, offset);
}

expression_t Proc_Freeze(procedure_t& procedure, const expression_t& value) {
    // Neither can change any more, so another copy would only waste a slot.
    if (value.constant || value.isFrozen) return value;
    expression_t frozen = FreezeNow(procedure, value);
    frozen.isFrozen = true;
    return frozen;
}

void Proc_FreezeMemoryReaders(procedure_t& procedure) {
    FreezeWhere(procedure, [](const expression_t& word) { return word.readsMemory; });
}

void Proc_FreezeSlotReaders(procedure_t& procedure, int32_t slot) {
    FreezeWhere(procedure, [slot](const expression_t& word) { return std::ranges::count(word.slots, slot) > 0; });
}

void Proc_FreezeAll(procedure_t& procedure) {
    FreezeWhere(procedure, [](const expression_t&) { return true; });
}
