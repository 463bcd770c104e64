// Random programs must do the same under the plain evaluator, the interpreter and the compiler.
#include <gmock/gmock.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "bytecode/assembler.h"
#include "common/cvar.h"
#include "vm/fixtures/evaluator.h"
#include "vm/fixtures/random_program.h"
#include "vm/fixtures/test_vm.h"
#include "vm/program.h"

namespace {

using testing::HasSubstr;
using testing::Optional;

constexpr uint32_t PROGRAMS = 400;
constexpr int FAULT_EXIT_BASE = 128;  // as a shell reports a process that a signal ended

// The evaluator gets the code as it was written, without rewrites.
evaluation_t Evaluate(const vm_t& vm, const moduleImage_t& image, int32_t argument) {
    std::vector<instruction_t> code(image.instructionCount);
    EXPECT_EQ(VM_LoadInstructions(image.code, code), "");
    EXPECT_EQ(VM_CheckInstructions(code, vm.jumpTargets, vm.exactDataLength), "");
    return Test_Evaluate(vm, code, 1, argument);
}

// A program that takes an engine outside its region may end the process before an expectation can say which it was.
class LastWords {
public:
    explicit LastWords(std::string words) : text_{std::move(words)} {
        words_ = text_.c_str();
        std::signal(SIGSEGV, Say);
        std::signal(SIGILL, Say);
    }
    ~LastWords() {
        std::signal(SIGSEGV, SIG_DFL);
        std::signal(SIGILL, SIG_DFL);
        words_ = nullptr;
    }
    LastWords(const LastWords&) = delete;
    LastWords& operator=(const LastWords&) = delete;

private:
    // Ends the process at once: a debugger that the host starts for a fault would wait for ever.
    static void Say(int signal) {
        if (words_) std::fputs(words_, stderr);
        std::_Exit(FAULT_EXIT_BASE + signal);
    }
    static inline const char* words_ = nullptr;
    std::string text_;
};

enum strays_t { STRAYS_MASKED, STRAYS_TRAPPED };

// Compiled with the data check, and without.
constexpr std::pair<const char*, strays_t> SETTINGS[] = {{"15", STRAYS_TRAPPED}, {"0", STRAYS_MASKED}};

// A module that the interpreter keeps inside its region by the mask gives the interpreter's results, or with the data
// check traps at that very access; one that the evaluator stops is stopped by every engine.
void ExpectTheSame(vm_t& vm, int32_t argument, const evaluation_t& expected, strays_t strays) {
    const GuardedRegion guarded{vm};
    const programStack_t stack = vm.stack;
    uint32_t result = 0;
    const auto error = Test_Catch([&] { result = static_cast<uint32_t>(VM_Call(&vm, 1, argument)); });
    EXPECT_EQ(vm.stack.top, stack.top);
    ASSERT_TRUE(!error || error->code == ERROR_DROP) << error->message;

    const std::optional<std::string> message = error ? std::optional{error->message} : std::nullopt;
    if (expected.outcome == evaluation_t::STOPPED) {
        EXPECT_TRUE(message) << "ran to its end, where the evaluator stopped";
    } else if (strays == STRAYS_TRAPPED && expected.stray != evaluation_t::NO_STRAY) {
        const bool reads = expected.stray == evaluation_t::STRAY_READ;
        EXPECT_THAT(message, Optional(HasSubstr(reads ? "read out of data segment" : "write out of data segment")));
    } else {
        EXPECT_EQ(message, std::nullopt);
        EXPECT_EQ(result, expected.result);
        EXPECT_TRUE(std::equal(vm.data, vm.data + stack.bottom, expected.memory.begin()));
        EXPECT_EQ(vm.breakCount, expected.breakCount);
    }
}

void CompareRandomPrograms(randomFrames_t frames) {
    TestVm core;
    // Where the engine calls every module of the programs' region.
    const int32_t stackTop = core.Assemble("proc main 8; endproc", VMI_BYTECODE)->stack.top;
    uint32_t compared = 0;
    for (uint32_t seed = 0; seed < PROGRAMS && !testing::Test::HasFailure(); ++seed) {
        const std::string source = Test_RandomProgram(seed, 4, frames, stackTop);
        const LastWords lastWords{"Seed " + std::to_string(seed) + " of kind " + std::to_string(frames) +
                                  " ended the process. The program:\n" + source};
        SCOPED_TRACE(seed);
        const moduleImage_t image = Asm_Assemble(source);
        const auto file = Image_Write(image, seed % 4 == 0 ? IMAGE_VERSION_1 : IMAGE_VERSION_2);
        const auto argument = static_cast<int32_t>(seed * 0x9e3779b9);

        vm_t* vm = core.Load(file, VMI_BYTECODE);
        ASSERT_TRUE(vm) << Test_TakeOutput();
        ASSERT_EQ(VM_DataSize(*vm), RANDOM_PROGRAM_REGION);
        ASSERT_EQ(vm->stack.top, stackTop);
        const evaluation_t expected = Evaluate(*vm, image, argument);
        ASSERT_FALSE(expected.readsUndefined) << "the program reads stack that it never wrote:\n" << source;
        if (expected.outcome == evaluation_t::OUT_OF_STEPS) continue;
        compared += expected.outcome == evaluation_t::RETURNED;

        ExpectTheSame(*vm, argument, expected, STRAYS_MASKED);
        // One of the two compilations also confirms each address that the machine forms, and runs first, so that
        // an address wrongly left without the mask is named before the other uses it.
        const size_t confirmed = seed % 2;
        for (const size_t setting : {confirmed, 1 - confirmed}) {
            const auto& [checks, strays] = SETTINGS[setting];
            Cvar_Set("vm_rtChecks", checks);
            VM_ConfirmAccesses(setting == confirmed);
            ExpectTheSame(*core.Load(file, VMI_COMPILED), argument, expected, strays);
            VM_ConfirmAccesses(false);
        }
        Test_TakeOutput();
        if (testing::Test::HasFailure()) ADD_FAILURE() << "seed " << seed << " of kind " << frames << ":\n" << source;
    }
    EXPECT_GT(compared, PROGRAMS * 2 / 3);
}

// Deliberate, see docs/choices.md: a word of the stack that a program never wrote may hold another value compiled.
// Where it only goes into values, both engines take the same path; where it chooses the path, compiled code may loop
// where the interpreter ends, and the fuzz target must not run it.
TEST(Agreement, TheEvaluatorTellsWhereUnwrittenStackChoosesThePath) {
    struct case_t {
        const char* body;
        bool readsUndefined;
        bool steers;
    };
    constexpr case_t CASES[] = {
        {"local 8; const 3; store4; local 8; load4; const 0; eq zero", false, false},
        {"const 4; local 8; load2; const 1; add; store4", true, false},
        {"local 8; load4; cvif; arg 8; syscall 106; pop", true, false},
        {"local 8; load2; const 0; eq zero", true, true},
        {"local 8; load1; const 4; gtu zero", true, true},
        {"local 8; load4; load4; pop", true, true},
        {"local 8; load4; const 0; store4", true, true},
        {"const 4; local 8; load4; block_copy 4", true, true},
        {"const 10; local 8; load4; modu; pop", true, true},
        {"local 8; load4; call; pop", true, true},
        {"local 12; local 8; load4; const 1; bor; store4; local 12; load4; const 0; eq zero", true, true},
        {"local 12; local 8; block_copy 4; local 12; load4; const 0; eq zero", true, true},
    };
    TestVm core;
    for (const case_t& c : CASES) {
        SCOPED_TRACE(c.body);
        const std::string source = std::string{"word 0; word 0; proc main 16; "} + c.body +
                                   "; const 1; return; zero: const 2; return; endproc";
        const vm_t* vm = core.Assemble(source, VMI_BYTECODE);
        ASSERT_TRUE(vm) << Test_TakeOutput();
        const evaluation_t evaluation = Evaluate(*vm, Asm_Assemble(source), 0);
        EXPECT_EQ(evaluation.readsUndefined, c.readsUndefined);
        EXPECT_EQ(evaluation.steeredByUndefined, c.steers);
    }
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

// Words kept in registers while the procedures below them, and helpers of any frame, write them from outside.
TEST(Agreement, RandomProgramsThatReachEachOthersFrames) {
    CompareRandomPrograms(FRAMES_SHARED);
}

}  // namespace
