// Code for procedures, calls and jumps, and the walk over all instructions.
#include <algorithm>
#include <cstddef>

#include "abi/cgame.h"
#include "abi/game_calls.h"
#include "abi/ui.h"
#include "base/error.h"
#include "vm/compiler/generator.h"
#include "vm/program.h"
#include "vm/syscall_args.h"

namespace {

constexpr value_t RESULT = {VALUE_IN_GENERAL, RAX};

// From OP_EQ to OP_GEU.
constexpr x86Condition_t INTEGER_CONDITIONS[] = {
    X86_EQUAL,         X86_NOT_EQUAL, X86_LESS,        X86_LESS_EQUAL, X86_GREATER,
    X86_GREATER_EQUAL, X86_BELOW,     X86_BELOW_EQUAL, X86_ABOVE,      X86_ABOVE_EQUAL,
};

struct roundingCalls_t {
    int32_t floor;
    int32_t ceil;
};

template <class call_t>
constexpr roundingCalls_t ROUNDING_CALLS_OF = {static_cast<int32_t>(call_t::trap_Floor),
                                               static_cast<int32_t>(call_t::trap_Ceil)};

constexpr roundingCalls_t ROUNDING_CALLS[VM_SLOT_COUNT] = {
    ROUNDING_CALLS_OF<gameSyscall_t>, ROUNDING_CALLS_OF<cgameSyscall_t>, ROUNDING_CALLS_OF<uiSyscall_t>};

constexpr x86Operand_t STACK_BOTTOM = Compiler_CallField(offsetof(compiledCall_t, stack.bottom));

x86Operand_t OpStackLimit(int depth) {
    return Compiler_CallField(offsetof(compiledCall_t, opStackLimits) + depth * sizeof(const uint32_t*));
}

// The bytes of the caller's frame that a system call reads.
constexpr int32_t SYSTEM_CALL_REACH = VM_FIRST_ARGUMENT + (SYSCALL_WORDS - 1) * VM_WORD;

// X86_SUB takes the frame, X86_ADD gives it back.
void MoveFrame(generator_t& g, x86Arithmetic_t direction) {
    if (g.frameSize == 0) {
        g.x86.ArithmeticConstant(direction, STACK_BOTTOM, -VM_WORD);
    } else {
        g.x86.ArithmeticConstant(direction, X86_Register(REG_STACK_TOP), g.frameSize);
    }
    g.x86.Op(X86_Wide(X86_LEA), REG_FRAME, X86_Indexed(REG_DATA, REG_STACK_TOP));
}

int32_t XmmHomeBytes(const generator_t& g) {
    const auto count = std::ranges::count(g.homes, VALUE_IN_XMM, [](const home_t& home) { return home.reg.kind; });
    return static_cast<int32_t>((count * VM_WORD + 7) / 8 * 8);
}

// The caller's homes are kept on the host's stack. A procedure that is not confined needs not keep them: every
// caller writes its homes to their words before the call and loads them all again after it.
void SaveHomes(generator_t& g) {
    for (const home_t& home : g.homes) {
        if (home.reg.kind == VALUE_IN_GENERAL && g.keepsCallersHomes) g.x86.Push(home.reg.number);
    }
    if (const int32_t bytes = g.keepsCallersHomes ? XmmHomeBytes(g) : 0) {
        g.x86.ArithmeticConstant(X86_SUB, X86_Register(RSP), bytes, X86_64_BITS);
        int32_t offset = 0;
        for (const home_t& home : g.homes) {
            if (home.reg.kind != VALUE_IN_XMM) continue;
            g.x86.Op(X86_MOVD_FROM_XMM, home.reg.number, X86_Memory(RSP, offset));
            offset += VM_WORD;
        }
    }
    for (const home_t& home : g.homes) {
        if (home.isArgument) Gen_LoadHome(g, home);
    }
}

void RestoreHomes(generator_t& g) {
    for (const home_t& home : g.homes) {
        if (home.isArgument && home.isWritten) Gen_StoreHome(g, home);
    }
    if (!g.keepsCallersHomes) return;
    if (const int32_t bytes = XmmHomeBytes(g)) {
        int32_t offset = 0;
        for (const home_t& home : g.homes) {
            if (home.reg.kind != VALUE_IN_XMM) continue;
            g.x86.Op(X86_MOVD_TO_XMM, home.reg.number, X86_Memory(RSP, offset));
            offset += VM_WORD;
        }
        g.x86.ArithmeticConstant(X86_ADD, X86_Register(RSP), bytes, X86_64_BITS);
    }
    for (auto home = g.homes.rbegin(); home != g.homes.rend(); ++home) {
        if (home->reg.kind == VALUE_IN_GENERAL) g.x86.Pop(home->reg.number);
    }
}

// The program stack, already lowered by the frame, against its bottom; and the op-stack against the room that the
// procedure needs.
void CheckStacks(generator_t& g, uint8_t stackTop, int maxDepth) {
    g.x86.Arithmetic(X86_CMP, stackTop, STACK_BOTTOM);
    g.x86.Jump(X86_LESS, g.routines.traps[TRAP_PROGRAM_STACK]);
    g.x86.Arithmetic(X86_CMP, REG_OP_STACK, OpStackLimit(maxDepth), X86_64_BITS);
    g.x86.Jump(X86_ABOVE, g.routines.traps[TRAP_OP_STACK]);
}

// A procedure that only returns 0 takes no frame, but its entry is checked as any other's: a frame that would not fit
// is an overflow all the same. One without a frame raises the bottom by a word, as MoveFrame does.
void ReturnAtOnce(generator_t& g, const instruction_t& enter) {
    g.next += 2;
    g.x86.Op(X86_LEA, RAX, X86_Memory(REG_STACK_TOP, enter.value == 0 ? -VM_WORD : -enter.value));
    CheckStacks(g, RAX, enter.maxDepth);
    g.x86.LoadConstant(RAX, 0);
    g.x86.Op(X86_RET);
}

void Enter(generator_t& g, const instruction_t& enter) {
    Gen_EmitRarePaths(g);
    g.homes.clear();
    if (Gen_Peek(g, 0, OP_PUSH) && Gen_Peek(g, 1, OP_LEAVE)) return ReturnAtOnce(g, enter);

    g.frameSize = enter.value;
    g.closingPush = enter.procedure;
    while (!g.code[g.closingPush + 1].endsProcedure) ++g.closingPush;
    g.homes = Compiler_ChooseHomes(g.code, enter.procedure, g.closingPush + 1);
    g.keepsCallersHomes = g.callees[enter.procedure].isConfined;

    MoveFrame(g, X86_SUB);
    CheckStacks(g, REG_STACK_TOP, enter.maxDepth);
    SaveHomes(g);
}

void Leave(generator_t& g) {
    g.operands.Move(RESULT, g.operands.Pop());
    if (g.operands.Depth() != 0) Com_Error(ERROR_DROP, "%s: opStack corrupted on OP_LEAVE", "VM_Compile");
    RestoreHomes(g);
    MoveFrame(g, X86_ADD);
    g.x86.Op(X86_RET);
}

// The homes that a callee could change through its own frame, and so are loaded again after it; `reach` as in
// Compiler_FrameReaches.
std::vector<home_t> SeenHomes(const generator_t& g, int32_t reach) {
    std::vector<home_t> seen;
    for (const home_t& home : g.homes) {
        if (home.offset < reach) seen.push_back(home);
    }
    return seen;
}

// The system calls that compiled code makes with an instruction of its own, without leaving.
std::vector<int32_t> InlinedSystemCalls(const generator_t& g) {
    const roundingCalls_t& rounding = ROUNDING_CALLS[g.vm.slot];
    if (!g.canRound) return {SYSCALL_SQRT};
    return {SYSCALL_SQRT, rounding.floor, rounding.ceil};
}

// False for a system call that has no instruction of its own.
bool InlineSystemCall(generator_t& g, int32_t number) {
    const std::vector<int32_t> inlined = InlinedSystemCalls(g);
    if (std::ranges::find(inlined, number) == inlined.end()) return false;
    const roundingCalls_t& rounding = ROUNDING_CALLS[g.vm.slot];
    const bool rounds = number == rounding.floor || number == rounding.ceil;

    const value_t reg = g.operands.Writable(Gen_LoadFloat(g, VM_FIRST_ARGUMENT), VALUE_IN_XMM);
    g.x86.Op(rounds ? X86_ROUNDSS : X86_SQRTSS, reg.number, Compiler_Operand(reg));
    if (rounds) g.x86.Byte(number == rounding.floor ? X86_ROUND_DOWN : X86_ROUND_UP);
    g.operands.Push(reg);
    return true;
}

// The callee's op-stack begins above the values that wait for its result.
void CallAboveOperands(generator_t& g, x86Label_t callee) {
    const int32_t waiting = g.operands.Depth() * VM_WORD;
    if (waiting > 0) g.x86.ArithmeticConstant(X86_ADD, X86_Register(REG_OP_STACK), waiting, X86_64_BITS);
    g.x86.Call(callee);
    if (waiting > 0) g.x86.ArithmeticConstant(X86_SUB, X86_Register(REG_OP_STACK), waiting, X86_64_BITS);
}

void Call(generator_t& g) {
    const value_t target = g.operands.Pop();
    const bool isKnown = target.kind == VALUE_CONSTANT;
    if (isKnown && target.number < 0 && InlineSystemCall(g, ~target.number)) return;

    g.operands.SaveRegisters();
    const bool isSystemCall = isKnown && target.number < 0;
    const bool isDirect = isKnown && !isSystemCall && VM_CanCall(g.code, target.number);
    const int32_t reach = isSystemCall ? SYSTEM_CALL_REACH : isDirect ? g.callees[target.number].reach : g.reachOfAny;
    const std::vector<home_t> seen = SeenHomes(g, reach);
    // A confined callee can see no more of the frames than its reach, and writes nothing that the flag would tell.
    const bool isConfined = isDirect && g.callees[target.number].isConfined;
    if (isConfined) {
        for (const home_t& home : seen) Gen_StoreHome(g, home);
    } else {
        Gen_SpillHomes(g);
    }

    if (isSystemCall) {
        g.x86.LoadConstant(RAX, ~target.number);
        g.x86.Call(g.routines.systemCall);
    } else if (isDirect) {
        CallAboveOperands(g, Gen_Label(g, target.number));
    } else {
        g.operands.Move(RESULT, target);
        CallAboveOperands(g, g.routines.dispatchCall);
    }
    // Only a confined callee keeps this procedure's registers.
    if (isConfined) {
        for (const home_t& home : seen) Gen_LoadHome(g, home);
    } else if (isSystemCall) {
        Gen_ReloadHomesIfWritten(g);
    } else {
        for (const home_t& home : g.homes) Gen_LoadHome(g, home);
    }
    g.operands.ForgetAll();
    g.operands.Push(RESULT);
}

void Jump(generator_t& g, const instruction_t& jump) {
    const value_t target = g.operands.Pop();
    g.operands.Flush();
    if (target.kind == VALUE_CONSTANT && VM_CanJump(g.code, jump, target.number))
        return g.x86.Jump(X86_ALWAYS, Gen_Label(g, target.number));

    g.operands.Move(RESULT, target);
    g.x86.Op(X86_LEA, RDX, X86_Memory(RAX, -jump.procedure));
    g.x86.ArithmeticConstant(X86_CMP, X86_Register(RDX), g.closingPush - jump.procedure);
    g.x86.Jump(X86_ABOVE, g.routines.traps[TRAP_BAD_LOCATION]);
    Compiler_EmitLanding(g.x86, g.routines, RAX, RDX, g.operands.Depth());
}

x86Condition_t CompareIntegers(generator_t& g, opcode_t op, value_t left, value_t right) {
    const value_t reg = g.operands.InRegister(left, VALUE_IN_GENERAL);
    if (right == value_t{VALUE_CONSTANT, 0}) {
        g.x86.Op(X86_TEST, reg.number, Compiler_Operand(reg));
    } else if (right.kind == VALUE_CONSTANT) {
        g.x86.ArithmeticConstant(X86_CMP, Compiler_Operand(reg), right.number);
    } else {
        g.x86.Arithmetic(X86_CMP, reg.number, g.operands.Readable(right, VALUE_IN_GENERAL));
    }
    return INTEGER_CONDITIONS[op - OP_EQ];
}

// A NaN sets the flags of "below", "equal" and "parity" all at once. So "less" is asked as "above" with the sides
// swapped, and only OP_EQF has to look at the parity.
x86Condition_t CompareFloats(generator_t& g, opcode_t op, value_t left, value_t right) {
    if (op == OP_LTF || op == OP_LEF) std::swap(left, right);
    const value_t reg = g.operands.InRegister(left, VALUE_IN_XMM);
    g.x86.Op(X86_UCOMISS, reg.number, g.operands.Readable(right, VALUE_IN_XMM));

    if (op == OP_EQF) return X86_EQUAL;
    if (op == OP_NEF) return X86_NOT_EQUAL;
    return op == OP_LTF || op == OP_GTF ? X86_ABOVE : X86_ABOVE_EQUAL;
}

void Branch(generator_t& g, const instruction_t& branch) {
    const value_t right = g.operands.Pop();
    const value_t left = g.operands.Pop();
    g.operands.Flush();

    const auto compare = Op_IsIntegerBranch(branch.op) ? CompareIntegers : CompareFloats;
    const x86Condition_t condition = compare(g, branch.op, left, right);

    // A float branch over a jump: the jump is taken exactly when the flags say the opposite, a NaN included, since
    // it makes these conditions false and their opposites true.
    const instruction_t* target = Gen_Peek(g, 0, OP_CONST);
    const instruction_t* jump = target ? Gen_Peek(g, 1, OP_JUMP) : nullptr;
    const bool isOrdering = branch.op >= OP_LTF && branch.op <= OP_GEF;
    if (isOrdering && jump && static_cast<size_t>(branch.value) == g.next + 2 &&
        VM_CanJump(g.code, *jump, static_cast<uint32_t>(target->value))) {
        g.next += 2;
        return g.x86.Jump(static_cast<x86Condition_t>(condition ^ 1), Gen_Label(g, static_cast<size_t>(target->value)));
    }
    if (branch.op != OP_EQF) return g.x86.Jump(condition, Gen_Label(g, branch.value));

    const x86Label_t unordered = g.x86.NewLabel();
    g.x86.Jump(X86_PARITY, unordered);
    g.x86.Jump(condition, Gen_Label(g, branch.value));
    g.x86.Bind(unordered);
}

// (x & mask) == 0, or != 0, needs no result. False when the OP_CONST does not begin that.
bool TestBits(generator_t& g, int32_t mask) {
    const instruction_t* zero = Gen_Peek(g, 0, OP_BAND) ? Gen_Peek(g, 1, OP_CONST) : nullptr;
    if (!zero || zero->value != 0 || !(Gen_Peek(g, 2, OP_EQ) || Gen_Peek(g, 2, OP_NE))) return false;
    const instruction_t& branch = g.code[g.next + 2];
    g.next += 3;

    const value_t value = g.operands.Pop();
    g.operands.Flush();
    g.x86.TestConstant(g.operands.Readable(value, VALUE_IN_GENERAL), mask);
    g.x86.Jump(INTEGER_CONDITIONS[branch.op - OP_EQ], Gen_Label(g, branch.value));
    return true;
}

// A result that the next instruction stores to a home may as well be computed there.
void AimAtHome(generator_t& g, const instruction_t& instruction) {
    const int below = OPCODES[instruction.op].takes;
    if (!Gen_Peek(g, 0, OP_STORE4) || g.operands.Depth() <= below) return;
    if (const std::optional<value_t> home = Gen_Home(g, g.operands.Below(below))) g.operands.Aim(*home);
}

void Generate(generator_t& g, const instruction_t& instruction) {
    if (Op_IsLoad(instruction.op) || instruction.op >= OP_SEX8) AimAtHome(g, instruction);
    if (Op_IsBranch(instruction.op)) return Branch(g, instruction);
    if (Op_IsLoad(instruction.op)) return Gen_Load(g, instruction);
    if (Op_IsStore(instruction.op)) return Gen_Store(g, instruction.op);

    switch (instruction.op) {
    case OP_UNDEF:
    case OP_IGNORE: return;
    case OP_BREAK:
        return g.x86.ArithmeticConstant(X86_ADD, Compiler_CallField(offsetof(compiledCall_t, breakCount)), 1);
    case OP_ENTER: return Enter(g, instruction);
    case OP_LEAVE: return Leave(g);
    case OP_CALL: return Call(g);
    case OP_JUMP: return Jump(g, instruction);
    case OP_PUSH: return g.operands.Push({VALUE_CONSTANT, 0});
    case OP_POP: return static_cast<void>(g.operands.Pop());
    case OP_LOCAL: return g.operands.Push({VALUE_FRAME_ADDRESS, instruction.value});
    case OP_CONST:
        if (!TestBits(g, instruction.value)) g.operands.Push({VALUE_CONSTANT, instruction.value});
        return;
    case OP_ARG: return Gen_Argument(g, instruction.value);
    case OP_BLOCK_COPY: return Gen_BlockCopy(g, instruction.value);
    default: return Gen_Arithmetic(g, instruction.op);
    }
}

}  // namespace

void Gen_Program(generator_t& g) {
    const std::vector<int32_t> reaches = Compiler_FrameReaches(g.code);
    const std::vector<int32_t> inlined = InlinedSystemCalls(g);
    const calleeRules_t rules = {reaches, g.vm.stack.bottom, SYSTEM_CALL_REACH, inlined};
    g.callees = Compiler_SurveyCallees(g.code, rules);
    g.reachOfAny = Compiler_ReachOfAny(g.callees, rules);
    while (g.next < g.code.size()) {
        const instruction_t& instruction = g.code[g.next];
        if (instruction.isTarget) {
            g.operands.Flush();
            g.operands.ForgetAll();
            g.x86.Bind(Gen_Label(g, g.next));
        }
        g.operands.BeginInstruction(static_cast<int>(g.next));
        ++g.next;
        Generate(g, instruction);
        g.operands.EndInstruction();
        if (instruction.endsProcedure) Gen_EmitRarePaths(g);
    }
    Gen_EmitRarePaths(g);
}

x86Label_t Gen_Label(const generator_t& g, size_t instruction) {
    return static_cast<x86Label_t>(static_cast<size_t>(g.firstInstruction) + instruction);
}

const instruction_t* Gen_Peek(const generator_t& g, size_t ahead, opcode_t op) {
    if (g.next + ahead >= g.code.size()) return nullptr;
    const instruction_t& instruction = g.code[g.next + ahead];
    return instruction.op == op && !instruction.isTarget ? &instruction : nullptr;
}
