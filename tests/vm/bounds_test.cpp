// The ranges that compiled code trusts an address to lie in: each holds whatever the interpreter computes.
#include "vm/compiler/bounds.h"

#include <gmock/gmock.h>

#include <cctype>
#include <random>

#include "base/text.h"
#include "bytecode/assembler.h"
#include "vm/fixtures/test_vm.h"
#include "vm/program.h"
#include "vm/vm.h"

namespace {

// One value, a few, and all: at zero, at the sign bits of a byte, a half-word and the word, at the counts of a shift,
// and at the constants that turn small values into large ones.
constexpr bound_t RANGES[] = {
    {0, 0},
    {1, 1},
    {0, 1},
    {3, 3},
    {31, 31},
    {32, 32},
    {0, 31},
    {0, 0x7f},
    {0x7f, 0x80},
    {0, 0xff},
    {0x80, 0xff},
    {0, 0x7fff},
    {0x8000, 0xffff},
    {0x1000, 0x1fff},
    {0, 0x7fffffff},
    {0x7fffffff, 0x80000000},
    {0x40000000, 0x40000000},
    {0xc0000000, 0xc0000000},
    {0xffffff00, UINT32_MAX},
    BOUND_ANY,
};

constexpr opcode_t UNARY[] = {OP_LOAD1, OP_LOAD2, OP_LOAD4, OP_SEX8, OP_SEX16, OP_NEGI, OP_BCOM, OP_CVIF};
constexpr opcode_t BINARY[] = {OP_ADD,  OP_SUB,  OP_DIVI, OP_DIVU, OP_MODI, OP_MODU, OP_MULI,
                               OP_MULU, OP_BAND, OP_BOR,  OP_BXOR, OP_LSH,  OP_RSHI, OP_RSHU};

std::string LowerName(opcode_t op) {
    std::string name = OPCODES[op].name + 3;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The ends of the range, the values beside them, and a few between, drawn the same in every run.
std::vector<uint32_t> Samples(bound_t range, std::mt19937& random) {
    std::vector<uint32_t> samples = {range.low, range.high};
    if (range.low < range.high) samples.insert(samples.end(), {range.low + 1, range.high - 1});
    std::uniform_int_distribution<uint32_t> between{range.low, range.high};
    for (int i = 0; i < 3; ++i) samples.push_back(between(random));
    return samples;
}

bool Contains(bound_t range, uint32_t value) {
    return range.low <= value && value <= range.high;
}

bool StopsTheModule(opcode_t op, uint32_t left, uint32_t right) {
    const bool divides = op == OP_DIVI || op == OP_DIVU || op == OP_MODI || op == OP_MODU;
    const bool isSigned = op == OP_DIVI || op == OP_MODI;
    return divides && (right == 0 || (isSigned && left == 0x80000000 && right == UINT32_MAX));
}

// The interpreter computes each operation on the words that the engine hands it; a load reads the first of them.
class BoundRules : public testing::Test {
protected:
    uint32_t Compute(const std::string& operation, uint32_t left, uint32_t right) {
        // Loading a module frees the one before.
        if (operation != operation_) {
            vm_ = core_.Assemble("proc main 16; " + operation + "; return; endproc", VMI_BYTECODE);
            operation_ = operation;
        }
        return static_cast<uint32_t>(VM_Call(vm_, 0, static_cast<int32_t>(left), static_cast<int32_t>(right)));
    }

    TestVm core_;
    std::string operation_;
    vm_t* vm_ = nullptr;
};

TEST_F(BoundRules, EveryResultLiesInItsBound) {
    std::mt19937 random{28};
    for (const opcode_t op : UNARY) {
        const std::string operation = "local 28; " + std::string{Op_IsLoad(op) ? "" : "load4; "} + LowerName(op);
        for (const bound_t range : RANGES) {
            const bound_t bound = Bound_Of(op, range);
            for (const uint32_t value : Samples(range, random)) {
                const uint32_t result = Compute(operation, value, 0);
                EXPECT_TRUE(Contains(bound, result))
                    << Str_Format("%s of %#x in [%#x, %#x] gave %#x, not in [%#x, %#x]", OPCODES[op].name, value,
                                  range.low, range.high, result, bound.low, bound.high);
            }
        }
    }
    for (const opcode_t op : BINARY) {
        const std::string operation = "local 28; load4; local 32; load4; " + LowerName(op);
        for (const bound_t leftRange : RANGES) {
            for (const bound_t rightRange : RANGES) {
                const bound_t bound = Bound_Of(op, leftRange, rightRange);
                if (bound == BOUND_ANY) continue;
                for (const uint32_t left : Samples(leftRange, random)) {
                    for (const uint32_t right : Samples(rightRange, random)) {
                        if (StopsTheModule(op, left, right)) continue;
                        const uint32_t result = Compute(operation, left, right);
                        EXPECT_TRUE(Contains(bound, result))
                            << Str_Format("%s of %#x and %#x gave %#x, not in [%#x, %#x]", OPCODES[op].name, left,
                                          right, result, bound.low, bound.high);
                    }
                }
            }
        }
    }
}

// The rules that make a large value from a small one keep no bound of it; those that keep a small one small do.
TEST(BoundRulesOfSmallValues, AreAsTightAsTheyCanSafelyBe) {
    constexpr bound_t BYTE = {0, 0xff};
    constexpr bound_t NEGATIVE_CONSTANT = {0xc0000000, 0xc0000000};
    EXPECT_EQ(Bound_Of(OP_NEGI, BYTE), BOUND_ANY);
    EXPECT_EQ(Bound_Of(OP_BCOM, BYTE), BOUND_ANY);
    EXPECT_EQ(Bound_Of(OP_SEX8, BYTE), BOUND_ANY);
    EXPECT_EQ(Bound_Of(OP_SEX16, bound_t{0, 0xffff}), BOUND_ANY);
    EXPECT_FALSE(Bound_NeedsNoMask(Bound_Of(OP_ADD, BYTE, NEGATIVE_CONSTANT), 1, VM_PROGRAM_STACK));
    EXPECT_EQ(Bound_Of(OP_SUB, BYTE, bound_t{0x40, 0x40}), BOUND_ANY);

    EXPECT_EQ(Bound_Of(OP_SEX8, bound_t{0, 0x7f}), (bound_t{0, 0x7f}));
    EXPECT_EQ(Bound_Of(OP_ADD, Bound_Of(OP_LSH, BYTE, bound_t{2, 2}), bound_t{8, 8}), (bound_t{8, 0x404}));
    EXPECT_EQ(Bound_Of(OP_BAND, BOUND_ANY, BYTE), BYTE);
}

// Where the bytecode leaves an address: values are followed along the code, and forgotten where a jump may land.
TEST(BoundAddresses, FollowTheCodeAndForgetAtTargets) {
    const std::pair<std::string, bound_t> cases[] = {
        {"const 8; load4; const 255; band; load1", {0, 0xff}},
        {"const 8; load4; const 255; band; const 2; lsh; const 8; add; load4", {8, 0x404}},
        {"const 8; load1; const 2; rshu; const 300; add; load2", {300, 363}},
        {"const 8; load4; const 255; band; negi; load1", BOUND_ANY},
        {"const 8; load4; const 255; band; const -1073741824; add; load1", {0xc0000000, 0xc00000ff}},
        {"const 8; load4; const 255; band; const 8; sub; load1", BOUND_ANY},
        {"const 8; load4; const 255; band; goto on; on: load1", BOUND_ANY},
        {"const 8; load1; const 1; arg 8; syscall 1000; pop; load1", {0, 0xff}},
        {"const 8; load1; const 7; store1; const 0; load1", {0, 0}},
    };
    TestVm core;
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        const moduleImage_t image =
            Asm_Assemble("word 0x11223344; word 0x55667788; proc main 16; " + body + "; return; endproc");
        vm_t vm;
        vm.exactDataLength = 16;
        vm.instructionCount = image.instructionCount;
        vm.jumpTargets = image.jumpTargets;
        std::vector<instruction_t> code;
        ASSERT_EQ(VM_BuildProgram(vm, image.code, code), "");
        const std::vector<bound_t> addresses = Bound_Addresses(code);

        const auto last = std::ranges::find_if(
            code.rbegin(), code.rend(), [](const instruction_t& instruction) { return Op_IsLoad(instruction.op); });
        ASSERT_NE(last, code.rend());
        EXPECT_EQ(addresses[code.rend() - last - 1], expected);
    }
}

}  // namespace
