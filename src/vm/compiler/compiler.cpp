// Compiling a module into a block of machine code, and calling into that block.
#include "base/bytes.h"
#include "base/error.h"
#include "base/print.h"
#include "base/scalar.h"
#include "common/state.h"
#include "vm/compiler/generator.h"
#include "vm/program.h"

namespace {

// The trap for the program stack has its text where the interpreter's is.
constexpr const char* TRAP_MESSAGES[TRAP_COUNT] = {
    nullptr,
    nullptr,
    "program tried to overflow opcode stack",
    "program tried to execute code at bad location inside VM",
    "program tried to execute code outside VM",
    "program tried to read out of data segment",
    "program tried to write out of data segment",
    VM_BAD_DIVISION,
    "unproven access",
};

// Read once for each VM_Compile and handed to the generator, so a change affects only modules
// compiled afterwards.
bool confirmsAccesses = false;

constexpr uint32_t OP_STACK_SENTINEL = 0x5afe57ac;

// Where the landing table begins in the block: the code length rounded up to a multiple of the
// entry size. VM_Compile places the table with this and VM_CallCompiled finds it again from
// vm.codeLength alone, so both must go on using it.
size_t LandingsOffset(size_t codeLength) {
    return Math_RoundUp(codeLength, sizeof(landing_t));
}

// Padding may have been listed as a target, but there is no code behind it.
void WriteLandings(const generator_t& g, std::span<uint8_t> block, size_t offset) {
    for (size_t i = 0; i < g.code.size(); ++i) {
        const instruction_t& instruction = g.code[i];
        // Every instruction gets an entry, so the table can be indexed by instruction number;
        // those that are no target keep the default one.
        landing_t landing;
        if (instruction.isTarget && instruction.procedure != NO_PROCEDURE) {
            // Counted from the start of the table, not of the block. The code lies in front of the
            // table, so the result is negative: a label at 64 with the table at 4096 gives -4032.
            landing.offset = static_cast<int32_t>(g.x86.OffsetOf(Gen_Label(g, i)) - offset);
            landing.kind = instruction.op == OP_ENTER ? landing_t::PROCEDURE : instruction.depth;
        }
        Bytes_Store(&block[offset + i * sizeof landing], landing);
    }
}

// No exception may leave this function, being noexcept, so it is parked in the call record and
// RaiseTrap throws it again once the machine code has returned.
int32_t ServeSystemCall(compiledCall_t& call, int32_t number) noexcept {
    try {
        return VM_ServeSystemCall(*call.vm, number, call.stack);
    } catch (...) {
        *call.exception = std::current_exception();
        call.trap = TRAP_EXCEPTION;
        return 0;
    }
}

void RaiseTrap(const compiledCall_t& call) {
    if (call.trap == TRAP_EXCEPTION) std::rethrow_exception(*call.exception);
    if (call.trap == TRAP_PROGRAM_STACK) VM_StackOverflow(*call.vm);
    if (call.trap != TRAP_NONE) Com_Error(ERROR_DROP, "%s", TRAP_MESSAGES[call.trap]);
}

}  // namespace

void VM_ConfirmAccesses(bool confirm) {
    confirmsAccesses = confirm;
}

bool VM_Compile(vm_t& vm, std::span<const uint8_t> code) {
    std::vector<instruction_t> program;
    if (const std::string error = VM_BuildProgram(vm, code, program); !error.empty()) {
        Com_Printf("VM_CompileX86 error: %s\n", error.c_str());
        return false;
    }
    VM_RewriteReturnedCalls(program);

    X86Encoder x86;
    generator_t generator{
        vm, program, com.vm_rtChecks->intValue, (Com_CpuFeatures() & CPU_SSE41) != 0, confirmsAccesses, x86};
    Gen_Program(generator);
    const size_t codeLength = x86.Finish();
    const size_t landings = LandingsOffset(codeLength);
    // Bounds the distances that the landings store as int32_t, and with them the cast of
    // codeLength below.
    if (landings > INT32_MAX) Com_Error(ERROR_DROP, "VM_CompileX86 error: %s\n", "bad jump size");

    const std::span<uint8_t> block = Sys_AllocateCode(landings + program.size() * sizeof(landing_t));
    if (block.empty()) Com_Error(ERROR_FATAL, "VM_CompileX86: VirtualAlloc failed");
    x86.CopyTo(block);
    WriteLandings(generator, block, landings);
    // Code and table must both be in place before this. The module takes the block only after it
    // succeeds, so on failure the block is freed here.
    if (!Sys_SealCode(block)) {
        Sys_FreeCode(block);
        Com_Printf("^3VM_CompileX86: VirtualProtect failed\n");
        return false;
    }

    vm.machineCode = block;
    vm.codeLength = static_cast<int32_t>(codeLength);
    Com_Printf("VM file %s compiled to %i bytes of code\n", vm.name, vm.codeLength);
    return true;
}

int32_t VM_CallCompiled(vm_t& vm) {
    uint32_t opStack[1 + VM_OP_STACK_VALUES];
    opStack[0] = OP_STACK_SENTINEL;
    const int32_t stackTop = vm.stack.top;

    std::exception_ptr exception;
    compiledCall_t call = {
        .data = vm.data,
        .landings = reinterpret_cast<const landing_t*>(&vm.machineCode[LandingsOffset(vm.codeLength)]),
        .opStack = opStack,
        .serveSystemCall = ServeSystemCall,
        .stack = vm.stack,
        .vm = &vm,
        .exception = &exception,
    };
    // The highest position from which `depth` more words still fit. With room for 1024 values,
    // depth 3 gives opStack + 1021, and three words further is the last element.
    for (size_t depth = 0; depth < call.opStackLimits.size(); ++depth)
        call.opStackLimits[depth] = opStack + VM_OP_STACK_VALUES - depth;
    const int32_t result = reinterpret_cast<compiledEntry_t>(vm.machineCode.data())(call);
    // Added before RaiseTrap, which may throw, so the count is kept for a call that trapped too.
    vm.breakCount += call.breakCount;
    RaiseTrap(call);

    if (opStack[0] != OP_STACK_SENTINEL)
        Com_Error(ERROR_DROP, "%s(%s): opStack corrupted in compiled code", "VM_CallCompiled", vm.name);
    if (call.stack.top != stackTop)
        Com_Error(ERROR_DROP, "%s(%s): programStack corrupted in compiled code", "VM_CallCompiled", vm.name);
    return result;
}
