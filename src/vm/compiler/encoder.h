// Writes x86-64 instructions. It knows nothing of bytecode.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/machine_code.h"

// A register, general or xmm as the opcode has it, or memory at base + index * scale + displacement.
struct x86Operand_t {
    uint8_t base = 0;
    bool isMemory = false;
    int32_t displacement = 0;
    std::optional<uint8_t> index;  // not RSP
    uint8_t scale = 1;
    bool isPooled = false;  // the constant with the number in `displacement`, in the block behind the code
};

constexpr x86Operand_t X86_Register(uint8_t number) {
    return {number};
}
constexpr x86Operand_t X86_Memory(uint8_t base, int32_t displacement) {
    return {base, true, displacement};
}
constexpr x86Operand_t X86_Indexed(uint8_t base, uint8_t index, uint8_t scale = 1, int32_t displacement = 0) {
    return {base, true, displacement, index, scale};
}

// An instruction with a register and an operand. It works on 32 bits unless its name or `isWide` says otherwise. Byte
// forms take neither RSP, RBP, RSI nor RDI as the byte.
struct x86Opcode_t {
    uint32_t code;  // with its escape bytes, the first one highest
    uint8_t prefix = 0;
    bool isWide = false;
};

// An instruction with one operand. The field of the register tells it from others with its code.
struct x86GroupOpcode_t {
    x86Opcode_t opcode;
    uint8_t member;
};

constexpr x86Opcode_t X86_Wide(x86Opcode_t opcode) {
    return {opcode.code, opcode.prefix, true};
}

// Into the register.
constexpr x86Opcode_t X86_MOV = {0x8b}, X86_LEA = {0x8d}, X86_MOVSXD = X86_Wide({0x63});
constexpr x86Opcode_t X86_MOVZX8 = {0x0fb6}, X86_MOVZX16 = {0x0fb7}, X86_MOVSX8 = {0x0fbe}, X86_MOVSX16 = {0x0fbf};
constexpr x86Opcode_t X86_CMOVA = {0x0f47}, X86_TEST = {0x85}, X86_IMUL = {0x0faf};
constexpr x86Opcode_t X86_MOVD_TO_XMM = {0x0f6e, 0x66}, X86_MOVAPS = {0x0f28}, X86_XORPS = {0x0f57};
constexpr x86Opcode_t X86_MOVUPS = {0x0f10}, X86_MOVSS = {0x0f10, 0xf3};
constexpr x86Opcode_t X86_ADDSS = {0x0f58, 0xf3}, X86_SUBSS = {0x0f5c, 0xf3}, X86_MULSS = {0x0f59, 0xf3};
constexpr x86Opcode_t X86_DIVSS = {0x0f5e, 0xf3}, X86_SQRTSS = {0x0f51, 0xf3}, X86_UCOMISS = {0x0f2e};
constexpr x86Opcode_t X86_CVTSI2SS = {0x0f2a, 0xf3}, X86_CVTTSS2SI = {0x0f2c, 0xf3};
constexpr x86Opcode_t X86_ROUNDSS = {0x0f3a0a, 0x66};  // a byte follows: one of these
constexpr uint8_t X86_ROUND_DOWN = 9, X86_ROUND_UP = 10;

// Out of the register.
constexpr x86Opcode_t X86_STORE8 = {0x88}, X86_STORE16 = {0x89, 0x66}, X86_STORE = {0x89};
constexpr x86Opcode_t X86_MOVD_FROM_XMM = {0x0f7e, 0x66}, X86_MOVUPS_STORE = {0x0f11};

constexpr x86GroupOpcode_t X86_NOT = {{0xf7}, 2}, X86_NEG = {{0xf7}, 3}, X86_DIV = {{0xf7}, 6}, X86_IDIV = {{0xf7}, 7};
constexpr x86GroupOpcode_t X86_CALL_INDIRECT = {{0xff}, 2}, X86_JUMP_INDIRECT = {{0xff}, 4};

enum x86Plain_t : uint8_t { X86_CDQ = 0x99, X86_RET = 0xc3 };
enum x86Arithmetic_t : uint8_t { X86_ADD, X86_OR, X86_AND = 4, X86_SUB, X86_XOR, X86_CMP };
enum x86Shift_t : uint8_t { X86_SHL = 4, X86_SHR, X86_SAR = 7 };
enum x86Width_t : bool { X86_32_BITS, X86_64_BITS };

// clang-format off
enum x86Condition_t : uint8_t {
    X86_BELOW = 2, X86_ABOVE_EQUAL, X86_EQUAL, X86_NOT_EQUAL, X86_BELOW_EQUAL, X86_ABOVE, X86_SIGN,
    X86_PARITY = 10, X86_LESS = 12, X86_GREATER_EQUAL, X86_LESS_EQUAL, X86_GREATER,
    X86_ALWAYS,
};
// clang-format on

enum class x86Label_t : uint32_t {};

class X86Encoder {
public:
    void Op(x86Opcode_t opcode, uint8_t reg, const x86Operand_t& operand);
    void Op(x86GroupOpcode_t opcode, const x86Operand_t& operand) { Op(opcode.opcode, opcode.member, operand); }
    void Op(x86Plain_t opcode) { Byte(opcode); }
    void Byte(uint8_t value) { bytes_.push_back(value); }

    void Arithmetic(x86Arithmetic_t op, uint8_t reg, const x86Operand_t& operand, x86Width_t width = X86_32_BITS);
    void ArithmeticConstant(x86Arithmetic_t op, const x86Operand_t& operand, int32_t constant,
                            x86Width_t width = X86_32_BITS);
    void MultiplyConstant(uint8_t reg, const x86Operand_t& operand, int32_t constant);
    void TestConstant(const x86Operand_t& operand, int32_t constant);
    void ShiftByCl(x86Shift_t op, uint8_t reg);
    void ShiftConstant(x86Shift_t op, uint8_t reg, uint8_t count);

    // Memory that holds the word in its low 4 bytes and zeros in the 12 above, aligned for any SSE instruction. No
    // immediate may follow it in an instruction.
    x86Operand_t Pooled(int32_t constant);

    // Loading may change the flags. Storing writes 1, 2 or 4 bytes.
    void LoadConstant(uint8_t reg, int32_t constant);
    void StoreConstant(const x86Operand_t& memory, int32_t constant, int size = sizeof(int32_t));

    void Push(uint8_t reg);
    void Pop(uint8_t reg);

    // Makes `count` labels in a row and returns the first. Each must be bound if it is used.
    x86Label_t NewLabel(size_t count = 1);
    void Bind(x86Label_t label);
    void Jump(x86Condition_t condition, x86Label_t label);
    void Call(x86Label_t label);

    // Gives each jump that can have it the short form, and returns the size of the code with its constants behind it.
    // Nothing may be added then.
    size_t Finish();

    // Once finished, and if the code is smaller than 2 GiB.
    size_t OffsetOf(x86Label_t label) const;
    void CopyTo(std::span<uint8_t> code) const;

private:
    // Jumps are kept apart from the other bytes until their sizes are known.
    struct place_t {
        size_t bytesBefore = 0;
        size_t jumpsBefore = 0;
    };
    struct poolUse_t {
        size_t displacementAt;  // among the bytes, and so also where the instruction ends, less 4
        size_t jumpsBefore;
        size_t constant;
    };
    struct jump_t {
        size_t bytesBefore;
        x86Label_t label;
        x86Condition_t condition;
        bool isCall;
        uint8_t size;
    };

    void OpWithRegister(uint8_t code, uint8_t reg);
    void Immediate(int32_t value, int size);
    void Address(uint8_t reg, const x86Operand_t& operand);
    void SumJumpSizes();
    bool ShortenJumps();
    int64_t Distance(size_t jump) const;

    std::vector<uint8_t> bytes_;
    std::vector<jump_t> jumps_;
    std::vector<place_t> labels_;
    std::vector<size_t> jumpBytes_;  // of all jumps before each, and of all
    std::vector<int32_t> pool_;
    std::vector<poolUse_t> poolUses_;
    size_t poolAt_ = 0;  // in the finished code
};
