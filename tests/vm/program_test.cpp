// What becomes of verified code: rewrites, patches for known builds, and the economy of compiled code.
#include "vm/program.h"

#include <gmock/gmock.h>

#include "base/text.h"
#include "bytecode/assembler.h"
#include "vm/fixtures/test_vm.h"

namespace {

// The count and the jump targets must be in vm before VM_BuildProgram runs, as only the code bytes
// are passed to it. A failed expectation is recorded, but the code is still returned.
std::vector<instruction_t> Build(vm_t& vm, const moduleImage_t& image) {
    vm.instructionCount = image.instructionCount;
    vm.jumpTargets = image.jumpTargets;
    std::vector<instruction_t> code;
    EXPECT_EQ(VM_BuildProgram(vm, image.code, code), "");
    return code;
}

// A removed instruction stays in place as OP_IGNORE, so the numbers of the others do not shift.
int CountRemoved(std::span<const instruction_t> code) {
    return static_cast<int>(std::ranges::count(code, OP_IGNORE, &instruction_t::op));
}

// Deliberate, see docs/choices.md: instructions combine only when no later one is a jump target.
TEST(Rewrites, ApplyOnlyWhereNothingCanTell) {
    // Here the result of a system call goes to local 8 and is then copied to local 12. Four
    // instructions can go only if nothing reads local 8 afterwards, whether in line, around a loop
    // or beyond a computed jump.
    const std::string call = "local 8; syscall 0; store4; local 12; local 8; load4; store4;";
    const std::string read = "local 8; load4; pop;";
    // A goto is two instructions, a constant and a jump, hence the counts of 2. A comparison that
    // skips a goto can be inverted to jump there itself, but not for floats, where a NaN makes
    // both lti-style tests false. Code after a return can go unless something jumps to it.
    const std::pair<std::string, int> cases[] = {
        {"local 8; local 8; load4; store4", 4},
        {"local 8; local 12; load4; store4", 0},
        {"local 12; goto in; pop; local 8; in: local 8; load4; store4", 0},
        {read + call, 4},
        {call + read, 0},
        {"top: " + read + call + "goto top", 0},
        {"top: " + read + "middle: goto top;" + call + "goto middle", 0},
        {read + call + "push; jump", 0},
        {"push; push; lti on; goto end; on: break; end:", 2},
        {"push; push; ltf on; goto end; on: break; end:", 0},
        {"top: push; push; lti on; goto top; on:", 0},
        {"const 1; return; goto end; break; end:", 2},
        {"const 1; return; dead: goto end; goto dead; end:", 0},
    };
    for (const auto& [body, removed] : cases) {
        vm_t vm;
        EXPECT_EQ(CountRemoved(Build(vm, Asm_Assemble("proc main 16;" + body + "; endproc"))), removed) << body;
    }
}

// The builds themselves are not at hand, so these have their keys and only the instructions that matter.
struct lookalike_t {
    // The first four members identify a build. exactDataLength is only such a key here: the buffer
    // below is far smaller than the lengths the tests give.
    vmSlot_t slot;
    uint32_t checksum;
    int32_t instructionCount;
    int32_t exactDataLength;
    std::vector<std::pair<int32_t, std::string>> fragments;  // by the number of their first instruction

    // Must stay declared before vm, whose initializer takes the address of this buffer.
    std::vector<uint8_t> data = std::vector<uint8_t>(0x4000);
    vm_t vm = {.slot = slot, .data = data.data(), .exactDataLength = exactDataLength, .checksum = checksum};
};

// Lays the fragments out at their instruction numbers inside otherwise empty code. They must be in
// ascending order without overlap, and free of labels, since only the jump targets of the first
// image are kept.
std::vector<instruction_t> Build(lookalike_t& build) {
    moduleImage_t image = Asm_Assemble("enter 400");
    // Closes the last procedure and brings the total to exactly instructionCount. As this changes
    // the object, each one can be built only once.
    build.fragments.push_back({build.instructionCount - 2, "push; leave 400"});
    for (const auto& [start, text] : build.fragments) {
        const moduleImage_t fragment = Asm_Assemble(text);
        // For a first fragment at 60150, this adds 60149 fillers after the opening enter.
        image.code.insert(image.code.end(), start - image.instructionCount, OP_BREAK);
        image.code.insert(image.code.end(), fragment.code.begin(), fragment.code.end());
        image.instructionCount = start + fragment.instructionCount;
    }
    return Build(build.vm, image);
}

// Deliberate, see docs/choices.md: a patch applies only if the result verifies.
TEST(Patches, ClientGamesReturnAtOnceUnlessThatBreaksThem) {
    // Ends one procedure and begins the next, so a fragment at 110188 puts the new enter at
    // 110190. The fragment at 110372 then ends that procedure, 182 instructions after its enter.
    const std::string opens = "push; leave 400; enter 400;";
    const std::pair<int32_t, std::string> flag = {4358, "local 308; const 0; store4"};
    lookalike_t first = {VM_CGAME, 0x3e93fc1a, 123596, 2007536, {flag, {110188, opens}, {110372, opens}}};
    lookalike_t second = {VM_CGAME, 0xf0f1ae90, 123552, 2007520, {flag, {110175, opens}, {110359, opens}}};
    for (const auto& [build, enter] : {std::pair{&first, 110190}, std::pair{&second, 110177}}) {
        const auto code = Build(*build);
        // The patch writes a constant and a jump right behind the enter, aimed at the push and
        // leave that close the same procedure.
        EXPECT_EQ(code[enter + 1].value, enter + 182);
        EXPECT_TRUE(VM_CanJump(code, code[enter + 2], enter + 182));
        EXPECT_EQ(code[4359].value, 1);
    }

    // Here the jump would leave its procedure.
    lookalike_t forged = {VM_CGAME, 0x3e93fc1a, 123596, 2007536, {{110188, opens}, {110300, opens}, {110372, opens}}};
    // The extra fragment at 110300 ends the procedure early, so 110372 belongs to another one. The
    // filler that the jump would have replaced must still be there.
    EXPECT_EQ(Build(forged)[110192].op, OP_BREAK);
}

TEST(Patches, RemoveInstructionsOfTheirOwnBuildOnly) {
    lookalike_t client = {VM_CGAME, 0x051d4668, 267812, 38064376, {{235, "const 70943; pop"}}};
    // Only the first two of these eight instructions come from the fragment; the other six are
    // fillers, and they must go as well.
    EXPECT_EQ(CountRemoved(std::span<const instruction_t>{Build(client)}.subspan(235, 8)), 8);

    const std::pair<int32_t, std::string> call = {60150, "local 28; load4; arg 8; const 124325; pop"};
    lookalike_t menu = {VM_UI, 0x6e51985f, 125942, 1334788, {call}};
    EXPECT_EQ(CountRemoved(Build(menu)), 12);
    // Everything but the slot equals the menu above, so this shows that the slot is part of the
    // key.
    lookalike_t otherSlot = {VM_GAME, 0x6e51985f, 125942, 1334788, {call}};
    EXPECT_EQ(CountRemoved(Build(otherSlot)), 0);
}

TEST(Patches, ChangeDataAndTheWayAddressesAreChecked) {
    lookalike_t game = {VM_GAME, 0x5aae0acc, 251521, 1872720};
    Build(game);
    EXPECT_TRUE(game.vm.maskAddresses);

    lookalike_t menu = {VM_UI, 0xca84f31d, 78585, 542180};
    const std::span text{reinterpret_cast<char*>(menu.data.data()), menu.data.size()};
    // Both strings must be in the data before Build, which rewrites them in place.
    Y_strncpyz(text.subspan(15662), "dm_67");
    Y_strncpyz(text.subspan(15696), "\"%s.%s\"\n");
    Build(menu);
    EXPECT_STREQ(&text[15662], "dm_??");
    EXPECT_STREQ(&text[15696], "\"%s\"\n");
}

TEST(Compiler, SpendsNoCodeOnWhatItKnows) {
    TestVm core;
    // Each body is measured as the length of a whole compiled module, so equal sizes mean that the
    // body added no bytes. The opening load of local 8 leaves its value known to the compiler.
    const auto size = [&core](const std::string& body) {
        return core.Assemble("proc main 32; local 8; load4; arg 12;" + body + "; end: endproc", VMI_COMPILED)
            ->codeLength;
    };
    const std::string reload = "local 8; load4; pop";
    // This store goes to an address read from memory, which might be that of local 8, so a later
    // load of the word has to be compiled again.
    const std::string computedStore = "local 8; load4; const 1; store4;";
    EXPECT_EQ(size(reload), size(""));
    EXPECT_EQ(size("local 8; load4; const 0; lsh; pop; const 5; pop"), size(""));
    EXPECT_GT(size(computedStore + reload), size(computedStore));

    constexpr int TEST_REGISTER = 6, SHORT_JUMP = 2;
    // The mask and the comparison with zero must merge into one test, leaving 6 + 2 = 8 bytes more
    // than the empty body.
    EXPECT_EQ(size("local 8; load4; const 8; band; const 0; eq end"), size("") + TEST_REGISTER + SHORT_JUMP);
}

}  // namespace
