// The bytecode and its image file, as the engine reads them and the tools write them.
#pragma once

#include <array>
#include <cstdint>

constexpr int32_t VM_MAGIC_VER1 = 0x12721444;
constexpr int32_t VM_MAGIC_VER2 = 0x12721445;

// Code, data, literals and jump targets follow, in this order and with nothing behind them.
struct vmHeader_t {
    int32_t vmMagic;
    int32_t instructionCount;
    int32_t codeOffset;
    int32_t codeLength;
    int32_t dataOffset;
    int32_t dataLength;
    int32_t litLength;
    int32_t bssLength;
};
static_assert(sizeof(vmHeader_t) == 32);

struct vmHeaderVersion2_t {
    vmHeader_t common;
    int32_t jtrgLength;
};
static_assert(sizeof(vmHeaderVersion2_t) == 36);

// Opens the file that holds the jump targets of an image of the first version.
struct vmJumpTargetHeader_t {
    uint32_t imageChecksum;
    int32_t length;
};
static_assert(sizeof(vmJumpTargetHeader_t) == 8);

constexpr int32_t VM_WORD = 4;
constexpr int32_t VM_FIRST_ARGUMENT = 8;        // its offset in the caller's frame
constexpr int32_t VM_ARGUMENT_AREA = 256;       // how much of its caller's frame a procedure may name
constexpr int32_t VM_FRAME_LIMIT = 0x10000;     // every frame is smaller
constexpr int32_t VM_PROGRAM_STACK = 0x18000;   // the top of the data region
constexpr int32_t VM_STACK_ALLOWANCE = 0x8000;  // what the engine adds for it; an image's bss holds the rest
constexpr int VM_MAX_OPERANDS = 29;             // the deepest op-stack of one procedure

// The system calls that have one number in all modules, and that tools or the compiler know.
constexpr int32_t SYSCALL_MEMSET = 100;
constexpr int32_t SYSCALL_MEMCPY = 101;
constexpr int32_t SYSCALL_SQRT = 106;

// clang-format off
enum opcode_t : uint8_t {
    OP_UNDEF, OP_IGNORE, OP_BREAK, OP_ENTER, OP_LEAVE, OP_CALL, OP_PUSH, OP_POP, OP_CONST, OP_LOCAL, OP_JUMP,
    OP_EQ, OP_NE, OP_LTI, OP_LEI, OP_GTI, OP_GEI, OP_LTU, OP_LEU, OP_GTU, OP_GEU,
    OP_EQF, OP_NEF, OP_LTF, OP_LEF, OP_GTF, OP_GEF,
    OP_LOAD1, OP_LOAD2, OP_LOAD4, OP_STORE1, OP_STORE2, OP_STORE4, OP_ARG, OP_BLOCK_COPY,
    OP_SEX8, OP_SEX16, OP_NEGI, OP_ADD, OP_SUB, OP_DIVI, OP_DIVU, OP_MODI, OP_MODU, OP_MULI, OP_MULU,
    OP_BAND, OP_BOR, OP_BXOR, OP_BCOM, OP_LSH, OP_RSHI, OP_RSHU,
    OP_NEGF, OP_ADDF, OP_SUBF, OP_DIVF, OP_MULF, OP_CVIF, OP_CVFI,

    // Never in an image: the interpreter puts them in place of the sequences that they are named for.
    OP_LOCAL_LOAD4, OP_LOCAL_LOAD4_CONST, OP_LOCAL_LOCAL, OP_LOCAL_LOCAL_LOAD4,
};
// clang-format on

constexpr int OPCODE_COUNT = OP_CVFI + 1;

struct opcodeInfo_t {
    const char* name;
    uint8_t operandSize;
    uint8_t takes;  // values of the op-stack
    uint8_t gives;
    bool takesFloats = false;
};

// clang-format off
constexpr std::array<opcodeInfo_t, OPCODE_COUNT> OPCODES = {{
    {"OP_UNDEF", 0, 0, 0},       {"OP_IGNORE", 0, 0, 0},      {"OP_BREAK", 0, 0, 0},
    {"OP_ENTER", 4, 0, 0},       {"OP_LEAVE", 4, 1, 0},       {"OP_CALL", 0, 1, 1},
    {"OP_PUSH", 0, 0, 1},        {"OP_POP", 0, 1, 0},
    {"OP_CONST", 4, 0, 1},       {"OP_LOCAL", 4, 0, 1},       {"OP_JUMP", 0, 1, 0},
    {"OP_EQ", 4, 2, 0},          {"OP_NE", 4, 2, 0},
    {"OP_LTI", 4, 2, 0},         {"OP_LEI", 4, 2, 0},         {"OP_GTI", 4, 2, 0},         {"OP_GEI", 4, 2, 0},
    {"OP_LTU", 4, 2, 0},         {"OP_LEU", 4, 2, 0},         {"OP_GTU", 4, 2, 0},         {"OP_GEU", 4, 2, 0},
    {"OP_EQF", 4, 2, 0, true},   {"OP_NEF", 4, 2, 0, true},
    {"OP_LTF", 4, 2, 0, true},   {"OP_LEF", 4, 2, 0, true},   {"OP_GTF", 4, 2, 0, true},   {"OP_GEF", 4, 2, 0, true},
    {"OP_LOAD1", 0, 1, 1},       {"OP_LOAD2", 0, 1, 1},       {"OP_LOAD4", 0, 1, 1},
    {"OP_STORE1", 0, 2, 0},      {"OP_STORE2", 0, 2, 0},      {"OP_STORE4", 0, 2, 0},
    {"OP_ARG", 1, 1, 0},         {"OP_BLOCK_COPY", 4, 2, 0},
    {"OP_SEX8", 0, 1, 1},        {"OP_SEX16", 0, 1, 1},       {"OP_NEGI", 0, 1, 1},
    {"OP_ADD", 0, 2, 1},         {"OP_SUB", 0, 2, 1},         {"OP_DIVI", 0, 2, 1},        {"OP_DIVU", 0, 2, 1},
    {"OP_MODI", 0, 2, 1},        {"OP_MODU", 0, 2, 1},        {"OP_MULI", 0, 2, 1},        {"OP_MULU", 0, 2, 1},
    {"OP_BAND", 0, 2, 1},        {"OP_BOR", 0, 2, 1},         {"OP_BXOR", 0, 2, 1},        {"OP_BCOM", 0, 1, 1},
    {"OP_LSH", 0, 2, 1},         {"OP_RSHI", 0, 2, 1},        {"OP_RSHU", 0, 2, 1},
    {"OP_NEGF", 0, 1, 1, true},  {"OP_ADDF", 0, 2, 1, true},  {"OP_SUBF", 0, 2, 1, true},
    {"OP_DIVF", 0, 2, 1, true},  {"OP_MULF", 0, 2, 1, true},
    {"OP_CVIF", 0, 1, 1},        {"OP_CVFI", 0, 1, 1, true},
}};
// clang-format on

constexpr bool Op_IsBranch(opcode_t op) {
    return op >= OP_EQ && op <= OP_GEF;
}
constexpr bool Op_IsIntegerBranch(opcode_t op) {
    return op >= OP_EQ && op <= OP_GEU;
}
constexpr bool Op_IsLoad(opcode_t op) {
    return op >= OP_LOAD1 && op <= OP_LOAD4;
}
constexpr bool Op_IsStore(opcode_t op) {
    return op >= OP_STORE1 && op <= OP_STORE4;
}

// The bytes that a load or a store moves.
constexpr int32_t Op_AccessSize(opcode_t op) {
    return 1 << (op - (Op_IsLoad(op) ? OP_LOAD1 : OP_STORE1));
}

// The integer branch that is taken exactly when this one is not. Floats have none, because of NaN.
constexpr opcode_t Op_Opposite(opcode_t integerBranch) {
    constexpr opcode_t OPPOSITES[] = {OP_NE, OP_EQ, OP_GEI, OP_GTI, OP_LEI, OP_LTI, OP_GEU, OP_GTU, OP_LEU, OP_LTU};
    return OPPOSITES[integerBranch - OP_EQ];
}
