#include "vm/compiler/bounds.h"

#include <algorithm>
#include <bit>

namespace {

constexpr uint32_t BYTE_SIGN = 0x80;
constexpr uint32_t HALF_WORD_SIGN = 0x8000;
constexpr uint32_t LARGEST_SHIFT = 31;

// A range worked out in 64 bits; one that does not fit in a word is no range at all, since the word wrapped.
bound_t Within(uint64_t low, uint64_t high) {
    if (high > UINT32_MAX) return BOUND_ANY;
    return {static_cast<uint32_t>(low), static_cast<uint32_t>(high)};
}

// Every bit up to the highest that `value` has.
uint32_t BitsUpTo(uint32_t value) {
    return static_cast<uint32_t>((uint64_t{1} << std::bit_width(value)) - 1);
}

bool IsNotNegative(bound_t bound) {
    return bound.high <= INT32_MAX;
}

bound_t Quotient(bound_t dividend, bound_t divisor) {
    if (divisor.high == 0) return BOUND_ANY;
    return {dividend.low / divisor.high, dividend.high / std::max(divisor.low, uint32_t{1})};
}

bound_t Remainder(bound_t dividend, bound_t divisor) {
    if (divisor.high == 0) return BOUND_ANY;
    return {0, std::min(dividend.high, divisor.high - 1)};
}

bound_t ShiftedLeft(bound_t value, bound_t count) {
    if (count.high > LARGEST_SHIFT) return BOUND_ANY;
    return Within(uint64_t{value.low} << count.low, uint64_t{value.high} << count.high);
}

bound_t ShiftedRight(bound_t value, bound_t count) {
    if (count.high > LARGEST_SHIFT) return {0, value.high};
    return {value.low >> count.high, value.high >> count.low};
}

}  // namespace

// Why each rule holds is written beside it. An opcode without a rule gives any value: negation, complement, float
// operations and conversions, calls, and the loads of a word.
bound_t Bound_Of(opcode_t op, bound_t operand) {
    switch (op) {
    // Zero-extended bytes.
    case OP_LOAD1: return {0, UINT8_MAX};
    case OP_LOAD2: return {0, UINT16_MAX};
    // A value below the sign bit of its low byte, or half-word, is that byte, or half-word, and extends to itself.
    case OP_SEX8: return operand.high < BYTE_SIGN ? operand : BOUND_ANY;
    case OP_SEX16: return operand.high < HALF_WORD_SIGN ? operand : BOUND_ANY;
    default: return BOUND_ANY;
    }
}

bound_t Bound_Of(opcode_t op, bound_t left, bound_t right) {
    const bool bothNotNegative = IsNotNegative(left) && IsNotNegative(right);
    switch (op) {
    // Unless the largest sum wraps, none does, and sums grow with their sides.
    case OP_ADD: return Within(uint64_t{left.low} + right.low, uint64_t{left.high} + right.high);
    // Unless the least difference goes below zero, none does.
    case OP_SUB: return left.low >= right.high ? bound_t{left.low - right.high, left.high - right.low} : BOUND_ANY;
    // Both keep the low word of the product; unless the largest product wraps, none does.
    case OP_MULI:
    case OP_MULU: return Within(uint64_t{left.low} * right.low, uint64_t{left.high} * right.high);
    // A quotient shrinks as the divisor grows, and a divisor of 0 stops the module. Signed and unsigned division
    // agree where neither side is negative.
    case OP_DIVU: return Quotient(left, right);
    case OP_DIVI: return bothNotNegative ? Quotient(left, right) : BOUND_ANY;
    // A remainder is less than its divisor and no more than its dividend.
    case OP_MODU: return Remainder(left, right);
    case OP_MODI: return bothNotNegative ? Remainder(left, right) : BOUND_ANY;
    // And clears bits only; or sets none above the highest of either side and clears none; exclusive or the same,
    // but it may clear any.
    case OP_BAND: return {0, std::min(left.high, right.high)};
    case OP_BOR: return {std::max(left.low, right.low), BitsUpTo(std::max(left.high, right.high))};
    case OP_BXOR: return {0, BitsUpTo(std::max(left.high, right.high))};
    // A count of at most 31 is taken as it is. Unless the largest value shifted by the largest count loses a bit,
    // none does.
    case OP_LSH: return ShiftedLeft(left, right);
    // Shifting right never makes a value larger; an arithmetic shift is a logical one where the sign is clear.
    case OP_RSHU: return ShiftedRight(left, right);
    case OP_RSHI: return IsNotNegative(left) ? ShiftedRight(left, right) : BOUND_ANY;
    default: return BOUND_ANY;
    }
}

std::vector<bound_t> Bound_Addresses(std::span<const instruction_t> code) {
    std::vector<bound_t> addresses(code.size(), BOUND_ANY);
    std::vector<bound_t> stack;
    for (size_t i = 0; i < code.size(); ++i) {
        const instruction_t& instruction = code[i];
        const opcode_t op = instruction.op;
        // Where control may arrive from elsewhere, or the walk lost count, nothing is known.
        if (instruction.isTarget || stack.size() != instruction.depth) stack.assign(instruction.depth, BOUND_ANY);

        if (Op_IsLoad(op) && !stack.empty()) addresses[i] = stack.back();
        if (Op_IsStore(op) && stack.size() >= 2) addresses[i] = stack[stack.size() - 2];

        if (op >= OPCODE_COUNT || stack.size() < OPCODES[op].takes) {
            stack.clear();
            continue;
        }
        const opcodeInfo_t& info = OPCODES[op];
        bound_t result = BOUND_ANY;
        if (op == OP_CONST) {
            const auto constant = static_cast<uint32_t>(instruction.value);
            result = {constant, constant};
        } else if (info.takes == 1) {
            result = Bound_Of(op, stack.back());
        } else if (info.takes == 2) {
            result = Bound_Of(op, stack[stack.size() - 2], stack.back());
        }
        stack.resize(stack.size() - info.takes);
        if (info.gives == 1) stack.push_back(result);
    }
    return addresses;
}
