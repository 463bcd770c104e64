// Random programs must do the same under the plain evaluator, the interpreter and the compiler.
#include <gmock/gmock.h>

#include "bytecode/assembler.h"
#include "common/cvar.h"
#include "vm/fixtures/evaluator.h"
#include "vm/fixtures/random_program.h"
#include "vm/fixtures/test_vm.h"
#include "vm/program.h"

namespace {

constexpr uint32_t PROGRAMS = 400;

// The evaluator gets the code as it was written, without rewrites.
evaluation_t Evaluate(const vm_t& vm, const moduleImage_t& image, int32_t argument) {
    std::vector<instruction_t> code(image.instructionCount);
    EXPECT_EQ(VM_LoadInstructions(image.code, code), "");
    EXPECT_EQ(VM_CheckInstructions(code, vm.jumpTargets, vm.exactDataLength), "");
    return Test_Evaluate(vm, code, 1, argument);
}

void ExpectTheSame(vm_t& vm, int32_t argument, const evaluation_t& expected) {
    const GuardedRegion guarded{vm};
    const programStack_t stack = vm.stack;
    EXPECT_EQ(static_cast<uint32_t>(VM_Call(&vm, 1, argument)), expected.result);
    EXPECT_TRUE(std::equal(vm.data, vm.data + stack.bottom, expected.memory.begin()));
    EXPECT_EQ(vm.breakCount, expected.breakCount);
    EXPECT_EQ(vm.stack.top, stack.top);
}

void CompareRandomPrograms(randomFrames_t frames) {
    TestVm core;
    uint32_t compared = 0;
    for (uint32_t seed = 0; seed < PROGRAMS && !testing::Test::HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        const moduleImage_t image = Asm_Assemble(Test_RandomProgram(seed, 4, frames));
        const auto file = Image_Write(image, seed % 4 == 0 ? IMAGE_VERSION_1 : IMAGE_VERSION_2);
        const auto argument = static_cast<int32_t>(seed * 0x9e3779b9);

        vm_t* vm = core.Load(file, VMI_BYTECODE);
        ASSERT_TRUE(vm) << Test_TakeOutput();
        const evaluation_t expected = Evaluate(*vm, image, argument);
        if (expected.outcome != evaluation_t::RETURNED) continue;
        ++compared;

        ExpectTheSame(*vm, argument, expected);
        Cvar_Set("vm_rtChecks", seed % 3 == 0 ? "0" : "15");
        ExpectTheSame(*core.Load(file, VMI_COMPILED), argument, expected);
        Test_TakeOutput();
    }
    EXPECT_GT(compared, PROGRAMS * 3 / 4);
}

// Deliberate, see docs/choices.md: compiled code does what the interpreter does, block copies and NaN included.
TEST(Agreement, RandomPrograms) {
    CompareRandomPrograms(FRAMES_ANY_WAY);
}

// Deliberate, see docs/choices.md: words kept in registers; these programs read no stack word they never wrote.
TEST(Agreement, RandomProgramsThatNameTheirFramesByWords) {
    CompareRandomPrograms(FRAMES_BY_WORDS);
}

// Deliberate, see docs/choices.md: words kept in registers across calls of procedures that cannot see them.
TEST(Agreement, RandomProgramsWhoseCalleesSeeOnlyTheirOwnFrames) {
    CompareRandomPrograms(FRAMES_CONFINED);
}

}  // namespace
