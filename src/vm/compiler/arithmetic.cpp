// Code for the instructions that compute a value from others.
#include <algorithm>
#include <bit>

#include "base/error.h"
#include "base/scalar.h"
#include "vm/compiler/generator.h"

namespace {

constexpr int32_t SHIFT_MASK = 31;
constexpr int MAX_INDEX_SHIFT = 3;  // scales of 2, 4 and 8

struct pair_t {
    value_t left;
    value_t right;
};

pair_t PopTwo(generator_t& g) {
    const value_t right = g.operands.Pop();
    return {g.operands.Pop(), right};
}

// For an operation whose sides can be swapped: a constant goes right, where it can be an immediate.
pair_t PopCommuting(generator_t& g) {
    const pair_t pair = PopTwo(g);
    return pair.left.kind == VALUE_CONSTANT ? pair_t{pair.right, pair.left} : pair;
}

// Whether the load that many instructions on goes to its address without the mask, and so may compute that address
// itself. Its address is then the value that the instructions before it compute, and no step of that wrapped: the
// rules that let a sum or a shift through refuse any that could.
bool IsLoadedUnmasked(const generator_t& g, size_t ahead) {
    const bool isLoad = Gen_Peek(g, ahead, OP_LOAD1) || Gen_Peek(g, ahead, OP_LOAD2) || Gen_Peek(g, ahead, OP_LOAD4);
    return isLoad && Gen_NeedsNoMask(g, g.next + ahead);
}

// The register that the load would have taken the value from, shifted as the load would have.
value_t Scaled(generator_t& g, value_t value) {
    if (value.scale == 1) return value;
    const auto bits = static_cast<uint8_t>(std::countr_zero(value.scale));
    value.scale = 1;
    const value_t reg = g.operands.Writable(value, VALUE_IN_GENERAL);
    g.x86.ShiftConstant(X86_SHL, reg.number, bits);
    return reg;
}

value_t AddConstant(generator_t& g, value_t value, int32_t constant) {
    if (value.kind == VALUE_CONSTANT || value.kind == VALUE_FRAME_ADDRESS)
        return {value.kind, Math_WrapAdd(value.number, constant)};

    if (value.kind == VALUE_IN_GENERAL && value.displacement == 0 && constant >= 0 && IsLoadedUnmasked(g, 0)) {
        value.displacement = constant;
        return value;
    }
    value = Scaled(g, value);

    const value_t source = g.operands.InRegister(value, VALUE_IN_GENERAL);
    const value_t sum = g.operands.ResultFor(source, true);
    g.x86.Op(X86_LEA, sum.number, X86_Memory(source.number, constant));
    return sum;
}

value_t Add(generator_t& g) {
    const auto [left, right] = PopCommuting(g);
    if (right.kind == VALUE_CONSTANT) return AddConstant(g, left, right.number);

    int32_t constant = 0;
    if (const instruction_t* third = Gen_Peek(g, 0, OP_CONST); third && Gen_Peek(g, 1, OP_ADD)) {
        constant = third->value;
        g.next += 2;
    }
    const value_t base = g.operands.InRegister(left, VALUE_IN_GENERAL);
    const value_t index = g.operands.InRegister(right, VALUE_IN_GENERAL);
    const value_t sum = g.operands.ResultFor(base, true);
    g.x86.Op(X86_LEA, sum.number, X86_Indexed(base.number, index.number, 1, constant));
    return sum;
}

// The low byte or half-word of a value, extended by zeros in one instruction.
std::optional<value_t> LowBits(generator_t& g, pair_t pair) {
    const bool isByte = pair.right == value_t{VALUE_CONSTANT, UINT8_MAX};
    if (!isByte && pair.right != value_t{VALUE_CONSTANT, UINT16_MAX}) return {};
    if (pair.left.kind != VALUE_IN_GENERAL && pair.left.kind != VALUE_IN_SLOT) return {};

    const value_t reg = pair.left.kind == VALUE_IN_GENERAL ? g.operands.ResultFor(pair.left, true)
                                                           : g.operands.TakeAim(VALUE_IN_GENERAL).value_or(value_t{});
    const value_t result = reg.kind == VALUE_IN_GENERAL ? reg : g.operands.Allocate(VALUE_IN_GENERAL);
    g.x86.Op(isByte ? X86_MOVZX8 : X86_MOVZX16, result.number, Compiler_Operand(pair.left));
    return result;
}

value_t Combine(generator_t& g, x86Arithmetic_t op, pair_t pair) {
    if (op == X86_AND) {
        if (const std::optional<value_t> low = LowBits(g, pair)) return *low;
    }
    // Where the result goes to the register that one side is in already, the operation is done there.
    if (op != X86_SUB && g.operands.IsAim(pair.right)) std::swap(pair.left, pair.right);
    const value_t reg = g.operands.Writable(pair.left, VALUE_IN_GENERAL, pair.right);
    if (pair.right.kind == VALUE_CONSTANT) {
        g.x86.ArithmeticConstant(op, Compiler_Operand(reg), pair.right.number);
    } else {
        g.x86.Arithmetic(op, reg.number, g.operands.Readable(pair.right, VALUE_IN_GENERAL));
    }
    return reg;
}

// A multiplication by a constant reads its other side where it lies, in a register or a slot, and writes the product
// wherever it is wanted: one instruction, without a move first.
std::optional<value_t> MultiplyInPlace(generator_t& g, pair_t pair) {
    const bool isPlain = pair.left.kind == VALUE_IN_GENERAL && pair.left.scale == 1 && pair.left.displacement == 0;
    if (pair.right.kind != VALUE_CONSTANT || (!isPlain && pair.left.kind != VALUE_IN_SLOT)) return {};

    const value_t reg =
        isPlain ? g.operands.ResultFor(pair.left, true) : g.operands.TakeAim(VALUE_IN_GENERAL).value_or(value_t{});
    const value_t result = reg.kind == VALUE_IN_GENERAL ? reg : g.operands.Allocate(VALUE_IN_GENERAL);
    g.x86.MultiplyConstant(result.number, Compiler_Operand(pair.left), pair.right.number);
    return result;
}

value_t Multiply(generator_t& g) {
    const auto [left, right] = PopCommuting(g);
    if (const std::optional<value_t> product = MultiplyInPlace(g, {left, right})) return *product;
    const value_t reg = g.operands.Writable(left, VALUE_IN_GENERAL, right);
    if (right.kind == VALUE_CONSTANT) {
        g.x86.MultiplyConstant(reg.number, Compiler_Operand(reg), right.number);
    } else {
        g.x86.Op(X86_IMUL, reg.number, g.operands.Readable(right, VALUE_IN_GENERAL));
    }
    return reg;
}

// The processor would fault on these. The dividend is in EAX.
void CheckDivision(generator_t& g, const x86Operand_t& divisor, bool isSigned) {
    g.x86.ArithmeticConstant(X86_CMP, divisor, 0);
    g.x86.Jump(X86_EQUAL, g.routines.traps[TRAP_DIVISION]);
    if (!isSigned) return;

    const x86Label_t fits = g.x86.NewLabel();
    g.x86.ArithmeticConstant(X86_CMP, divisor, -1);
    g.x86.Jump(X86_NOT_EQUAL, fits);
    g.x86.ArithmeticConstant(X86_CMP, X86_Register(RAX), INT32_MIN);
    g.x86.Jump(X86_EQUAL, g.routines.traps[TRAP_DIVISION]);
    g.x86.Bind(fits);
}

// A division by 2 to the `bits`, in shifts. A signed quotient is rounded toward zero as the division instruction
// rounds it: a negative dividend is raised by the divisor less 1 first.
value_t DivideByPowerOfTwo(generator_t& g, opcode_t op, value_t dividend, int bits) {
    const int32_t divisor = int32_t{1} << bits;
    const bool isRemainder = op == OP_MODI || op == OP_MODU;
    if (bits == 0) return isRemainder ? value_t{VALUE_CONSTANT, 0} : dividend;

    if (op == OP_DIVU || op == OP_MODU) {
        const value_t reg = g.operands.Writable(dividend, VALUE_IN_GENERAL);
        if (isRemainder) {
            g.x86.ArithmeticConstant(X86_AND, X86_Register(reg.number), divisor - 1);
            return reg;
        }
        g.x86.ShiftConstant(X86_SHR, reg.number, static_cast<uint8_t>(bits));
        return reg;
    }

    constexpr int SIGN_SHIFT = 31;
    const value_t source = g.operands.InRegister(dividend, VALUE_IN_GENERAL);
    const value_t reg = g.operands.Allocate(VALUE_IN_GENERAL);
    g.x86.Op(X86_MOV, reg.number, X86_Register(source.number));
    if (bits > 1) g.x86.ShiftConstant(X86_SAR, reg.number, SIGN_SHIFT);
    g.x86.ShiftConstant(X86_SHR, reg.number, static_cast<uint8_t>(VM_WORD * 8 - bits));
    g.x86.Arithmetic(X86_ADD, reg.number, X86_Register(source.number));
    if (!isRemainder) {
        g.x86.ShiftConstant(X86_SAR, reg.number, static_cast<uint8_t>(bits));
        return reg;
    }
    g.x86.ArithmeticConstant(X86_AND, X86_Register(reg.number), -divisor);
    g.x86.Op(X86_NEG, X86_Register(reg.number));
    g.x86.Arithmetic(X86_ADD, reg.number, X86_Register(source.number));
    return reg;
}

value_t Divide(generator_t& g, opcode_t op) {
    if (const value_t divisor = g.operands.Top(); divisor.kind == VALUE_CONSTANT && divisor.number > 0 &&
                                                  std::has_single_bit(static_cast<uint32_t>(divisor.number))) {
        g.operands.Pop();
        const value_t dividend = g.operands.Pop();
        return DivideByPowerOfTwo(g, op, dividend, std::countr_zero(static_cast<uint32_t>(divisor.number)));
    }
    g.operands.Claim({RAX, RDX});
    const auto [left, right] = PopTwo(g);
    const x86Operand_t divisor = g.operands.Readable(right, VALUE_IN_GENERAL);
    g.operands.Move({VALUE_IN_GENERAL, RAX}, left);

    const bool isSigned = op == OP_DIVI || op == OP_MODI;
    if (right.kind != VALUE_CONSTANT || right.number == 0 || right.number == -1) CheckDivision(g, divisor, isSigned);
    if (isSigned) {
        g.x86.Op(X86_CDQ);
    } else {
        g.x86.LoadConstant(RDX, 0);
    }
    g.x86.Op(isSigned ? X86_IDIV : X86_DIV, divisor);
    return {VALUE_IN_GENERAL, op == OP_DIVI || op == OP_DIVU ? RAX : RDX};
}

// The value that is shifted stays on the op-stack, and so is not moved, when the count is a constant 0.
void Shift(generator_t& g, x86Shift_t op) {
    const bool isConstant = g.operands.Top().kind == VALUE_CONSTANT;
    if (!isConstant) g.operands.Claim({RCX});
    const value_t count = g.operands.Pop();
    if (isConstant && (count.number & SHIFT_MASK) == 0) return;

    const value_t value = g.operands.Pop();
    // An index that a load scales itself.
    const int bits = count.number & SHIFT_MASK;
    const instruction_t* offset = Gen_Peek(g, 0, OP_CONST);
    const int32_t displacement = offset && Gen_Peek(g, 1, OP_ADD) ? offset->value : 0;
    const bool isIndex = op == X86_SHL && isConstant && bits <= MAX_INDEX_SHIFT && value.kind == VALUE_IN_GENERAL &&
                         value.scale == 1 && value.displacement == 0 &&
                         (IsLoadedUnmasked(g, 0) || (displacement > 0 && IsLoadedUnmasked(g, 2)));
    if (isIndex) {
        value_t index = value;
        index.scale = static_cast<uint8_t>(1 << bits);
        return g.operands.Push(index);
    }
    const value_t reg = g.operands.Writable(value, VALUE_IN_GENERAL, count);
    if (isConstant) {
        g.x86.ShiftConstant(op, reg.number, static_cast<uint8_t>(bits));
    } else {
        g.operands.Move({VALUE_IN_GENERAL, RCX}, count);
        g.x86.ShiftByCl(op, reg.number);
    }
    g.operands.Push(reg);
}

value_t Invert(generator_t& g, x86GroupOpcode_t op) {
    const value_t reg = g.operands.Writable(g.operands.Pop(), VALUE_IN_GENERAL);
    g.x86.Op(op, Compiler_Operand(reg));
    return reg;
}

value_t ExtendSign(generator_t& g, x86Opcode_t op) {
    const value_t source = g.operands.InRegister(g.operands.Pop(), VALUE_IN_GENERAL);
    const value_t reg = g.operands.ResultFor(source, true);
    g.x86.Op(op, reg.number, Compiler_Operand(source));
    return reg;
}

// The sides are never swapped: of two NaNs, the left one is the result.
value_t CombineFloats(generator_t& g, x86Opcode_t op, pair_t pair) {
    const value_t reg = g.operands.Writable(pair.left, VALUE_IN_XMM, pair.right);
    g.x86.Op(op, reg.number, g.operands.Readable(pair.right, VALUE_IN_XMM));
    return reg;
}

// The register is cleared first, or the conversion would wait for its former value.
value_t IntegerToFloat(generator_t& g) {
    const x86Operand_t source = g.operands.Readable(g.operands.Pop(), VALUE_IN_GENERAL);
    const value_t reg = g.operands.Allocate(VALUE_IN_XMM);
    g.x86.Op(X86_XORPS, reg.number, Compiler_Operand(reg));
    g.x86.Op(X86_CVTSI2SS, reg.number, source);
    return reg;
}

value_t FloatToInteger(generator_t& g) {
    const x86Operand_t source = g.operands.Readable(g.operands.Pop(), VALUE_IN_XMM);
    const value_t reg = g.operands.Allocate(VALUE_IN_GENERAL);
    g.x86.Op(X86_CVTTSS2SI, reg.number, source);
    return reg;
}

value_t Compute(generator_t& g, opcode_t op) {
    constexpr value_t SIGN_BIT = {VALUE_CONSTANT, INT32_MIN};
    switch (op) {
    case OP_SEX8: return ExtendSign(g, X86_MOVSX8);
    case OP_SEX16: return ExtendSign(g, X86_MOVSX16);
    case OP_NEGI: return Invert(g, X86_NEG);
    case OP_BCOM: return Invert(g, X86_NOT);
    case OP_ADD: return Add(g);
    case OP_SUB: return Combine(g, X86_SUB, PopTwo(g));
    case OP_BAND: return Combine(g, X86_AND, PopCommuting(g));
    case OP_BOR: return Combine(g, X86_OR, PopCommuting(g));
    case OP_BXOR: return Combine(g, X86_XOR, PopCommuting(g));
    case OP_MULI:
    case OP_MULU: return Multiply(g);
    case OP_DIVI:
    case OP_DIVU:
    case OP_MODI:
    case OP_MODU: return Divide(g, op);
    case OP_NEGF: return CombineFloats(g, X86_XORPS, {g.operands.Pop(), SIGN_BIT});
    case OP_ADDF: return CombineFloats(g, X86_ADDSS, PopTwo(g));
    case OP_SUBF: return CombineFloats(g, X86_SUBSS, PopTwo(g));
    case OP_DIVF: return CombineFloats(g, X86_DIVSS, PopTwo(g));
    case OP_MULF: return CombineFloats(g, X86_MULSS, PopTwo(g));
    case OP_CVIF: return IntegerToFloat(g);
    case OP_CVFI: return FloatToInteger(g);
    default: Com_Error(ERROR_FATAL, "VM_CompileX86: bad opcode %02X", op);
    }
}

}  // namespace

void Gen_Arithmetic(generator_t& g, opcode_t op) {
    switch (op) {
    case OP_LSH: return Shift(g, X86_SHL);
    case OP_RSHI: return Shift(g, X86_SAR);
    case OP_RSHU: return Shift(g, X86_SHR);
    default: return g.operands.Push(Compute(g, op));
    }
}
