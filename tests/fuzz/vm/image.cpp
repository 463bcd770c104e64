// Any bytes as a module's image: through the loader and the verifier, and into both engines between guard pages.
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

// A module may loop for ever, and the engines let it.
bool Ends(vm_t& vm, std::span<const uint8_t> input, const vmHeader_t& header) {
    std::vector<instruction_t> code;
    VM_BuildProgram(vm, input.subspan(header.codeOffset, header.codeLength), code);
    return Test_Evaluate(vm, code, 1, 2).outcome != evaluation_t::OUT_OF_STEPS;
}

void Run(vm_t& vm) {
    const GuardedRegion guarded{vm};
    const auto error = Test_Catch([&vm] { VM_Call(&vm, 1, 2); });
    if (error && (error->code != ERROR_DROP || error->message.find("corrupted") != std::string::npos)) std::abort();
}

}  // namespace

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    const moduleImage_t recursion = Asm_Assemble(R"(
        proc main 16; const table; load4; jump; on: const deep; bcom; bcom; call; return; endproc
        proc deep 0; const 1; const deep; call; add; return; endproc
        data table; word on; target on)");
    std::vector seeds = {Image_Write(recursion, IMAGE_VERSION_1), Image_Write(recursion, IMAGE_VERSION_2)};
    for (uint32_t seed = 0; seed < 8; ++seed) seeds.push_back(Image_Write(Asm_Assemble(Test_RandomProgram(seed, 2))));
    for (std::vector<uint8_t>& failure : Fuzz_VmFailures()) seeds.push_back(std::move(failure));
    return seeds;
}

void Fuzz_Run(std::span<const uint8_t> input) {
    static TestVm core;
    const auto header = ByteReader{input}.Read<vmHeader_t>();
    if (header.bssLength > MAX_BSS) return;

    vm_t* vm = core.Load(input, VMI_BYTECODE, KnownSystemCalls);
    if (!vm) return;
    const bool ends = Ends(*vm, input, header);
    if (ends) Run(*vm);

    // With bad addresses trapped, and masked.
    for (const char* checks : {"15", "0"}) {
        Cvar_Set("vm_rtChecks", checks);
        vm = core.Load(input, VMI_COMPILED, KnownSystemCalls);
        if (ends) Run(*vm);
    }
}
