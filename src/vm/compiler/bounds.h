// Which addresses compiled code may use without the data mask or its check. This is the one place that leaves a mask
// out. It reads nothing but the bytecode, so no choice of the code generator (registers, caches, the order of its
// instructions) can make an address seem smaller than it is.
#pragma once

#include <span>
#include <vector>

#include "vm/module.h"

// The values that a word may have, unsigned and both ends included.
struct bound_t {
    uint32_t low = 0;
    uint32_t high = UINT32_MAX;

    bool operator==(const bound_t&) const = default;
};

constexpr bound_t BOUND_ANY = {};

// What an opcode that takes one value can give of a value in `operand`; BOUND_ANY for any it has no rule for.
bound_t Bound_Of(opcode_t op, bound_t operand);
// The same for an opcode that takes two: `left` lay under `right` on the op-stack.
bound_t Bound_Of(opcode_t op, bound_t left, bound_t right);

// For each instruction that loads or stores, where its address lies; BOUND_ANY for the others. Values are followed
// in the order of the code, and forgotten where a jump may land.
std::vector<bound_t> Bound_Addresses(std::span<const instruction_t> code);

// Whether every access of `size` bytes at an address in `address` lies below the program stack's bottom, in the
// module's own data, where the mask would change nothing.
constexpr bool Bound_NeedsNoMask(bound_t address, int32_t size, int32_t stackBottom) {
    return stackBottom > 0 &&
           uint64_t{address.high} + static_cast<uint32_t>(size) <= static_cast<uint32_t>(stackBottom);
}
