// The WebAssembly instructions that only compute a value from others.
#include <algorithm>

#include "base/error.h"
#include "base/text.h"
#include "bytecode/wasm_values.h"

namespace {

constexpr int32_t WORD_BITS = 32;

// `code` goes after the text of the operands, so it may be several instructions, or none where the
// bits stay as they are. It has to use up its operands and leave one word.
struct operation_t {
    uint8_t opcode;
    // Either 1 or 2: for anything but 1, ComputeByTable takes a second operand from the stack.
    int operandCount;
    const char* code;
};

// clang-format off
constexpr operation_t OPERATIONS[] = {
    {0x6a, 2, "add"},  {0x6b, 2, "sub"},  {0x6c, 2, "muli"}, {0x6d, 2, "divi"}, {0x6e, 2, "divu"},
    {0x6f, 2, "modi"}, {0x70, 2, "modu"}, {0x71, 2, "band"}, {0x72, 2, "bor"},  {0x73, 2, "bxor"},
    {0x74, 2, "lsh"},  {0x75, 2, "rshi"}, {0x76, 2, "rshu"}, {0xc0, 1, "sex8"}, {0xc1, 1, "sex16"},
    {0x8c, 1, "negf"}, {0x92, 2, "addf"}, {0x93, 2, "subf"}, {0x94, 2, "mulf"}, {0x95, 2, "divf"},
    {0xb2, 1, "cvif"}, {0x8b, 1, "const 0x7fffffff; band"},  // the absolute value
    {0xbc, 1, ""},     {0xbe, 1, ""},                        // a float's bits as an integer, and back
};

struct comparison_t {
    uint8_t opcode;
    opcode_t branch;
    // The value is then 1 exactly when the branch is not taken. For 0x5c with a NaN, OP_EQF is not
    // taken, so the result is 1.
    bool negated = false;
};

constexpr comparison_t COMPARISONS[] = {
    {0x46, OP_EQ},  {0x47, OP_NE},  {0x48, OP_LTI}, {0x49, OP_LTU}, {0x4a, OP_GTI},
    {0x4b, OP_GTU}, {0x4c, OP_LEI}, {0x4d, OP_LEU}, {0x4e, OP_GEI}, {0x4f, OP_GEU},
    {0x5b, OP_EQF}, {0x5d, OP_LTF}, {0x5e, OP_GTF}, {0x5f, OP_LEF}, {0x60, OP_GEF},
    {0x5c, OP_EQF, true},  // OP_NEF would be false for a NaN
};
// clang-format on

expression_t Compare(procedure_t& p, const expression_t& a, const expression_t& b, opcode_t branch, bool negated) {
    // With an empty operation the text ends in "; " after both operands, and Proc_JumpIf puts the
    // branch's mnemonic straight behind it. Expr_Apply returns no branch, so it is set afterwards.
    expression_t result = Expr_Apply(p, {a, b}, "");
    result.branch = branch;
    result.negated = negated;
    return result;
}

// A plain word becomes the comparison with 0. A comparison is only flipped, so testing a < b for
// zero emits nothing, and doing it twice gives back the first.
expression_t IsZero(procedure_t& p, expression_t value) {
    if (!value.branch) return Compare(p, value, Expr_Constant(0), OP_EQ, false);
    value.negated = !value.negated;
    return value;
}

expression_t WithConstant(procedure_t& p, const expression_t& value, int32_t constant, const char* operation) {
    return Expr_Apply(p, {value, Expr_Constant(constant)}, operation);
}

// Stores the words of `ifTrue`, then overwrites them unless the test jumps past that. The slots
// are new, so these writes cannot change what `test` or `ifFalse` read, even once those are off
// the stack, where no freezing reaches them. The result is not marked frozen, because its slots
// are set in two places.
wasmValue_t Select(procedure_t& p, const wasmValue_t& ifTrue, const wasmValue_t& ifFalse, const expression_t& test) {
    wasmValue_t result;
    for (const expression_t& word : ifTrue) {
        const int32_t slot = Proc_NewTemporary(p);
        Proc_Assign(p, slot, word);
        result.push_back(Expr_Slot(slot));
    }

    const std::string done = Proc_NewLabel(p);
    Proc_JumpIf(p, test, done);
    for (size_t i = 0; i < result.size(); ++i) Proc_Assign(p, result[i].slots.front(), ifFalse.at(i));
    Proc_Emit(p, done + ":");
    return result;
}

// Both operands are used twice, hence the freezing. The second shift goes the other way by the
// negated count and relies on only the low five bits counting: for a rotation by 8, -8 acts as 24.
// For 0, both shifts leave the bits alone and `bor` changes nothing.
expression_t Rotate(procedure_t& p, const expression_t& value, const expression_t& count, bool left) {
    const expression_t bits = Proc_Freeze(p, value);
    const expression_t distance = Proc_Freeze(p, count);
    const expression_t moved = Expr_Apply(p, {bits, distance}, left ? "lsh" : "rshu");
    const expression_t wrapped = Expr_Apply(p, {bits, distance}, left ? "negi; rshu" : "negi; lsh");
    return Expr_Apply(p, {moved, wrapped}, "bor");
}

// Works on the bits: all but the top one from `size`, the top one from `sign`. 1.5 (0x3fc00000)
// with the sign of -2 (0xc0000000) gives 0xbfc00000, which is -1.5.
expression_t CopySign(procedure_t& p, const expression_t& size, const expression_t& sign) {
    const expression_t absolute = WithConstant(p, size, INT32_MAX, "band");
    return Expr_Apply(p, {absolute, WithConstant(p, sign, INT32_MIN, "band")}, "bor");
}

// A NaN on either side is the result. The two zeros are not told apart: clang only asks where they cannot meet.
wasmValue_t Extreme(procedure_t& p, const expression_t& left, const expression_t& right, opcode_t rightWins) {
    const expression_t a = Proc_Freeze(p, left);
    const expression_t b = Proc_Freeze(p, right);
    // A NaN does not equal itself, so this is `b` if that is a NaN, and `a` otherwise. The next
    // test is false when either is a NaN and then falls back on this value. For a minimum of 3 and
    // 2, 2 < 3 holds and `b` wins at once.
    const wasmValue_t otherwise = Select(p, {a}, {b}, Compare(p, b, b, OP_EQF, false));
    return Select(p, {b}, otherwise, Compare(p, b, a, rightWins, false));
}

// Each half converts exactly, so their sum is rounded only once.
expression_t UnsignedToFloat(procedure_t& p, const expression_t& value) {
    const expression_t bits = Proc_Freeze(p, value);
    // `cvif` takes its operand as signed, so the whole word 0xffffffff would become -1. Split, it
    // is 65535 * 65536 + 65535, and both halves are positive.
    const expression_t high = WithConstant(p, bits, 16, "rshu; cvif; const 65536f; mulf");
    return Expr_Apply(p, {high, WithConstant(p, bits, 0xffff, "band; cvif")}, "addf");
}

// A system call may not wait inside an expression, as its argument could be overwritten by the
// next call's. So it is made at once, and its result kept in a temporary.
expression_t SquareRoot(procedure_t& p, const expression_t& value) {
    const int32_t slot = Proc_NewTemporary(p);
    Proc_PassArguments(p, {value});
    Proc_Emit(p, Str_Format("local %i; syscall %i; store4", slot, SYSCALL_SQRT));
    return Expr_Slot(slot);
}

// The high word is 32 copies of the low word's top bit: -5 gets a high word of -1, and 5 gets 0.
wasmValue_t ExtendSigned(procedure_t& p, const expression_t& value) {
    const expression_t low = Proc_Freeze(p, value);
    return {low, WithConstant(p, low, WORD_BITS - 1, "rshi")};
}

// Only for bitwise operations, in which nothing carries from the low word into the high one.
wasmValue_t CombineWords(procedure_t& p, const wasmValue_t& a, const wasmValue_t& b, const char* operation) {
    return {Expr_Apply(p, {a.at(0), b.at(0)}, operation), Expr_Apply(p, {a.at(1), b.at(1)}, operation)};
}

wasmValue_t ShiftWide(procedure_t& p, const wasmValue_t& value, const expression_t& count, wasmOpcode_t opcode) {
    if (!count.constant) Com_Error(ERROR_DROP, "a 64-bit integer is shifted by a variable count");
    // WebAssembly takes the count modulo 64, so 64 is no shift at all. Zero has to leave here,
    // because the code below would then shift the giver by a full 32 bits to fill the taker.
    const int32_t distance = *count.constant & (2 * WORD_BITS - 1);
    if (distance == 0) return value;

    // Bits move from the giving word into the taking one.
    const bool left = opcode == WASM_I64_SHL;
    const expression_t giver = Proc_Freeze(p, value.at(left ? 0 : 1));
    const char* shift = left ? "lsh" : opcode == WASM_I64_SHR_S ? "rshi" : "rshu";
    // Capped at 31, so that a signed right shift by 32 or more fills the high word with the sign.
    // For the other two shifts that word is replaced by 0 below.
    expression_t rest = WithConstant(p, giver, std::min(distance, WORD_BITS - 1), shift);
    expression_t taker;
    if (distance >= WORD_BITS) {
        // The taker's own bits are all gone. Shifting left by 40 makes the high word the low one
        // shifted by 8.
        taker = WithConstant(p, giver, distance - WORD_BITS, shift);
        if (opcode != WASM_I64_SHR_S) rest = Expr_Constant(0);
    } else {
        // The taker keeps some bits and gets the others from the giver: shifting left by 8 gives
        // high << 8 | low >> 24. Shifting right, the low word moves in zeros even when the shift
        // is signed, to leave room for the giver's bits.
        const expression_t own = WithConstant(p, value.at(left ? 1 : 0), distance, left ? "lsh" : "rshu");
        taker = Expr_Apply(p, {own, WithConstant(p, giver, WORD_BITS - distance, left ? "rshu" : "lsh")}, "bor");
    }
    return left ? wasmValue_t{rest, taker} : wasmValue_t{taker, rest};
}

expression_t IsWideZero(procedure_t& p, const wasmValue_t& value) {
    return IsZero(p, Expr_Apply(p, value, "bor"));
}

// Returns nothing for an instruction of another kind.
wasmValue_t ComputeFromOne(procedure_t& p, wasmOpcode_t opcode, const wasmValue_t& a) {
    switch (opcode) {
    case WASM_I32_EQZ: return {IsZero(p, a[0])};
    case WASM_I64_EQZ: return {IsWideZero(p, a)};
    case WASM_F32_SQRT: return {SquareRoot(p, a[0])};
    case WASM_F32_CONVERT_I32_U: return {UnsignedToFloat(p, a[0])};
    // The high word's text is dropped uncomputed, which is possible because expressions have no
    // side effects.
    case WASM_I32_WRAP_I64: return {a[0]};
    case WASM_I64_EXTEND8_S: return ExtendSigned(p, Expr_Apply(p, {a[0]}, "sex8"));
    case WASM_I64_EXTEND16_S: return ExtendSigned(p, Expr_Apply(p, {a[0]}, "sex16"));
    // Both cases ignore any high word and make it anew from the low one's sign.
    case WASM_I64_EXTEND32_S:
    case WASM_I64_EXTEND_I32_S: return ExtendSigned(p, a[0]);
    case WASM_I64_EXTEND_I32_U: return {a[0], Expr_Constant(0)};
    default: return {};
    }
}

wasmValue_t ComputeFromTwo(procedure_t& p, wasmOpcode_t opcode, const wasmValue_t& a, const wasmValue_t& b) {
    switch (opcode) {
    case WASM_I32_ROTL: return {Rotate(p, a[0], b[0], true)};
    case WASM_I32_ROTR: return {Rotate(p, a[0], b[0], false)};
    case WASM_F32_MIN: return Extreme(p, a[0], b[0], OP_LTF);
    case WASM_F32_MAX: return Extreme(p, a[0], b[0], OP_GTF);
    case WASM_F32_COPYSIGN: return {CopySign(p, a[0], b[0])};
    case WASM_I64_EQ: return {IsWideZero(p, CombineWords(p, a, b, "bxor"))};
    // The exclusive or is zero in both words just when the two are equal. The outer IsZero only
    // flips that comparison.
    case WASM_I64_NE: return {IsZero(p, IsWideZero(p, CombineWords(p, a, b, "bxor")))};
    case WASM_I64_AND: return CombineWords(p, a, b, "band");
    case WASM_I64_OR: return CombineWords(p, a, b, "bor");
    case WASM_I64_XOR: return CombineWords(p, a, b, "bxor");
    case WASM_I64_SHL:
    case WASM_I64_SHR_S:
    case WASM_I64_SHR_U: return ShiftWide(p, a, b[0], opcode);
    default: return {};
    }
}

// `top` has been popped already. The operand below is popped only once a row matches, so after an
// empty result the stack is as it was and Compute can try the other functions.
wasmValue_t ComputeByTable(procedure_t& p, wasmOpcode_t opcode, const wasmValue_t& top) {
    if (const auto* found = std::ranges::find(OPERATIONS, opcode, &operation_t::opcode);
        found != std::end(OPERATIONS)) {
        if (found->operandCount == 1) return {Expr_Apply(p, top, found->code)};
        // The right operand was pushed last and so is `top`. The left one goes first in the text,
        // which matters for `sub`, the divisions and the shifts.
        return {Expr_Apply(p, {Proc_PopWord(p), top[0]}, found->code)};
    }
    const auto* found = std::ranges::find(COMPARISONS, opcode, &comparison_t::opcode);
    if (found == std::end(COMPARISONS)) return {};
    return {Compare(p, Proc_PopWord(p), top[0], found->branch, found->negated)};
}

wasmValue_t ReadConstant(wasmOpcode_t opcode, ByteReader& code) {
    // A float is kept as its bits, read as four plain bytes: 1.0 becomes the constant 0x3f800000.
    if (opcode == WASM_F32_CONST) return {Expr_Constant(code.Read<int32_t>())};

    const int64_t value = Wasm_ReadSigned(code);
    wasmValue_t words = {Expr_Constant(static_cast<int32_t>(value))};
    // The low word comes first, as everywhere. For -2 the words are -2 and -1.
    if (opcode == WASM_I64_CONST) words.push_back(Expr_Constant(static_cast<int32_t>(value >> WORD_BITS)));
    return words;
}

// Constants come first because they need nothing on the stack. An empty result means that no
// function knew the instruction; by then operands may be gone, which does no harm as Proc_Compute
// ends in an error.
wasmValue_t Compute(procedure_t& p, wasmOpcode_t opcode, ByteReader& code) {
    if (opcode >= WASM_I32_CONST && opcode <= WASM_F32_CONST) return ReadConstant(opcode, code);
    if (p.stack.empty()) return {};

    const wasmValue_t top = Proc_Pop(p);
    if (opcode == WASM_SELECT) {
        // The test is on top, then the value for false, then the one for true, so this pop has to
        // come before the next.
        const wasmValue_t ifFalse = Proc_Pop(p);
        return Select(p, Proc_Pop(p), ifFalse, top[0]);
    }
    wasmValue_t result = ComputeByTable(p, opcode, top);
    if (result.empty()) result = ComputeFromOne(p, opcode, top);
    if (result.empty() && !p.stack.empty()) result = ComputeFromTwo(p, opcode, Proc_Pop(p), top);
    return result;
}

}  // namespace

// Operands are taken off the stack and the result is put back, mostly still as text. A value has
// at least one word, so an empty one can stand for failure.
void Proc_Compute(procedure_t& procedure, wasmOpcode_t opcode, ByteReader& code) {
    wasmValue_t result = Compute(procedure, opcode, code);
    if (result.empty()) {
        Com_Error(ERROR_DROP,
                  "bytecode has nothing for WebAssembly instruction 0x%02x (it lacks doubles, 64-bit arithmetic, bit "
                  "counts and rounding)",
                  opcode);
    }
    procedure.stack.push_back(std::move(result));
}

void Proc_Truncate(procedure_t& procedure, bool isUnsigned) {
    const expression_t popped = Proc_PopWord(procedure);
    if (!isUnsigned) return procedure.stack.push_back({Expr_Apply(procedure, {popped}, "cvfi")});

    // Constants are written as integers, so 2^31 is given by its float bits.
    constexpr auto SIGNED_LIMIT = std::bit_cast<int32_t>(0x1p31f);
    const expression_t value = Proc_Freeze(procedure, popped);
    const expression_t small = Expr_Apply(procedure, {value}, "cvfi");
    // 3000000000 is too large for `cvfi`, which is signed. Less 2^31 it is 852516352, and setting
    // the top bit adds the 2^31 again. Select computes this only when the value is not below the
    // limit.
    const expression_t large = WithConstant(procedure, value, SIGNED_LIMIT, "subf; cvfi; const 0x80000000; bor");
    const expression_t isSmall = Compare(procedure, value, Expr_Constant(SIGNED_LIMIT), OP_LTF, false);
    procedure.stack.push_back(Select(procedure, {small}, {large}, isSmall));
}
