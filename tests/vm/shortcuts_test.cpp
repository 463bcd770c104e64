// Where compiled code takes a shorter way than the instructions spell out, it gives what the interpreter gives.
#include <gmock/gmock.h>

#include <bit>

#include "abi/game_calls.h"
#include "bytecode/assembler.h"
#include "vm/fixtures/test_vm.h"
#include "vm/vm.h"

namespace {

// A word that a loop keeps in a register of one bank, and that is stored from the other, is read again after another
// store has replaced it.
TEST(Shortcuts, WordsStoredFromTheOtherBank) {
    const std::string loop = "local 20; local 20; load4; const 1; add; store4; local 20; load4; const 3; lti top;";
    const std::string integerUses = "local 28; local 16; load4; const 2; add; store4; local 28; local 16; load4; "
                                    "local 28; load4; bxor; store4;";
    const std::string floatUses = "local 28; local 16; load4; const 2.0f; mulf; store4; local 28; local 16; load4; "
                                  "local 28; load4; addf; store4;";
    const std::string cases[] = {
        "local 16; const 1.5f; const 2.0f; mulf; store4; local 16; const 0x3f800000; store4;"
        "local 24; local 16; load4; const 1.0f; addf; store4;" +
            integerUses,
        "local 16; local 20; load4; const 5; add; store4; local 16; const 2.5f; const 2.0f; mulf; store4;"
        "local 24; local 16; load4; const 1; add; store4;" +
            floatUses + floatUses,
    };
    TestVm core;
    for (const std::string& body : cases) {
        const std::string source =
            "proc main 32; top: " + body + loop + "local 24; load4; local 28; load4; bxor;" + "return; endproc";
        const intptr_t expected = VM_Call(core.Assemble(source, VMI_BYTECODE), 0);
        EXPECT_EQ(VM_Call(core.Assemble(source, VMI_COMPILED), 0), expected) << body;
    }
}

// A float operation reads the word behind a pointer itself. Here the pointer leads to a word of the frame that a
// register keeps, and that the operation's result replaces: the frame must have that word as it was.
TEST(Shortcuts, FloatOperationsOnAWordOfTheFrame) {
    const std::string source =
        "data pointer; word 0;"
        "proc main 32; local 20; const 1.5f; store4; const lend; call; pop; local 24; const 0; store4;"
        "top: local 20; const 2.0f; const pointer; load4; load4; addf; store4;"
        "local 24; local 24; load4; const 1; add; store4; local 24; load4; const 2; lti top;"
        "local 20; load4; return; endproc;"
        "proc lend 16; const pointer; local 36; store4; const 0; return; endproc";
    TestVm core;
    for (const vmInterpret_t mode : {VMI_BYTECODE, VMI_COMPILED})
        EXPECT_EQ(VM_Call(core.Assemble(source, mode), 0), std::bit_cast<int32_t>(5.5f)) << mode;
}

// Divisions by powers of two become shifts; a signed quotient still rounds toward zero, and a remainder takes the
// dividend's sign.
TEST(Shortcuts, DivisionsByPowersOfTwo) {
    TestVm core;
    constexpr int32_t DIVIDENDS[] = {INT32_MIN, INT32_MIN + 1, -9, -8, -1, 0, 1, 7, 9, INT32_MAX};
    const std::pair<std::string, int32_t (*)(int32_t, int32_t)> operations[] = {
        {"divi", [](int32_t a, int32_t b) { return a / b; }},
        {"modi", [](int32_t a, int32_t b) { return a % b; }},
        {"divu", [](int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) / b); }},
        {"modu", [](int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) % b); }},
    };
    for (const auto& [name, expected] : operations) {
        for (const int32_t divisor : {1, 2, 8, 1 << 30}) {
            const std::string source =
                "proc main 16; local 28; load4; const " + std::to_string(divisor) + "; " + name + "; return; endproc";
            for (const vmInterpret_t mode : {VMI_BYTECODE, VMI_COMPILED}) {
                vm_t* vm = core.Assemble(source, mode);
                for (const int32_t dividend : DIVIDENDS) {
                    EXPECT_EQ(static_cast<int32_t>(VM_Call(vm, 0, dividend)), expected(dividend, divisor))
                        << dividend << " " << name << " " << divisor << " in mode " << mode;
                }
            }
        }
    }
}

// Deliberate, see docs/choices.md: rounding or taking the root of a NaN gives it back quiet, with its sign and payload,
// whether the processor's instruction or the host's library computes it.
TEST(Shortcuts, NaNsComeBackQuiet) {
    constexpr uint32_t QUIET_BIT = 0x400000;
    constexpr uint32_t NANS[] = {0x7f800001, 0xff812345, 0x7fc00007, 0xffffffff};
    constexpr int CALLS[] = {SYSCALL_SQRT, static_cast<int>(gameSyscall_t::trap_Floor),
                             static_cast<int>(gameSyscall_t::trap_Ceil)};
    TestVm core;
    for (const int call : CALLS) {
        const std::string source =
            "proc main 16; local 28; load4; arg 8; syscall " + std::to_string(call) + "; return; endproc";
        for (const vmInterpret_t mode : {VMI_BYTECODE, VMI_COMPILED}) {
            vm_t* vm = core.Assemble(source, mode);
            for (const uint32_t nan : NANS) {
                EXPECT_EQ(static_cast<uint32_t>(VM_Call(vm, 0, static_cast<int32_t>(nan))), nan | QUIET_BIT)
                    << std::hex << nan << " through system call " << std::dec << call << " in mode " << mode;
            }
        }
    }
}

}  // namespace
