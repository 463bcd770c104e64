// The engines against the system's compiler, on one source; and how loading grows with the size of a module.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

#include "bytecode/assembler.h"
#include "modules/kernels.h"
#include "platform/machine_code.h"
#include "vm/fixtures/random_program.h"
#include "vm/fixtures/test_vm.h"

namespace {

TestVm& Core() {
    static TestVm core;
    return core;
}

// Null, and the benchmark has failed, unless all kernels give what the library does.
vm_t* LoadKernels(benchmark::State& state, vmInterpret_t mode) {
    const auto results = [](vm_t* vm) {
        std::array<intptr_t, KERNEL_COUNT> checksums;
        for (int kernel = 0; kernel < KERNEL_COUNT; ++kernel) checksums[kernel] = VM_Call(vm, kernel, 1);
        return checksums;
    };
    const auto expected = results(Core().LoadFolder(KERNELS_MODULE, VMI_NATIVE));
    vm_t* vm = Core().LoadFolder(KERNELS_MODULE, mode);
    if (results(vm) == expected) return vm;
    state.SkipWithError("the results differ from the library's");
    return nullptr;
}

// Each round has a seed of its own, so that the processor cannot learn the branches by heart.
void Kernel(benchmark::State& state, kernel_t kernel, vmInterpret_t mode) {
    vm_t* vm = LoadKernels(state, mode);
    int32_t seed = 0;
    for (auto _ : state) VM_Call(vm, kernel, ++seed);
}

void GeometricMean(benchmark::State& state, vmInterpret_t mode) {
    vm_t* vm = LoadKernels(state, mode);
    int32_t seed = 0;
    for (auto _ : state) {
        double product = 1;
        for (int kernel = 0; kernel < KERNEL_COUNT; ++kernel) {
            const std::clock_t start = std::clock();
            VM_Call(vm, kernel, ++seed);
            product *= static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        }
        state.SetIterationTime(std::pow(product, 1.0 / double{KERNEL_COUNT}));
    }
}

// The compiled kernels' results for seed 1, as counters, for peers that run the same module to compare with.
void KernelResults(benchmark::State& state) {
    vm_t* vm = LoadKernels(state, VMI_COMPILED);
    for (auto _ : state) {
    }
    for (int kernel = 0; vm && kernel < KERNEL_COUNT; ++kernel)
        state.counters["kernel" + std::to_string(kernel)] = static_cast<double>(VM_Call(vm, kernel, 1));
}

// Random procedures until there are that many instructions, give or take one procedure.
void Load(benchmark::State& state, int instructionCount) {
    const moduleImage_t larger = Asm_Assemble(Test_RandomProgram(1, instructionCount / 200));
    int procedures = 1;
    while (larger.symbols.at(procedures).instruction < instructionCount) ++procedures;

    const moduleImage_t image = Asm_Assemble(Test_RandomProgram(1, procedures));
    vm_t* vm = Core().Load(Image_Write(image), VMI_COMPILED);
    for (auto _ : state) {
        Sys_FreeCode(vm->machineCode);
        VM_Compile(*vm, image.code);
    }
    state.SetItemsProcessed(state.iterations() * image.instructionCount);
}

const bool registered = [] {
    const std::string kernels[KERNEL_COUNT] = {"Crc", "Sort", "Movement", "Recursion"};
    const std::string modes[] = {"Native", "Interpreted", "Compiled"};
    for (const vmInterpret_t mode : {VMI_NATIVE, VMI_BYTECODE, VMI_COMPILED}) {
        for (const kernel_t kernel : {KERNEL_CRC, KERNEL_SORT, KERNEL_MOVEMENT, KERNEL_RECURSION})
            benchmark::RegisterBenchmark((kernels[kernel] + modes[mode]).c_str(), Kernel, kernel, mode);
        benchmark::RegisterBenchmark(("Mean" + modes[mode]).c_str(), GeometricMean, mode)->UseManualTime();
    }
    benchmark::RegisterBenchmark("KernelResults", KernelResults)->Iterations(1);
    benchmark::RegisterBenchmark("LoadSmall", Load, 25'000);
    benchmark::RegisterBenchmark("LoadLarge", Load, 250'000);
    return true;
}();

}  // namespace
