// Images, lists of jump targets, the life of a module's record, and the commands that report on it.
#include <gmock/gmock.h>

#include "base/bytes.h"
#include "bytecode/assembler.h"
#include "common/cvar.h"
#include "vm/fixtures/test_vm.h"
#include "vm/syscall_args.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// Counts its calls in its data.
constexpr const char* COUNTER = R"(
    data count; word 10
    proc main 8; const count; const step; call; store4; const count; load4; return; endproc
    proc step 8; const count; load4; const 1; add; return; endproc)";

// The semicolon ends the counter's last statement, so `more` can hold further assembler lines or
// nothing.
std::vector<uint8_t> CounterWith(const std::string& more) {
    return Image_Write(Asm_Assemble(std::string{COUNTER} + ";" + more));
}

// Deliberate, see docs/choices.md: header fields and code outside procedures are refused.
TEST(Loading, RefusesBadHeadersAndCode) {
    struct case_t {
        imageVersion_t version;
        // A pointer to member, so that each row can spoil a single field of an otherwise good
        // header.
        int32_t vmHeader_t::*field;
        int32_t value;
        const char* message;
    };
    // The last row claims one instruction more than the 18 that the counter assembles to, so
    // decoding runs past the end of the code.
    constexpr case_t CASES[] = {
        {IMAGE_VERSION_1, &vmHeader_t::vmMagic, 0x1234, "^1bad file magic 00001234"},
        {IMAGE_VERSION_1, &vmHeader_t::codeOffset, -1, "bad code segment offset -1"},
        {IMAGE_VERSION_1, &vmHeader_t::codeLength, INT32_MAX, "bad code segment length 2147483647"},
        {IMAGE_VERSION_1, &vmHeader_t::dataOffset, 32, "bad data segment offset 32"},
        {IMAGE_VERSION_1, &vmHeader_t::dataLength, -4, "bad data segment length -4"},
        {IMAGE_VERSION_1, &vmHeader_t::dataLength, 7, "bad lit segment length 0"},
        {IMAGE_VERSION_2, &vmHeader_t::litLength, INT32_MIN, "bad lit/jtrg segment length"},
        {IMAGE_VERSION_2, &vmHeader_t::bssLength, -8, "bad bss segment length -8"},
        {IMAGE_VERSION_2, &vmHeader_t::bssLength, INT32_MAX, "^1VM_LoadYVM: data segment is too large"},
        {IMAGE_VERSION_2, &vmHeader_t::instructionCount, 0, "bad instruction count 0"},
        {IMAGE_VERSION_2, &vmHeader_t::instructionCount, INT32_MAX, "bad instruction count 2147483647"},
        {IMAGE_VERSION_2, &vmHeader_t::instructionCount, 19, "VM_CompileX86 error: code_pos > code_end"},
    };

    TestVm core;
    // A refusal must also leave the slot without a name, or it counts as loaded. Taking the output
    // each time keeps one case's message from satisfying the next.
    const auto refusal = [&core](std::span<const uint8_t> file) {
        return core.Load(file, VMI_COMPILED) || VM_Slot(VM_GAME).name ? "loaded" : Test_TakeOutput();
    };
    for (const case_t& c : CASES) {
        std::vector<uint8_t> file = Image_Write(Asm_Assemble(COUNTER), c.version);
        auto header = Bytes_Load<vmHeader_t>(file.data());
        header.*c.field = c.value;
        Bytes_Store(file.data(), header);
        EXPECT_THAT(refusal(file), HasSubstr(c.message));
    }

    std::vector<uint8_t> file = CounterWith("");
    EXPECT_THAT(refusal(std::span{file}.first(35)), HasSubstr("truncated image header (35 bytes long)"));
    // The first instruction is an opcode with a 4-byte operand, so offset 5 is the opcode of the
    // second. The value put there has a name in the engine, yet an image may not contain it.
    file[sizeof(vmHeaderVersion2_t) + 5] = OP_LOCAL_LOAD4;
    EXPECT_THAT(refusal(file), HasSubstr("VM_PrepareInterpreter2 error: bad opcode 3C at offset 5"));
}

TEST(Loading, SizesTheRegionAndSurvivesOneThatIsTooLarge) {
    TestVm core;
    // The region is a power of two, as masking addresses requires. The small counter already gets
    // 0x20000 bytes, and a single byte of bss more than the second case allows doubles that to
    // 0x40000.
    EXPECT_EQ(VM_DataSize(*core.Load(CounterWith(""), VMI_BYTECODE)), 0x20000u);
    EXPECT_EQ(VM_DataSize(*core.Load(CounterWith("bss 0x17ff8"), VMI_BYTECODE)), 0x20000u);
    EXPECT_EQ(VM_DataSize(*core.Load(CounterWith("bss 0x17ff9"), VMI_BYTECODE)), 0x40000u);

    // 0x30000000 bytes are 768 MB, far more than the 128 MB hunk of the test core. The error
    // leaves the load midway, and the slot must be empty all the same.
    EXPECT_THAT(Test_ErrorOf([&] { core.Load(CounterWith("bss 0x30000000"), VMI_BYTECODE); }), HasSubstr("Hunk_Alloc"));
    EXPECT_FALSE(VM_Slot(VM_GAME).name);
}

// Deliberate, see docs/choices.md: the fall-back keeps the flags of direct jumps' targets.
TEST(Loading, TakesOnlyTheJumpTargetsThatBelongToTheImage) {
    // With the list, which names another instruction, the jump is refused.
    const moduleImage_t image =
        Asm_Assemble("proc main 8; const on; bcom; bcom; jump; on: const 1; return; target 1; endproc");
    // The program jumps to instruction 5, while its list names only instruction 1. The two
    // complements cancel out but keep the jump from being a plain constant one. In a version 1
    // image the list comes from a separate file.
    const std::vector<uint8_t> file = Image_Write(image, IMAGE_VERSION_1);
    const std::vector<uint8_t> list = Image_WriteJumpTargets(image);

    TestVm core{"+set developer 1"};
    // An error from the call means that the list was applied and refused the jump; a run to the
    // end means that the list was ignored.
    const auto listIsUsed = [&](std::span<const uint8_t> bytes) {
        core.AddFile("vm/yagame.jts", bytes);
        vm_t* vm = core.Load(file, VMI_COMPILED);
        return Test_Catch([vm] { VM_Call(vm, 0); }).has_value();
    };
    EXPECT_TRUE(listIsUsed(list));
    // A list cut to 11 bytes fails on its header, and the counter's list, next, on the checksum of
    // the image it was made for.
    EXPECT_FALSE(listIsUsed(std::span{list}.first(11)));
    EXPECT_FALSE(listIsUsed(Image_WriteJumpTargets(Asm_Assemble(COUNTER))));
    EXPECT_THAT(Test_TakeOutput(), testing::AllOf(HasSubstr(" bad file header."), HasSubstr(" crc32 mismatch")));

    const zipMember_t member = {"vm/yagame.jts", list};
    core.AddFile("lists.pk3", Test_MakeZip({&member, 1}));
    // With the loose copy gone and the archive mounted by the restart, the list can be found only
    // in lists.pk3. It is turned down there, so the jump works and the program returns 1.
    std::filesystem::remove(core.GamePath() / member.name);
    Test_Run("fs_restart");
    EXPECT_EQ(VM_Call(core.Load(file, VMI_COMPILED), 0), 1);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr(" invalid pak index"));
}

TEST(Loading, RestartNeedsAnImageOfTheSameShape) {
    TestVm core;
    for (const auto& [change, warning] : {std::pair{"bss 0x20000", "Data region size of vm/yagame.yvm not matching"},
                                          std::pair{"target 1", "Jump table size of vm/yagame.yvm not matching"}}) {
        vm_t* vm = core.Load(CounterWith(""), VMI_COMPILED);
        EXPECT_EQ(VM_Call(vm, 0), 11);
        // The count starts at 10. Creating a module that is already loaded keeps its data, so this
        // call gives 12, although another mode is asked for; a restart loads the data afresh, and
        // the count is 11 again.
        EXPECT_EQ(VM_Call(VM_Create(VM_GAME, Test_SystemCalls, VMI_BYTECODE), 0), 12);
        EXPECT_EQ(VM_Call(VM_Restart(vm), 0), 11);

        // Replaces the image under the loaded module: one change enlarges the data region, the
        // other adds a jump table entry. The failed restart frees the slot, so the next round
        // begins with a new load.
        core.AddFile("vm/yagame.yvm", CounterWith(change));
        EXPECT_FALSE(VM_Restart(vm));
        EXPECT_FALSE(VM_Slot(VM_GAME).name);
        EXPECT_THAT(Test_TakeOutput(), HasSubstr(warning));
    }
}

TEST(Loading, AMissingLibraryFallsBackToCompiledCode) {
    TestVm core;
    // Neither a library nor an image exists yet, so there is nothing to fall back to.
    EXPECT_FALSE(VM_Create(VM_UI, Test_SystemCalls, VMI_NATIVE));

    core.AddFile("vm/ui.yvm", CounterWith(""));
    EXPECT_EQ(VM_Mode(*VM_Create(VM_UI, Test_SystemCalls, VMI_NATIVE)), VMI_COMPILED);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("Failed to load dll, looking for yvm."));

    // Without this, VM_Create would hand back the module that is already loaded, and the setting
    // would go untested. Under fs_restrict no library is even tried, hence no message about one.
    VM_FreeAll();
    Cvar_Set("fs_restrict", "1");
    EXPECT_EQ(VM_Mode(*VM_Create(VM_UI, Test_SystemCalls, VMI_NATIVE)), VMI_COMPILED);
    EXPECT_THAT(Test_TakeOutput(), Not(HasSubstr("dll")));
}

// Called from inside the module that it frees. Unless an unload is forced, VM_Free raises its own
// error and the line after it is never reached, so the message tells the two cases apart.
intptr_t FreeOwnModule(const SyscallArgs& args) {
    VM_Free(&VM_Slot(args.Module().slot));
    Com_Error(ERROR_DROP, "freed");
}

TEST(Loading, OnlyAForcedUnloadFreesARunningModule) {
    TestVm core;
    vm_t* vm = core.Assemble("proc main 8; syscall 0; return; endproc", VMI_BYTECODE, FreeOwnModule);
    const auto error = Test_Catch([vm] { VM_Call(vm, 0); });
    EXPECT_EQ(error.value().code, ERROR_FATAL);
    EXPECT_EQ(error.value().message, "VM_Free(yagame) on running vm");

    VM_BeginForcedUnload();
    EXPECT_EQ(Test_ErrorOf([vm] { VM_Call(vm, 0); }), "freed");
    VM_EndForcedUnload();
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("forcefully unloading yagame vm"));
    // The error left the call halfway, after the module was freed, and the call level must still
    // have returned to 0.
    EXPECT_EQ(vm->callLevel, 0);
}

TEST(Loading, CommandsReportOnModules) {
    TestVm core;
    // Each line gives a segment, a hexadecimal value and a name. `step` starts at instruction 10,
    // after the 10 of `main`. The symbol of segment 1 isn't counted and the last line lacks its
    // name, so two symbols are parsed.
    core.AddFile("vm/yagame.map", "0 a step\n1 4 count\n0 0 main\n0 1f");
    // The symbol file is there, but it isn't read while `developer` is off.
    EXPECT_STREQ(VM_ValueToSymbol(*core.Load(CounterWith(""), VMI_BYTECODE), 0), "NO SYMBOLS");
    Test_TakeOutput();
    EXPECT_EQ(Test_Run("vmprofile game"), "");
    EXPECT_EQ(Test_Run("vmprofile ui; vmprofile x"), " ui is not running.\n unknown VM name 'x'\n");
    // The table takes 4 bytes for each of the 18 instructions, and the data length is the whole
    // region of 0x20000 bytes, not the single word that the counter declares.
    EXPECT_EQ(Test_Run("vminfo"), "Registered virtual machines:\nyagame : interpreted\n"
                                  "    code length :      62\n    table length:      72\n    data length :  131072\n");

    // Set before the load, because that is when symbols are read.
    Cvar_Set("developer", "1");
    vm_t* vm = core.Load(CounterWith(""), VMI_BYTECODE);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("incomplete line at end of file\n2 symbols parsed from vm/yagame.map"));
    VM_Call(vm, 0);
    EXPECT_EQ(Test_Run("vmprofile game"), "50%         1 main\n50%         1 step\n            2 total\n");
    // Reporting resets the counts, so a second report shows zeros, and a total of zero gives 0%
    // for each.
    EXPECT_EQ(Test_Run("vmprofile game"), " 0%         0 main\n 0%         0 step\n            0 total\n");
}

}  // namespace
