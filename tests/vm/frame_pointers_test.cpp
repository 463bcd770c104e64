// Loads through pointers into a frame whose words compiled code keeps in registers, with the data check and without.
#include <gmock/gmock.h>

#include "base/text.h"
#include "common/cvar.h"
#include "vm/fixtures/test_vm.h"
#include "vm/vm.h"

namespace {

constexpr int32_t ENTRY_FRAME = 24;  // what the engine's call puts below the top of the stack
constexpr int32_t FRAME = 52;
constexpr int32_t KEPT_WORD = 28;  // named in the loop, so that a register keeps it

// The pointer in the data leads to the word below the kept one.
std::string WithAPointer(const std::string& body, int32_t stackTop) {
    return Str_Format("proc main %i; local 28; const 128; store4; %s;"
                      "local 44; const 3; store4; again: goto counted; unused: local 28; const 8; store4; counted: "
                      "local 44; local 44; load4; const 1; sub; store4; local 44; load4; const 0; gti again;"
                      "local 28; load4; return; endproc; data pointer; word %i",
                      FRAME, body.c_str(), stackTop - ENTRY_FRAME - FRAME + KEPT_WORD - VM_WORD);
}

// Without the check the address is masked in a register of its own, not in the one that keeps the word that the
// loaded value goes to: that word is written to the frame before the load, which reads it.
TEST(FramePointers, ALoadThroughAPointerIntoTheKeptWordItGoesTo) {
    TestVm core;
    const int32_t stackTop = core.Assemble("proc main 8; endproc", VMI_BYTECODE)->stack.top;
    const std::string source = WithAPointer("local 28; const pointer; load4; const 4; add; load4; store4", stackTop);
    for (const char* checks : {"15", "0"}) {
        Cvar_Set("vm_rtChecks", checks);
        EXPECT_EQ(VM_Call(core.Assemble(source, VMI_BYTECODE), 0), 128);
        EXPECT_EQ(VM_Call(core.Assemble(source, VMI_COMPILED), 0), 128) << "vm_rtChecks " << checks;
    }
    Cvar_Set("vm_rtChecks", "15");
}

}  // namespace
