// One C++ source, run in all three ways. What the system's own compiler made of it is the reference.
#include "bytecode/translator.h"

#include <gmock/gmock.h>

#include <random>

#include "common/cvar.h"
#include "modules/language.h"
#include "vm/fixtures/test_vm.h"

namespace {

using testing::HasSubstr;

// Runs each function over the same arguments and keeps the results by call number, so that two
// runs can be compared element by element. A function gets the 8 by 8 pairs of edge values first
// and then 200 random pairs, 264 results in all.
std::vector<std::vector<intptr_t>> RunFunctions(vm_t* vm) {
    constexpr int32_t EDGES[] = {0, 1, -1, INT32_MIN, INT32_MAX, 0x7fc00000, 0x7f800000, 0x80};
    std::vector<std::vector<intptr_t>> results(LANGUAGE_FUNCTION_COUNT);
    // Default-constructed, the generator starts from a fixed seed, so every run draws the same
    // pairs. The sequence goes on from one function to the next, so the order of the calls matters
    // too.
    std::mt19937 random;
    for (int call = 0; call < LANGUAGE_FUNCTION_COUNT; ++call) {
        for (const int32_t a : EDGES) {
            for (const int32_t b : EDGES) results[call].push_back(VM_Call(vm, call, a, b));
        }
        for (int i = 0; i < 200; ++i) {
            // Drawn in a statement of its own, since the order of two draws within one argument
            // list is not specified.
            const auto a = static_cast<int32_t>(random());
            results[call].push_back(VM_Call(vm, call, a, static_cast<int32_t>(random())));
        }
    }
    return results;
}

TEST(Translator, BytecodeComputesWhatTheLibraryDoes) {
    TestVm core;
    const auto expected = RunFunctions(core.LoadFolder(LANGUAGE_MODULE, VMI_NATIVE));
    for (const char* folder : {LANGUAGE_MODULE, LANGUAGE_MODULE_VERSION_1}) {
        for (const vmInterpret_t mode : {VMI_BYTECODE, VMI_COMPILED}) {
            const auto results = RunFunctions(core.LoadFolder(folder, mode));
            for (int call = 0; call < LANGUAGE_FUNCTION_COUNT; ++call)
                EXPECT_EQ(results[call], expected[call]) << "call " << call << ", mode " << mode << ", " << folder;
        }
    }
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("external jump table targets"));
}

TEST(Translator, EveryModePassesTextsSurvivesErrorsAndRestarts) {
    TestVm core;
    for (const vmInterpret_t mode : {VMI_NATIVE, VMI_BYTECODE, VMI_COMPILED}) {
        SCOPED_TRACE(mode);
        vm_t* vm = core.LoadFolder(LANGUAGE_MODULE, mode);
        // Drops what loading printed, so that the exact comparison below sees only the output of
        // the next call.
        Test_TakeOutput();
        EXPECT_STREQ(VM_ArgToText(*vm, VM_Call(vm, LANGUAGE_GREET, -7)), "farewell");
        EXPECT_EQ(Test_TakeOutput(), "lap -007");

        // The count shows what happens to the module's data: 101 on the first call after loading,
        // 102 after the error, which therefore left the data in place, and 101 again after the
        // restart, which therefore brought back the initial data.
        EXPECT_EQ(VM_Call(vm, LANGUAGE_COUNT_CALLS), 101);
        EXPECT_EQ(Test_ErrorOf([vm] { VM_Call(vm, LANGUAGE_FAIL); }), "as asked");
        EXPECT_EQ(VM_Call(vm, LANGUAGE_COUNT_CALLS), 102);
        EXPECT_EQ(VM_Call(VM_Restart(vm), LANGUAGE_COUNT_CALLS), 101);
    }
}

TEST(Translator, SymbolsNameTheFunctions) {
    TestVm core;
    Cvar_Set("developer", "1");
    const vm_t* vm = core.LoadFolder(LANGUAGE_MODULE, VMI_BYTECODE);
    EXPECT_STREQ(VM_ValueToSymbol(*vm, 0), "vmMain");
    // Two past the start of the function is still inside it, so the answer is its name and the
    // distance.
    EXPECT_STREQ(VM_ValueToSymbol(*vm, VM_SymbolToValue(*vm, "Reflect") + 2), "Reflect+2");
}

TEST(Translator, NamesTheFunctionThatItRefuses) {
    // clang-format off
    const std::vector<uint8_t> file = {
        0, 'a', 's', 'm', 1, 0, 0, 0,
        1, 4, 1, 0x60, 0, 0,                                // one signature
        3, 2, 1, 0,                                         // one function
        7, 10, 1, 6, 'v', 'm', 'M', 'a', 'i', 'n', 0, 0,    // which is exported
        10, 10, 1, 8, 0, 0x42, 1, 0x42, 2, 0x7e, 0x1a, 0xb, // and multiplies 64-bit integers
    };
    // clang-format on
    EXPECT_THAT(Test_ErrorOf([&file] { Wasm_Translate(file); }),
                HasSubstr("in function0: bytecode has nothing for WebAssembly instruction 0x7e"));
}

}  // namespace
