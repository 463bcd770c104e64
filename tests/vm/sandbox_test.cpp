// Hostile modules are refused, or stopped, or kept inside their data, under both engines.
#include <gmock/gmock.h>

#include "abi/game_calls.h"
#include "base/text.h"
#include "bytecode/assembler.h"
#include "common/command.h"
#include "common/cvar.h"
#include "vm/fixtures/test_vm.h"
#include "vm/module.h"
#include "vm/vm.h"

namespace {

using testing::HasSubstr;

constexpr const char* SOUND_MODULE = "proc main 16; const 2; arg 8; const 1; arg 12; syscall 1000; return; endproc";

// What the loader printed if it refused the module, or else the drop error, or else the result.
std::string Outcome(TestVm& core, const std::string& source, vmInterpret_t mode) {
    Test_TakeOutput();
    vm_t* vm = core.Assemble(source, mode);
    if (!vm) return Test_TakeOutput();

    const GuardedRegion guarded{*vm};
    const programStack_t stack = vm->stack;
    std::string outcome;
    const auto error = Test_Catch([&] { outcome = Str_Format("gives %i.", static_cast<int>(VM_Call(vm, 0))); });
    EXPECT_TRUE(vm->callLevel == 0 && vm->stack.top == stack.top && vm->stack.bottom == stack.bottom);
    EXPECT_TRUE(!error || error->code == ERROR_DROP);
    return error ? error->message : outcome;
}

struct case_t {
    std::string source;
    const char* interpreted;
    const char* compiled = interpreted;
};

// Turning the checks off makes compiled code mask the addresses that it would trap, and changes nothing else: the other
// checks are what keeps a module inside its region and the host's stacks.
enum dataCheck_t { DATA_TRAPS, DATA_IS_MASKED };

void Check(std::initializer_list<case_t> cases, dataCheck_t withoutChecks = DATA_TRAPS) {
    TestVm core;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_THAT(Outcome(core, c.source, VMI_BYTECODE), HasSubstr(c.interpreted));
        // Confirmed first, so that an address that the compiler wrongly leaves without the mask is named.
        VM_ConfirmAccesses(true);
        EXPECT_THAT(Outcome(core, c.source, VMI_COMPILED), HasSubstr(c.compiled)) << "with every access confirmed";
        VM_ConfirmAccesses(false);
        EXPECT_THAT(Outcome(core, c.source, VMI_COMPILED), HasSubstr(c.compiled));
        EXPECT_EQ(Outcome(core, SOUND_MODULE, VMI_COMPILED), "gives 7.");

        Cvar_Set("vm_rtChecks", "0");
        const char* unchecked = withoutChecks == DATA_IS_MASKED ? c.interpreted : c.compiled;
        EXPECT_THAT(Outcome(core, c.source, VMI_COMPILED), HasSubstr(unchecked)) << "without run-time checks";
        EXPECT_EQ(Outcome(core, SOUND_MODULE, VMI_COMPILED), "gives 7.");
        Cvar_Set("vm_rtChecks", "15");
    }
}

// The region has 0x20000 bytes, of which 16 are data.
std::string Main(const std::string& body, const std::string& behind = "") {
    return "word 0x11223344; word 0x55667788; word 0; proc main 16; " + body + "; endproc; " + behind;
}

std::string Repeated(const std::string& text, int count) {
    return count == 0 ? "" : text + ";" + Repeated(text, count - 1);
}

// Deliberate, see docs/choices.md: instruction 0 is OP_ENTER and code lies inside procedures.
TEST(Sandbox, TheVerifierRefuses) {
    Check({
        {"goto 0;" + Main(""), "OP_CONST outside a procedure at 0"},
        {"undef;" + Main(""), "OP_UNDEF outside a procedure at 0"},
        {Main("", "push; jump; undef"), "OP_PUSH outside a procedure at 3"},
        {Main("", "local 8; pop"), "missing proc frame for OP_LOCAL 8 at 3"},
        {Main("", "push; leave 16"), "unexpected proc end at 4"},
        {Main("", "break"), "missing return instruction at the end of the image"},
        {Main("", "undef; proc late 8; endproc"), "missing proc end before 4"},
        {Main("enter 8"), "missing proc end before 1"},
        {"proc main 8; const 1; return", "missing end proc for 0"},
        {"proc main -8; endproc", "bad entry programStack -8 at 0"},
        {"proc main 65536; endproc", "bad entry programStack 65536 at 0"},
        {"proc main 6; endproc", "bad entry programStack 6 at 0"},
        {Main("const 1; leave 8"), "bad programStack 8 at 2"},
        {Main("const 1; const 1; return; pop"), "bad opStack 8 at 3"},

        {Main("const 1; add; return"), "opStack underflow at 2"},
        {Main("load4"), "opStack underflow at 1"},
        {Main("call"), "bad call opStack at 1"},
        {Main(Repeated("const 1", 30)), "opStack overflow at 30"},

        {Main("const 0; const 0; eq other", "proc other 8; endproc"), "jump target 6 at 3 is out of range (1,4)"},
        {Main("goto 0"), "jump target 0 at 2 is out of range (1,3)"},
        {Main("goto 4; const 1; pop"), "jump target 4 has bad opStack 4"},
        {Main("here: goto here"), "self loop at 1"},
        {Main("const 99; call; pop"), "call target 99 is out of range"},
        {Main("const 1; call; pop"), "call target 1 has bad opcode OP_CONST"},
        {Main("const main; call; pop"), "explicit vmMain call inside VM at 2"},

        {Main("local 4; load4; pop"), "bad OP_LOAD4 address 4"},
        {Main("local 272; load1; pop"), "bad OP_LOAD1 address 272"},
        {Main("const 13; load4; pop"), "bad OP_LOAD4 address 13"},
        {Main("const -1; load1; pop"), "bad OP_LOAD1 address -1"},
        {Main("const 16; const 1; negi; store1"), "bad OP_STORE1 address 16 at 4"},
        {Main("const 1; arg 16"), "bad argument address 16 at 2"},
        {Main("const 1; arg 4"), "bad argument address 4 at 2"},
        {Main("const 4; const 8; block_copy -4"), "bad count -4 for block copy at 3"},
        {Main("const 4; const 16; block_copy 4"), "bad src for block copy at 3"},
        {Main("local 0; const 4; block_copy 4"), "bad dst for block copy at 3"},
    });
}

// Deliberate, see docs/choices.md: jumps and calls land only where allowed, whatever vm_rtChecks says.
TEST(Sandbox, ControlStaysOnItsPaths) {
    constexpr const char* BAD_JUMP = "VM program counter out of range in OP_JUMP";
    constexpr const char* BAD_CALL = "VM program counter out of range in OP_CALL";
    constexpr const char* BAD_LOCATION = "program tried to execute code at bad location inside VM";
    const std::string other = "proc other 8; inside: target inside; const 5; return; endproc;";
    const std::string hide = "; bcom; bcom; ";
    Check({
        {Main("const inside" + hide + "jump", other), BAD_JUMP, BAD_LOCATION},
        {Main("const main" + hide + "jump; target main"), BAD_JUMP, BAD_LOCATION},
        {Main("const -1" + hide + "jump"), BAD_JUMP, BAD_LOCATION},
        {Main("const unlisted" + hide + "jump; unlisted:"), BAD_JUMP, BAD_LOCATION},
        {Main("const pad" + hide + "jump", "pad: target pad; undef"), BAD_JUMP, BAD_LOCATION},
        {Main("const 1; const flat" + hide + "jump; pop; flat: target flat"), BAD_JUMP, BAD_LOCATION},
        {Main("const deep" + hide + "jump; const 1; goto deep; deep: return"), BAD_JUMP, BAD_LOCATION},
        {Main("const 3; const deep" + hide + "jump; negi; goto deep; deep: return"), "gives 3."},

        {Main("const inside" + hide + "call; return", other), BAD_CALL, BAD_LOCATION},
        {Main("const 0x7fffffff" + hide + "call; return"), BAD_CALL, "program tried to execute code outside VM"},
        {Main("const other" + hide + "call; return", other), "gives 5."},

        // The constant before the jump or call is sound, but another path brings another.
        {Main("const inside; goto use; pop; const end; use: jump; end:", other), BAD_JUMP, BAD_LOCATION},
        {Main("const inside; goto use; pop; const other; use: call; return", other), BAD_CALL, BAD_LOCATION},

        // A bad list is dropped. Direct jumps keep their targets, also those amid an expression.
        {Main("target 999; const 3; goto on; negi; on: const there" + hide + "jump; there: return"), BAD_JUMP,
         BAD_LOCATION},
        {Main("target 999; const there" + hide + "jump; there: const 3; goto on; negi; on: return"), "gives 3."},

        // No return point lies in the frames.
        {Main("const other; call; const 1; add; return",
              "proc other 8; local 8; const 3; store4; const 5; return; endproc; undef"),
         "gives 6."},
    });
}

// Deliberate, see docs/choices.md: no combining across a jump target.
TEST(Sandbox, AJumpMayLandInsideASequenceThatIsUsuallyCombined) {
    Check({
        {Main("const 0xff; goto in; pop; const 4; load1; in: sex8; return"), "gives -1."},
        {Main("const 5; goto in; pop; push; push; negi; add; in: const 2; add; return"), "gives 7."},
        {Main("const 1; const 1; goto in; pop; const 2; in: band; const 0; eq end; const 3; return; end:"), "gives 3."},
        {Main("const 4; goto in; pop; local 8; in: load1; const 1; add; return"), "gives 69."},
    });
}

// Deliberate, see docs/choices.md: the stack checks stay whatever vm_rtChecks says.
TEST(Sandbox, StacksAreBounded) {
    constexpr const char* INTERPRETED = "VM programStack overflow";
    constexpr const char* COMPILED = "program tried to overflow program stack";
    const auto recursion = [](int frame, const std::string& body) {
        return Main("const deep; call; return", Str_Format("proc deep %i; %s; endproc", frame, body.c_str()));
    };
    Check({
        {recursion(16, "local 8; push; store4; const deep; call; return"), INTERPRETED, COMPILED},
        {recursion(65532, "local 8; push; store4; const deep; call; return"), INTERPRETED, COMPILED},
        {recursion(0, "const deep; call; return"), INTERPRETED, COMPILED},
        {recursion(0, "syscall 1002; return"), INTERPRETED, COMPILED},
        {recursion(40000, "syscall 1002; return"), INTERPRETED, COMPILED},
        {recursion(8, Repeated("const 1; negi", 20) + "const deep; call;" + Repeated("add", 20) + "return"),
         "VM opStack overflow", "program tried to overflow opcode stack"},
        {Main("push; negi; return"), "gives 0."},
        {Main("const empty; call; return", "proc empty 8; endproc"), "gives 0."},
        {Main("const big; call; return",
              "proc big 65532; const empty; call; return; endproc; proc empty 65532; endproc"),
         INTERPRETED, COMPILED},
    });
}

// Deliberate, see docs/choices.md: the interpreter masks where compiled code traps.
TEST(Sandbox, AddressesStayInsideTheData) {
    constexpr const char* READ = "program tried to read out of data segment";
    constexpr const char* WRITE = "program tried to write out of data segment";
    const std::string readBack = "; const 4; load1; return";
    Check(
        {
            {Main("const 0x20004; ignore; load1; return"), "gives 68.", READ},
            {Main("const 0x20004; goto use; pop; const 8; use: load1; return"), "gives 68.", READ},
            {Main("const 0x20004; goto use; pop; local 8; use: load1; return"), "gives 68.", READ},
            {Main("local 300; const 0x40000000; add; load1; return"), "gives 68.", READ},
            {Main("const 0x20004; goto use; pop; const 8; use: const 9; store1" + readBack), "gives 9.", WRITE},
            {Main("const 1; arg 8; syscall 1000; pop; const 0x20004; ignore; load1; return"), "gives 68.", READ},
            {Main("const 0x1ffff; ignore; negi; negi; const -1; store4; const 1; return"), "gives 1."},
            {Main("const 15; const 9; store1; const 15; load1; return"), "gives 9."},

            // A byte's value is small, and so are some values made from it, but not these.
            {Main("const 4; load1; const 0x7fffffc0; add; load1; return"), "gives 68.", READ},
            {Main("const 4; load1; const 24; lsh; const 1; rshi; load1; return"), "gives 0.", READ},
            {Main("const 4; load1; const 0x2000000; muli; load1; return"), "gives 0.", READ},
            {Main("const 4; load2; const 0x40000000; bxor; const 0x7f; bor; load1; return"), "gives 0.", READ},
            {Main("const 4; load1; const 0x38; lsh; load1; return"), "gives 0.", READ},
            {Main("bss 0x200; const 272; const 77; store4; const 8; load1; const 1; lsh; load4; return"), "gives 77."},
            {Main("bss 0x200; const 280; const 78; store4; const 8; load1; const 1; lsh; const 8; add; load4; return"),
             "gives 78."},
            // The last word below the program stack's bottom, at 0x8000: the very end that the proof allows.
            {Main("const 0x7ff8; const 4; add; const 79; store4; const 12; const 0x1fff; store4; const 12; load4; "
                  "const 0x1fff; band; const 2; lsh; load4; return"),
             "gives 79."},
            {Main("const 4; load4; const 0xff; band; const 0x40; sub; load4; return"), "gives 287454020."},
            {Main("const 4; load4; const 0xffff; band; const 0x3340; sub; load4; return"), "gives 287454020."},
            {Main("const 4; load1; const 2; lsh; const 0x7fffff00; add; load4; return"), "gives 0.", READ},

            // A constant and a frame address that name the same word.
            {Main("bss 0x17ff0; local 8; const 1; negi; store4; const 0x1fed0; const 16; add; const 2; store4;"
                  "local 8; load4; return"),
             "gives 2."},

            // Copies are cut at the end of the region, take every byte, and may overlap.
            {Main("const -2; bcom; bcom; const 4; block_copy 12; const 0x1fffe; ignore; load4; const 0x3344; sub; "
                  "return"),
             "gives 0."},
            {Main("const 4; const -1; bcom; bcom; block_copy 12; const 4; load4; const 0x11223300; sub; return"),
             "gives 0."},
            {Main("const 5; const 4; block_copy 6; const 8; load4; const 0x55778811; sub; return"), "gives 0."},
        },
        DATA_IS_MASKED);
}

// Deliberate, see docs/choices.md: the program stack starts an argument area below the region's top, so that what
// the procedure that the engine calls names of the frame above its own lies inside the region. Past the region's end
// a load or store through the op-stack wraps to its start, and one straight from a frame address would not.
TEST(Sandbox, TheOutermostProcedureNamesOnlyTheRegion) {
    Check(
        {
            {Main("local 100; const 100; add; const 7; store4; local 200; load4; return"), "gives 7."},
            {Main("local 200; const 7; store4; local 100; const 100; add; load4; return"), "gives 7."},
            {Main("local 44; const 7; store4; const 4; load4; return"), "gives 287454020."},
        },
        DATA_IS_MASKED);
}

// Small values made large: a byte or a half-word of the data, negated, complemented, sign-extended, or offset by a
// negative constant, as compiled code would compute it in a register. `masked` is where each lands in the region.
struct escape_t {
    const char* address;
    int32_t masked;
};

constexpr escape_t ESCAPES[] = {
    {"const 8; load4; const 255; band; negi", 0x1ff78},
    {"const 8; load4; const 255; band; bcom", 0x1ff77},
    {"const 8; load4; const 255; band; sex8", 0x1ff88},
    {"const 8; load1; const 0; bor; sex8", 0x1ff88},
    {"const 8; load1; sex8", 0x1ff88},
    {"const 12; load4; const 0xffff; band; sex16", 0x19876},
    {"const 12; load2; sex16", 0x19876},
    {"const 8; load4; const 255; band; const -1073741824; add", 0x88},
    {"const 8; load1; const 8; load4; const 255; band; add; const -1073741824; add", 0x110},
    {"const 8; load4; const 255; band; const 2; lsh; const -1073741824; add", 0x220},
    {"const 8; load4; const 255; band; const 2; lsh; const 8; add; negi", 0x1fdd8},
};

// The data holds the words 0x11223344, 0x55667788 and 0x9876 from address 4.
std::string Escape(const std::string& body) {
    return "word 0x11223344; word 0x55667788; word 0x9876; proc main 16; " + body + "; endproc";
}

// Each such address is taken by a load, a store and a block copy from and to it. The interpreter masks it; compiled
// code traps it, or masks it with the checks off; a copy is masked by both.
TEST(Sandbox, SmallValuesMadeLargeStayInsideTheData) {
    constexpr const char* READ = "program tried to read out of data segment";
    constexpr const char* WRITE = "program tried to write out of data segment";
    for (const escape_t& escape : ESCAPES) {
        const std::string address = escape.address;
        // The verifier refuses a constant address in the program stack, but not a sum.
        const std::string landing = Str_Format("const %i; const 1; add", escape.masked - 1);
        Check(
            {
                {Escape(landing + "; const 90; store1;" + address + "; load1; return"), "gives 90.", READ},
                {Escape(address + "; const 9; store1;" + landing + "; load1; return"), "gives 9.", WRITE},
                {Escape(address + "; const 4; block_copy 4;" + landing + "; load4; return"), "gives 287454020."},
                {Escape(landing + "; const 23130; store4; const 12;" + address +
                        "; block_copy 4; const 12; load4; return"),
                 "gives 23130."},
            },
            DATA_IS_MASKED);
    }
}

// A loop keeps `local 8` and its counter in registers, while the word is also reached in other ways. In the frame
// of main, `local 8` lies at 0x1fee0.
std::string Looped(const std::string& body, const std::string& behind = "") {
    return Main("bss 0x17ff0; local 8; const 5; store4; local 12; const 3; store4; again: " + body +
                    "; local 12; local 12; load4; const 1; sub; store4; local 12; load4; const 0; gti again;"
                    "local 8; load4; return",
                behind);
}

// Deliberate, see docs/choices.md: words kept in registers see every write that reaches their frame.
TEST(Sandbox, WordsKeptInRegistersSeeEveryWrite) {
    const std::string hidden = "const 0x1fee0; bcom; bcom";
    const std::string poke = "proc poke 8; " + hidden + "; " + hidden +
                             "; load4; const 1; add; store4; const 0; return;"
                             "endproc";
    // A procedure with a small frame lets its callee name words of its own caller's frame.
    const std::string reachThrough = "proc relay 8; const nudge; call; return; endproc;"
                                     "proc nudge 8; local 24; local 24; load4; const 1; add; store4; const 0; return;"
                                     "endproc";
    const std::string callsPoke = "proc relay 8; const poke; call; return; endproc;" + poke;
    Check(
        {
            {Looped(hidden + "; local 8; load4; const 2; add; store4"), "gives 11."},
            {Looped("const 0x1fed0; const 16; add; local 8; load4; const 2; add; store4"), "gives 11."},
            {Looped("local 8; " + hidden + "; load4; const 1; add; store4"), "gives 8."},
            {Looped("local 8; const 0x1fed0; const 16; add; load4; const 1; add; store4"), "gives 8."},
            {Looped("const poke; call; pop; local 8; local 8; load4; const 10; muli; store4", poke), "gives 6110."},
            {Looped("const relay; call; pop; local 8; local 8; load4; const 10; muli; store4", reachThrough),
             "gives 6110."},
            {Looped("const relay; call; pop; local 8; local 8; load4; const 10; muli; store4", callsPoke),
             "gives 6110."},
            {Looped(hidden + "; const 4; block_copy 4; local 8; local 8; load4; const 1; add; store4"),
             "gives 287454021."},

            // The word's value waits on the op-stack while the word is written in another way.
            {Looped("local 8; local 8; load4;" + hidden + "; const 100; store4; const 1; add; store4"), "gives 8."},
            {Looped("local 8; local 8; load4; const 0x1fed0; const 16; add; const 100; store4; const 1; add; store4"),
             "gives 8."},
            {Looped("local 8; local 8; load4;" + hidden + "; const 4; block_copy 4; const 1; add; store4"), "gives 8."},
            {Looped("local 8; local 8; load4;" + hidden + "; const 100; store4; const 1.0f; addf; store4"),
             "gives 1077936128."},
        },
        DATA_IS_MASKED);
}

// Deliberate, see docs/choices.md: a procedure without a frame of its own that takes a square root or rounds reads
// its argument from its caller's frame, where the caller may keep that word in a register.
TEST(Sandbox, SystemCallsMadeInlineReadTheCallersWords) {
    const auto sumOfRoots = [](int call, const char* start, const char* factor) {
        return Str_Format(
            "proc main 24; local 8; const %s; store4; local 16; const 0; store4; local 12; const 3; store4;"
            "again: local 16; local 16; load4; const root; call; cvfi; add; store4;"
            "local 8; local 8; load4; const %s; mulf; store4;"
            "local 12; local 12; load4; const 1; sub; store4; local 12; load4; const 0; gti again;"
            "local 16; load4; return; endproc; proc root 0; syscall %i; return; endproc",
            start, factor, call);
    };
    Check({
        {sumOfRoots(SYSCALL_SQRT, "100.0f", "100.0f"), "gives 1110."},
        {sumOfRoots(static_cast<int>(gameSyscall_t::trap_Floor), "2.5f", "10.0f"), "gives 277."},
        {sumOfRoots(static_cast<int>(gameSyscall_t::trap_Ceil), "2.5f", "10.0f"), "gives 278."},
    });
}

// Deliberate, see docs/choices.md: a division without a result is a drop error in both engines.
TEST(Sandbox, DivisionsWithoutAResultStop) {
    Check({
        {Main("const 1; const 0; divi; return"), VM_BAD_DIVISION},
        {Main("const 1; const 12; load4; modu; return"), VM_BAD_DIVISION},
        {Main("const 0x80000000; const -1; divi; return"), VM_BAD_DIVISION},
        {Main("const 0x80000000; const 1; negi; modi; return"), VM_BAD_DIVISION},
        {Main("const 0x80000000; const -1; divu; return"), "gives 0."},
    });
}

// Deliberate, see docs/choices.md: only bit 8 of vm_rtChecks still chooses.
TEST(Sandbox, WithoutTheDataCheckCompiledCodeMasks) {
    TestVm core{"+set vm_rtChecks 7"};
    const std::string source = Main("const 1; arg 8; syscall 1000; pop; const 0x20003; const 1; add; load1; return");
    EXPECT_EQ(Outcome(core, source, VMI_COMPILED), "gives 68.");

    // Every register is taken, and the address and the value lie in the same one.
    const std::string storesItself = "local 8; const 0x20004; store4;" + Repeated("push; negi", 5) +
                                     "local 8; load4; local 8; load4; store4;" + Repeated("pop", 5);
    EXPECT_EQ(Outcome(core, Main(storesItself + "const 6; load1; return"), VMI_COMPILED), "gives 2.");
}

// What a module asks of the engine must at worst stop that module. A command that would free it under its own call
// waits until the module has returned, and a file that the engine would never write is refused.
struct moduleCalls_t {
    vmSlot_t slot;
    const char* image;
    int executeText;
    bool saysWhen;  // the client game's text is always appended
    int openFile;
};

constexpr moduleCalls_t MODULE_CALLS[] = {
    {VM_GAME, "vm/yagame.yvm", 14, true, 10},
    {VM_CGAME, "vm/cgame.yvm", 14, false, 10},
    {VM_UI, "vm/ui.yvm", 12, true, 13},
};

int stopsRun = 0;

vm_t* Module(const TestVm& core, const moduleCalls_t& calls, vmInterpret_t mode, const std::string& source) {
    VM_FreeAll();
    core.AddFile(calls.image, Image_Write(Asm_Assemble(source)));
    return VM_Create(calls.slot, Test_SystemCalls, mode);
}

std::string RunText(const moduleCalls_t& calls, const char* text) {
    const std::string arguments = calls.saysWhen ? "const 0; arg 8; const text; arg 12" : "const text; arg 8";
    return Str_Format("word 0; data text; text \"%s\"; proc main 16; %s; syscall %i; return; endproc", text,
                      arguments.c_str(), calls.executeText);
}

// Deliberate, see docs/choices.md: a module's forbidden write is refused, where the engine's is fatal.
TEST(Sandbox, NoModuleEndsTheProcessOrIsFreedUnderItsOwnCall) {
    TestVm core;
    const commandDefinition_t stop[] = {{"stopmodules", [] { ++stopsRun, VM_FreeAll(); }, nullptr, CMD_STOPS_MODULES}};
    Cmd_AddCommands(stop);
    const std::string openEvil =
        "word 0; data name; text \"evil.so\"; data handle; word 7; proc main 24; const name; arg 8; "
        "const handle; arg 12; const 1; arg 16; syscall %i; const handle; load4; add; return; "
        "endproc";

    for (const moduleCalls_t& calls : MODULE_CALLS) {
        for (const vmInterpret_t mode : {VMI_BYTECODE, VMI_COMPILED}) {
            SCOPED_TRACE(Str_Format("module %i in mode %i", calls.slot, mode));
            stopsRun = 0;
            for (const char* text : {"stopmodules", "  StopModules now", ""}) {
                if (*text == '\0') Cbuf_AddText("stopmodules\n");
                vm_t* vm = Module(core, calls, mode, RunText(calls, text));
                Test_TakeOutput();
                EXPECT_EQ(Test_ErrorOf([vm] { VM_Call(vm, 0); }), "no error") << text;
                EXPECT_EQ(stopsRun, 0) << text;
                if (calls.saysWhen && *text != '\0') {
                    EXPECT_THAT(Test_TakeOutput(), HasSubstr("turning EXEC_NOW")) << text;
                }

                Cbuf_Execute();
                EXPECT_EQ(std::exchange(stopsRun, 0), 1) << text;
                EXPECT_EQ(VM_Slot(calls.slot).name, nullptr);
            }

            vm_t* vm = Module(core, calls, mode, Str_Format(openEvil.c_str(), calls.openFile));
            EXPECT_EQ(VM_Call(vm, 0), -1) << "the result and the handle, added";
            EXPECT_FALSE(std::filesystem::exists(core.GamePath() / "evil.so"));
        }
    }
    Cmd_RemoveCommands(stop);
}

}  // namespace
