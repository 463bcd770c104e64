// Any bytes as a module's image: through the loader and the verifier, and into both engines between guard pages. A
// module that ends must end alike in both: the same result and data, or a drop error in each; compiled code may trap
// only the access that the interpreter masked.
#include "base/byte_reader.h"
#include "bytecode/assembler.h"
#include "common/cvar.h"
#include "fuzz/fuzzer.h"
#include "fuzz/vm/failures.h"
#include "vm/fixtures/evaluator.h"
#include "vm/fixtures/random_program.h"
#include "vm/fixtures/test_vm.h"
#include "vm/program.h"
#include "vm/syscall_args.h"

namespace {

// Larger regions only take longer to clear.
constexpr int32_t MAX_BSS = 1 << 20;

intptr_t KnownSystemCalls(const SyscallArgs& args) {
    if (!Test_EvaluatorKnows(args.Number())) Com_Error(ERROR_DROP, "unknown system call");
    return Test_SystemCalls(args);
}

// A module may loop for ever, and the engines let it. Compiled code may also loop where the interpreter ends, when
// bytes of the stack that the module never wrote choose its path.
evaluation_t Evaluate(vm_t& vm, std::span<const uint8_t> input, const vmHeader_t& header) {
    std::vector<instruction_t> code;
    VM_BuildProgram(vm, input.subspan(header.codeOffset, header.codeLength), code);
    return Test_Evaluate(vm, code, 1, 2);
}

struct outcome_t {
    bool failed = false;
    std::string message;
    uint32_t result = 0;
    uint32_t breakCount = 0;
    std::vector<uint8_t> data;  // below the program stack
};

outcome_t Run(vm_t& vm) {
    const GuardedRegion guarded{vm};
    outcome_t outcome;
    const auto error = Test_Catch([&] { outcome.result = static_cast<uint32_t>(VM_Call(&vm, 1, 2)); });
    if (error && (error->code != ERROR_DROP || error->message.find("corrupted") != std::string::npos)) std::abort();
    outcome.failed = error.has_value();
    if (error) outcome.message = error->message;
    outcome.breakCount = vm.breakCount;
    outcome.data.assign(vm.data, vm.data + vm.stack.bottom);
    return outcome;
}

bool IsDataTrap(const outcome_t& outcome) {
    return outcome.message.find("out of data segment") != std::string::npos;
}

// Where the module read stack that it never wrote, compiled code may keep other values there, and only the path is
// compared: the ending with a drop error or not, and the breaks on the way. The data check may stop compiled code
// where the interpreter masked.
void Compare(const outcome_t& interpreted, const outcome_t& compiled, const evaluation_t& evaluation, bool traps) {
    if (traps && evaluation.stray != evaluation_t::NO_STRAY && IsDataTrap(compiled)) return;
    if (interpreted.failed != compiled.failed) std::abort();
    if (interpreted.failed) return;
    if (evaluation.readsUndefined) {
        if (interpreted.breakCount != compiled.breakCount) std::abort();
        return;
    }
    if (interpreted.result != compiled.result || interpreted.breakCount != compiled.breakCount ||
        interpreted.data != compiled.data)
        std::abort();
}

}  // namespace

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    const moduleImage_t recursion = Asm_Assemble(R"(
        proc main 16; const table; load4; jump; on: const deep; bcom; bcom; call; return; endproc
        proc deep 0; const 1; const deep; call; add; return; endproc
        data table; word on; target on)");
    std::vector seeds = {Image_Write(recursion, IMAGE_VERSION_1), Image_Write(recursion, IMAGE_VERSION_2)};
    TestVm core;
    const int32_t stackTop = core.Assemble("proc main 8; endproc", VMI_BYTECODE)->stack.top;
    // Programs of every kind, so that the fuzzer starts from frames kept in registers too.
    for (const randomFrames_t frames : {FRAMES_ANY_WAY, FRAMES_BY_WORDS, FRAMES_CONFINED, FRAMES_SHARED}) {
        for (uint32_t seed = 0; seed < 4; ++seed)
            seeds.push_back(Image_Write(Asm_Assemble(Test_RandomProgram(seed, 2, frames, stackTop))));
    }
    for (uint32_t seed = 4; seed < 8; ++seed) seeds.push_back(Image_Write(Asm_Assemble(Test_RandomProgram(seed, 2))));
    for (std::vector<uint8_t>& failure : Fuzz_VmFailures()) seeds.push_back(std::move(failure));
    return seeds;
}

void Fuzz_Run(std::span<const uint8_t> input) {
    static TestVm core;
    const auto header = ByteReader{input}.Read<vmHeader_t>();
    if (header.bssLength > MAX_BSS) return;

    vm_t* vm = core.Load(input, VMI_BYTECODE, KnownSystemCalls);
    if (!vm) return;
    const evaluation_t evaluation = Evaluate(*vm, input, header);
    const bool ends = evaluation.outcome != evaluation_t::OUT_OF_STEPS;
    outcome_t interpreted;
    if (ends) interpreted = Run(*vm);

    // With bad addresses trapped, and every address that the machine forms confirmed; then masked, as it runs.
    const bool endsCompiled = ends && !evaluation.steeredByUndefined;
    for (const char* checks : {"15", "0"}) {
        Cvar_Set("vm_rtChecks", checks);
        VM_ConfirmAccesses(checks[0] == '1');
        vm = core.Load(input, VMI_COMPILED, KnownSystemCalls);
        VM_ConfirmAccesses(false);
        if (endsCompiled) Compare(interpreted, Run(*vm), evaluation, checks[0] == '1');
    }
}
