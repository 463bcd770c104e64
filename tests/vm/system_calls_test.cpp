// The typed arguments of system calls, and the calls that all modules share.
#include <gmock/gmock.h>

#include <cstring>

#include "abi/cgame.h"
#include "abi/game_calls.h"
#include "abi/ui.h"
#include "base/path.h"
#include "base/text.h"
#include "base/vector.h"
#include "bytecode/assembler.h"
#include "common/cvar.h"
#include "filesystem/search_path.h"
#include "vm/fixtures/test_vm.h"
#include "vm/shared_calls.h"

namespace {

using testing::HasSubstr;

constexpr const char* BYPASS = "program tried to bypass data segment bounds";
constexpr intptr_t REGION = 0x20000, BUFFER = 0x1000;

class SystemCalls : public testing::Test {
protected:
    SystemCalls() {
        for (const char* name : {"vm/yagame.yvm", "vm/cgame.yvm", "vm/ui.yvm"})
            core_.AddFile(name, Image_Write(Asm_Assemble("proc main 8; endproc")));
    }

    // Makes the call as the module whose numbering it is from would. A text is put into that module's data.
    template <class call_t>
    intptr_t Call(call_t call, auto... arguments) {
        const bool isGame = std::is_same_v<call_t, gameSyscall_t>;
        const vmSlot_t slot = isGame ? VM_GAME : std::is_same_v<call_t, uiSyscall_t> ? VM_UI : VM_CGAME;
        vm_ = VM_Create(slot, Test_SystemCalls, VMI_BYTECODE);
        const std::array<intptr_t, SYSCALL_WORDS> words = {static_cast<intptr_t>(call), Word(arguments)...};
        return VM_SharedSystemCall({*vm_, words}).value();
    }

    std::string ErrorOf(auto call, auto... arguments) {
        const auto error = Test_Catch([&] { Call(call, arguments...); });
        return error && error->code == ERROR_DROP ? error->message : "no drop error";
    }

    char* At(intptr_t address) const { return reinterpret_cast<char*>(vm_->data) + address; }

    TestVm core_;

private:
    static intptr_t Word(intptr_t value) { return value; }
    static intptr_t Word(int value) { return value; }
    static intptr_t Word(float value) { return VM_FloatResult(value); }
    intptr_t Word(const char* text) {
        std::strcpy(At(nextText_ += 64), text);
        return nextText_;
    }

    vm_t* vm_ = nullptr;
    intptr_t nextText_ = 0;
};

TEST_F(SystemCalls, ArgumentsArriveSignExtendedFromTheCallersFrame) {
    static std::array<intptr_t, 3> seen;
    const auto remember = [](const SyscallArgs& args) -> intptr_t {
        seen = {args.Word(0), args.Word(1), args.Word(15)};
        return -2;
    };
    for (const vmInterpret_t mode : {VMI_BYTECODE, VMI_COMPILED}) {
        seen = {};
        const char* source = "proc main 68; const -1; arg 8; local 88; load4; arg 64; const -5; call; return; endproc";
        EXPECT_EQ(VM_Call(core_.Assemble(source, mode, remember), 0, 1, 2, 33), -2);
        EXPECT_THAT(seen, testing::ElementsAre(4, -1, 33));
    }
}

// Deliberate, see docs/choices.md: a range may not end on the region's last byte.
TEST_F(SystemCalls, PointersAreCheckedOverTheirWholeLength) {
    using enum gameSyscall_t;
    EXPECT_EQ(Call(trap_Memset, REGION - 0x100, 1, 0xff), REGION - 0x100);
    EXPECT_EQ(ErrorOf(trap_Memset, REGION - 0x100, 1, 0x100), BYPASS);
    EXPECT_EQ(ErrorOf(trap_Memset, REGION, 1, 0), BYPASS);
    EXPECT_EQ(ErrorOf(trap_Memset, BUFFER, 1, -1), BYPASS);
    EXPECT_EQ(ErrorOf(trap_Memcpy, BUFFER, REGION - 4, 8), BYPASS);
    EXPECT_EQ(ErrorOf(trap_Cvar_Update, REGION - 268), BYPASS);
    EXPECT_EQ(ErrorOf(trap_TestPrintFloat, REGION - 40, 1e38f), BYPASS);
    EXPECT_THAT(ErrorOf(trap_Print, 0), HasSubstr("null pointer"));
    EXPECT_THAT(ErrorOf(trap_Argv, 0, 0, 4), HasSubstr("null pointer"));
    EXPECT_THAT(ErrorOf(trap_SnapVector, BUFFER + 1), HasSubstr("misaligned pointer"));

    *At(REGION - 1) = 1;
    EXPECT_EQ(ErrorOf(trap_Print, REGION - 8), BYPASS);
    Call(trap_Strncpy, BUFFER, REGION - 2, 2000);
    EXPECT_STREQ(At(BUFFER), "\1\1");

    // An address without a length wraps.
    Call(trap_AngleVectors, REGION + BUFFER + 4, 0, BUFFER - REGION, 0);
    EXPECT_EQ(Bytes_Load<vector3_t>(At(BUFFER)), (vector3_t{0, -1, 0}));
}

TEST_F(SystemCalls, BadChoicesStopOnlyTheModule) {
    using enum gameSyscall_t;
    EXPECT_THAT(ErrorOf(trap_SendConsoleCommand, 3, "echo"), HasSubstr("passed 3 as argument 1"));
    EXPECT_THAT(ErrorOf(trap_FS_FOpenFile, "a.txt", BUFFER, 4), HasSubstr("passed 4 as argument 3"));
    EXPECT_THAT(ErrorOf(trap_FS_Seek, 1, 0, -1), HasSubstr("passed -1 as argument 3"));
}

// Without room for another variable the engine could not go on, but a module that asks for one is only stopped, and
// before it takes the room that the engine keeps for itself.
// Deliberate, see docs/choices.md: a full variable table stops only the module.
TEST_F(SystemCalls, AModuleThatFillsTheVariablesIsStopped) {
    constexpr const char* FULL = "Error: Too many cvars, cannot create a new one!";
    int fillers = 0;
    const auto fill = [&fillers] {
        Cvar_RegisterForVM(nullptr, Str_Format("filler%i", fillers++).c_str(), "", 0, true);
    };
    while (!Test_Catch(fill)) continue;
    EXPECT_EQ(Test_ErrorOf(fill), FULL);
    EXPECT_EQ(Cvar_FreeRecords(), CVAR_ENGINE_RESERVE);

    EXPECT_EQ(ErrorOf(gameSyscall_t::trap_Cvar_Register, 0, "new", "1", 0), FULL);
    EXPECT_EQ(ErrorOf(cgameSyscall_t::trap_Cvar_Set, "new", "1"), FULL);
    EXPECT_EQ(ErrorOf(uiSyscall_t::trap_Cvar_Create, "new", "1", 0), FULL);
    EXPECT_EQ(ErrorOf(uiSyscall_t::trap_Cvar_SetValue, "new", 1.0f), FULL);

    EXPECT_EQ(ErrorOf(uiSyscall_t::trap_Cvar_Set, "filler7", "1"), "no drop error");
    EXPECT_EQ(ErrorOf(uiSyscall_t::trap_Cvar_Reset, "new"), "no drop error");
    EXPECT_STREQ(Cvar_GetStringValue("filler7"), "1");

    for (int i = 0; i < CVAR_ENGINE_RESERVE; ++i) EXPECT_TRUE(Cvar_Get(Str_Format("engine%i", i).c_str(), "", 0));
    EXPECT_EQ(Cvar_FreeRecords(), 0);
}

TEST_F(SystemCalls, HiddenVariablesStayHidden) {
    using enum uiSyscall_t;
    Cvar_Get("secret", "word", CVAR_HIDDEN_FROM_VM | CVAR_CHEAT | CVAR_SYSTEMINFO);
    Call(trap_Cvar_Create, "open", "2.5", int{CVAR_CHEAT});
    EXPECT_EQ(Call(trap_Cvar_VariableValue, "open"), VM_FloatResult(2.5f));

    Call(trap_Cvar_InfoStringBuffer, int{CVAR_CHEAT}, BUFFER, 1024);
    EXPECT_THAT(At(BUFFER), testing::AllOf(HasSubstr("\\open\\2.5"), testing::Not(HasSubstr("word"))));
    Call(trap_Cvar_VariableStringBuffer, "secret", BUFFER, 1024);
    EXPECT_STREQ(At(BUFFER), "");
}

TEST_F(SystemCalls, AModuleReachesOnlyItsOwnFiles) {
    core_.AddFile("notes.txt", "abcdef");
    EXPECT_EQ(Call(cgameSyscall_t::trap_FS_FOpenFile, "notes.txt", BUFFER, int{FS_MODE_READ}), 6);
    const auto handle = Bytes_Load<fileHandle_t>(At(BUFFER));

    EXPECT_EQ(Call(uiSyscall_t::trap_FS_Read, BUFFER, 3, handle), 0);
    EXPECT_EQ(Call(gameSyscall_t::trap_FS_Read, -1, -1, 0), 0);
    Call(cgameSyscall_t::trap_FS_Seek, handle, 2, int{FS_ORIGIN_START});
    EXPECT_EQ(Call(cgameSyscall_t::trap_FS_Read, BUFFER, 3, handle), 3);
    EXPECT_STREQ(At(BUFFER), "cde");
    Call(cgameSyscall_t::trap_FS_FCloseFile, handle);
}

// Deliberate, see docs/choices.md: a name too long for a path is refused, not cut.
// Cut to the length that a path may have, the name would end in ".dll", which is fatal for the engine's own writes.
TEST_F(SystemCalls, AModuleIsRefusedANameTooLongForAPath) {
    const size_t stem = 2 * MAX_OS_PATH - std::strlen("\\\\.dll") - std::strlen(FS_GetCurrentGameDir());
    const std::string name = std::string(stem, 'a') + ".dllx";
    for (const int mode : {FS_MODE_WRITE, FS_MODE_APPEND, FS_MODE_APPEND_SYNC, FS_MODE_READ}) {
        SCOPED_TRACE(mode);
        std::optional<intptr_t> opened;
        EXPECT_EQ(Test_ErrorOf([&] { opened = Call(cgameSyscall_t::trap_FS_FOpenFile, name.c_str(), BUFFER, mode); }),
                  "no error");
        EXPECT_EQ(opened, -1);
        EXPECT_EQ(Bytes_Load<fileHandle_t>(At(BUFFER)), 0);
    }
    EXPECT_THAT(Test_TakeOutput(), HasSubstr(Str_Format("refusing a name of %zu characters", name.size())));
}

// The compiler puts instructions in place of these, by numbers that differ from module to module.
TEST_F(SystemCalls, EachModuleHasItsOwnNumbersForRounding) {
    core_.AddFile("vm/cgame.yvm", Image_Write(Asm_Assemble(R"(proc main 16
        const -1.5f; arg 8; syscall 107; cvfi; const 10; muli
        const 2.5f; arg 8; syscall 108; cvfi; add
        const 1f; arg 8; syscall 111; cvfi; add; return; endproc)")));
    for (const vmInterpret_t mode : {VMI_BYTECODE, VMI_COMPILED}) {
        EXPECT_EQ(VM_Call(VM_Create(VM_CGAME, Test_SystemCalls, mode), 0), -17);
        VM_FreeAll();
    }
}

}  // namespace
