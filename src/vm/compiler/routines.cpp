/*
 * Emits the code that a module's procedures share: the way in from the host and out again, the
 * traps, computed calls, system calls and block copies. The entry saves the host's registers,
 * loads the fixed ones from the call's record and calls the main procedure. A normal return, a
 * trap and a failed system call meet at `leave`, which takes the stack pointer from the record and
 * so works from any depth.
 */
#include "vm/compiler/routines.h"

#include <algorithm>
#include <cstddef>

namespace {

// All that either calling convention wants preserved and compiled code uses.
constexpr std::array SAVED_REGISTERS = {RBP, RBX, RSI, RDI, R12, R13, R14, R15};

constexpr int32_t HOST_STACK_ALIGNMENT = 16;
constexpr int32_t XMM_BYTES = 16;
constexpr int32_t HOST_XMM_BYTES = HOME_XMM_COUNT * XMM_BYTES;

// The homes that the host need not keep across a call of it. Of an xmm register only the low word counts here.
constexpr std::array VOLATILE_HOMES = {R9, R10, R11};
// A multiple of 16, which keeps the stack's alignment as it was.
constexpr int32_t HOME_XMM_BYTES = (HOME_XMM_COUNT * VM_WORD + XMM_BYTES - 1) / XMM_BYTES * XMM_BYTES;

constexpr x86Operand_t STACK_TOP = Compiler_CallField(offsetof(compiledCall_t, stack.top));
constexpr x86Operand_t HOST_STACK = Compiler_CallField(offsetof(compiledCall_t, hostStack));
constexpr x86Operand_t TRAP = Compiler_CallField(offsetof(compiledCall_t, trap));

// The host may want all of an xmm register kept.
void SaveHostXmm(X86Encoder& x86) {
    // On entry RSP is 8 off a multiple of 16, and eight pushes and these 12 * 16 = 192 bytes leave
    // it so, hence the unaligned moves.
    x86.ArithmeticConstant(X86_SUB, X86_Register(RSP), HOST_XMM_BYTES, X86_64_BITS);
    for (uint8_t i = 0; i < HOME_XMM_COUNT; ++i)
        x86.Op(X86_MOVUPS_STORE, FIRST_HOME_XMM + i, X86_Memory(RSP, i * XMM_BYTES));
}

void RestoreHostXmm(X86Encoder& x86) {
    for (uint8_t i = 0; i < HOME_XMM_COUNT; ++i) x86.Op(X86_MOVUPS, FIRST_HOME_XMM + i, X86_Memory(RSP, i * XMM_BYTES));
    x86.ArithmeticConstant(X86_ADD, X86_Register(RSP), HOST_XMM_BYTES, X86_64_BITS);
}

void EmitEntry(X86Encoder& x86, const routines_t& routines, x86Label_t mainProcedure) {
    for (const generalRegister_t reg : SAVED_REGISTERS) x86.Push(reg);
    SaveHostXmm(x86);
    // REG_CALL is set first, since the record is reached through it, and since the argument may
    // arrive in RDI, which becomes REG_OP_STACK below.
    x86.Op(X86_Wide(X86_MOV), REG_CALL, X86_Register(Sys_CallingConvention().firstArgument));
    x86.Op(X86_Wide(X86_STORE), RSP, HOST_STACK);

    x86.Op(X86_Wide(X86_MOV), REG_DATA, Compiler_CallField(offsetof(compiledCall_t, data)));
    x86.Op(X86_Wide(X86_MOV), REG_OP_STACK, Compiler_CallField(offsetof(compiledCall_t, opStack)));
    x86.Op(X86_MOV, REG_STACK_TOP, STACK_TOP);

    x86.Call(mainProcedure);
    // A trap jumps past this, so the record then keeps the top that was last stored. EAX stays
    // untouched down to the RET and carries the result out.
    x86.Op(X86_STORE, REG_STACK_TOP, STACK_TOP);

    x86.Bind(routines.leave);
    x86.Op(X86_Wide(X86_MOV), RSP, HOST_STACK);
    RestoreHostXmm(x86);
    std::for_each(SAVED_REGISTERS.rbegin(), SAVED_REGISTERS.rend(), [&](generalRegister_t reg) { x86.Pop(reg); });
    x86.Op(X86_RET);
}

void EmitTraps(X86Encoder& x86, const routines_t& routines) {
    // TRAP_NONE and TRAP_EXCEPTION get no stub, so their labels must not be jumped to; the
    // system-call stub finds an exception in the record.
    for (int trap = TRAP_NONE + 1; trap < TRAP_EXCEPTION; ++trap) {
        x86.Bind(routines.traps[trap]);
        x86.StoreConstant(TRAP, trap);
        x86.Jump(X86_ALWAYS, routines.leave);
    }
}

// It runs on into the stub for system calls.
void EmitDispatcher(X86Encoder& x86, const routines_t& routines, int32_t instructionCount) {
    const x86Label_t isNegative = x86.NewLabel();
    x86.Bind(routines.dispatchCall);
    x86.Op(X86_TEST, RAX, X86_Register(RAX));
    x86.Jump(X86_SIGN, isNegative);

    // This must precede the landing, which uses EAX as an index. Of 100 instructions, number 99
    // passes and 100 traps.
    x86.ArithmeticConstant(X86_CMP, X86_Register(RAX), instructionCount);
    x86.Jump(X86_ABOVE_EQUAL, routines.traps[TRAP_OUTSIDE_CODE]);
    // It ends in a jump, so the return address of the dispatcher's caller stays on top and the
    // procedure returns there.
    Compiler_EmitLanding(x86, routines, RAX, RDX, landing_t::PROCEDURE);

    x86.Bind(isNegative);
    // System calls are numbered by complement: -1 becomes 0, -2 becomes 1.
    x86.Op(X86_NOT, X86_Register(RAX));
}

// Procedures do not keep the host's stack aligned, so this does it for the one call that needs it.
void EmitSystemCall(X86Encoder& x86, const routines_t& routines) {
    const callingConvention_t& convention = Sys_CallingConvention();
    x86.Bind(routines.systemCall);
    // Under System V, RSI and RDI carry the arguments and are not preserved, so both are put away
    // before the call.
    x86.Op(X86_STORE, REG_STACK_TOP, STACK_TOP);
    x86.Push(REG_OP_STACK);
    for (const generalRegister_t reg : VOLATILE_HOMES) x86.Push(reg);
    x86.ArithmeticConstant(X86_SUB, X86_Register(RSP), HOME_XMM_BYTES, X86_64_BITS);
    for (uint8_t i = 0; i < HOME_XMM_COUNT; ++i)
        x86.Op(X86_MOVD_FROM_XMM, FIRST_HOME_XMM + i, X86_Memory(RSP, i * VM_WORD));

    // Aligning drops an unknown number of bytes, so the old RSP waits in REG_FRAME, which both
    // conventions preserve.
    x86.Op(X86_Wide(X86_MOV), REG_FRAME, X86_Register(RSP));
    x86.ArithmeticConstant(X86_AND, X86_Register(RSP), -HOST_STACK_ALIGNMENT, X86_64_BITS);
    // Taken after the alignment, so calleeSpace has to be a multiple of 16 for the call to see an
    // aligned stack.
    x86.ArithmeticConstant(X86_SUB, X86_Register(RSP), convention.calleeSpace, X86_64_BITS);
    x86.Op(X86_Wide(X86_MOV), convention.firstArgument, X86_Register(REG_CALL));
    x86.Op(X86_MOV, convention.secondArgument, X86_Register(RAX));
    x86.Op(X86_CALL_INDIRECT, Compiler_CallField(offsetof(compiledCall_t, serveSystemCall)));
    x86.Op(X86_Wide(X86_MOV), RSP, X86_Register(REG_FRAME));

    // On a trap the pushed registers are left behind, as `leave` resets RSP. The compare is made
    // in memory, since EAX holds the result.
    x86.ArithmeticConstant(X86_CMP, TRAP, TRAP_NONE);
    x86.Jump(X86_NOT_EQUAL, routines.leave);
    // The handler may have written anything, the frames too.
    x86.StoreConstant(Compiler_CallField(offsetof(compiledCall_t, framesWritten)), 1);

    for (uint8_t i = 0; i < HOME_XMM_COUNT; ++i)
        x86.Op(X86_MOVD_TO_XMM, FIRST_HOME_XMM + i, X86_Memory(RSP, i * VM_WORD));
    x86.ArithmeticConstant(X86_ADD, X86_Register(RSP), HOME_XMM_BYTES, X86_64_BITS);
    std::for_each(VOLATILE_HOMES.rbegin(), VOLATILE_HOMES.rend(), [&](generalRegister_t reg) { x86.Pop(reg); });
    x86.Pop(REG_OP_STACK);
    x86.Op(X86_MOV, REG_STACK_TOP, STACK_TOP);
    // This needs the upper half of REG_STACK_TOP clear, as the 32-bit load before it leaves it.
    x86.Op(X86_Wide(X86_LEA), REG_FRAME, X86_Indexed(REG_DATA, REG_STACK_TOP));
    x86.Op(X86_MOV, RAX, X86_Register(RAX));  // the upper half is undefined, and the result may serve as an address
    x86.Op(X86_RET);
}

// Copies units of `size` bytes while ECX has that many left, upwards or downwards.
void EmitCopyLoop(X86Encoder& x86, int32_t size, x86Arithmetic_t direction) {
    const x86Label_t again = x86.NewLabel();
    const x86Label_t test = x86.NewLabel();
    // Downwards, the registers point just past the unit that is next.
    const int32_t offset = direction == X86_ADD ? 0 : -size;
    x86.Jump(X86_ALWAYS, test);

    x86.Bind(again);
    x86.Op(size == 1 ? X86_MOVZX8 : X86_MOV, R8, X86_Indexed(REG_DATA, RDX, 1, offset));
    x86.Op(size == 1 ? X86_STORE8 : X86_STORE, R8, X86_Indexed(REG_DATA, RAX, 1, offset));
    x86.ArithmeticConstant(direction, X86_Register(RDX), size);
    x86.ArithmeticConstant(direction, X86_Register(RAX), size);
    x86.ArithmeticConstant(X86_SUB, X86_Register(RCX), size);

    x86.Bind(test);
    x86.ArithmeticConstant(X86_CMP, X86_Register(RCX), size);
    x86.Jump(X86_ABOVE_EQUAL, again);
}

// The words go first and leave at most three bytes for the second loop: 11 bytes are two words and
// three bytes.
void EmitCopy(X86Encoder& x86, x86Arithmetic_t direction) {
    EmitCopyLoop(x86, VM_WORD, direction);
    EmitCopyLoop(x86, 1, direction);
    x86.Op(X86_RET);
}

// As memmove, cut where either range would leave the region.
void EmitBlockCopy(X86Encoder& x86, const routines_t& routines, uint32_t dataMask) {
    x86.Bind(routines.blockCopy);
    for (const generalRegister_t address : {RAX, RDX}) {
        x86.ArithmeticConstant(X86_AND, X86_Register(address), static_cast<int32_t>(dataMask));
        // R8 gets the distance to the region's end, and ECX is cut to it, unsigned, so a negative
        // count is cut too. With a mask of 0xFFFF, address 0xFFF0 turns a count of 64 into 16.
        x86.LoadConstant(R8, static_cast<int32_t>(dataMask + 1));
        x86.Arithmetic(X86_SUB, R8, X86_Register(address));
        x86.Arithmetic(X86_CMP, RCX, X86_Register(R8));
        x86.Op(X86_CMOVA, RCX, X86_Register(R8));
    }

    const x86Label_t belowTheFrames = x86.NewLabel();
    // The frames begin at REG_STACK_TOP, so a copy that ends exactly there has not touched them.
    x86.Op(X86_LEA, R8, X86_Indexed(RAX, RCX));
    x86.Arithmetic(X86_CMP, R8, X86_Register(REG_STACK_TOP));
    x86.Jump(X86_BELOW_EQUAL, belowTheFrames);
    x86.StoreConstant(Compiler_CallField(offsetof(compiledCall_t, framesWritten)), 1);
    x86.Bind(belowTheFrames);

    const x86Label_t destinationInsideSource = x86.NewLabel();
    x86.Op(X86_MOV, R8, X86_Register(RAX));
    // From source 100 to destination 104, the difference 4 is below a count of 16, so the copy
    // runs downwards and reads bytes before overwriting them. For destination 96 it wraps to a
    // huge number, and the copy runs upwards.
    x86.Arithmetic(X86_SUB, R8, X86_Register(RDX));
    x86.Arithmetic(X86_CMP, R8, X86_Register(RCX));
    x86.Jump(X86_BELOW, destinationInsideSource);
    EmitCopy(x86, X86_ADD);

    x86.Bind(destinationInsideSource);
    for (const generalRegister_t address : {RAX, RDX}) x86.Arithmetic(X86_ADD, address, X86_Register(RCX));
    EmitCopy(x86, X86_SUB);
}

}  // namespace

routines_t Compiler_EmitRoutines(X86Encoder& x86, x86Label_t mainProcedure, int32_t instructionCount,
                                 uint32_t dataMask) {
    routines_t routines = {x86.NewLabel(), x86.NewLabel(), x86.NewLabel(), x86.NewLabel()};
    for (x86Label_t& trap : routines.traps) trap = x86.NewLabel();

    // The entry has to come first, as the engine calls the start of the code.
    EmitEntry(x86, routines, mainProcedure);
    EmitTraps(x86, routines);
    EmitDispatcher(x86, routines, instructionCount);
    EmitSystemCall(x86, routines);
    EmitBlockCopy(x86, routines, dataMask);
    return routines;
}

// The number in `reg` must already be below the instruction count and have a clear upper half,
// since it indexes the landings as 64 bits.
void Compiler_EmitLanding(X86Encoder& x86, const routines_t& routines, uint8_t reg, uint8_t spare, int32_t kind) {
    x86.Op(X86_Wide(X86_MOV), spare, Compiler_CallField(offsetof(compiledCall_t, landings)));
    // The kind is compared before the next load overwrites `reg`. A jump made at op-stack depth 2
    // traps on a landing of depth 3.
    x86.ArithmeticConstant(X86_CMP, X86_Indexed(spare, reg, sizeof(landing_t), offsetof(landing_t, kind)), kind);
    x86.Jump(X86_NOT_EQUAL, routines.traps[TRAP_BAD_LOCATION]);

    // The landings lie behind the code, so the offsets are negative and need the sign extension.
    x86.Op(X86_MOVSXD, reg, X86_Indexed(spare, reg, sizeof(landing_t), offsetof(landing_t, offset)));
    x86.Arithmetic(X86_ADD, reg, X86_Register(spare), X86_64_BITS);
    x86.Op(X86_JUMP_INDIRECT, X86_Register(reg));
}
