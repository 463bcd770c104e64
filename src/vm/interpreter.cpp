// The interpreter, which is also the definition of what each opcode does.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/bytes.h"
#include "base/error.h"
#include "base/print.h"
#include "base/scalar.h"
#include "common/hunk.h"
#include "vm/program.h"

namespace {

// One call from the engine. It is small enough to live in registers, the top of the op-stack included.
struct machine_t {
    vm_t& vm;
    uint8_t* data;
    // One less than the size of the data region; it is ANDed with addresses taken off the
    // op-stack.
    uint32_t mask;
    const instruction_t* code;
    const instruction_t* next;
    programStack_t stack;

    // With n values held, this is the last of them and `below` points at entry n of the array.
    // With none it is a filler, which the first Push spills into entry 1.
    uint32_t top;
    uint32_t* below;  // the value under `top`
    const uint32_t* limit;
};

// C++ leaves a shift by 32 or more undefined; this keeps the low five bits, so 33 shifts by 1.
constexpr uint32_t SHIFT_MASK = 31;
constexpr uint32_t SIGN_BIT = 0x80000000;

int32_t Int(uint32_t word) {
    return static_cast<int32_t>(word);
}
float Float(uint32_t word) {
    return std::bit_cast<float>(word);
}
uint32_t Word(float value) {
    return std::bit_cast<uint32_t>(value);
}

// Has no bounds check: Enter has made sure of room for the whole procedure.
[[gnu::always_inline]] inline void Push(machine_t& m, uint32_t value) {
    *++m.below = m.top;
    m.top = value;
}

[[gnu::always_inline]] inline uint32_t Pop(machine_t& m) {
    const uint32_t value = m.top;
    // NOLINTNEXTLINE(clang-analyzer-core.uninitialized.Assign): the verifier refuses pops of what was never pushed
    m.top = *m.below--;
    return value;
}

// Replaces the two top values.
[[gnu::always_inline]] inline void Combine(machine_t& m, uint32_t result) {
    --m.below;
    m.top = result;
}

// With 5, 6 and 7 pushed, 7 is in `top` and 6 under it; 5 becomes the top again. With just two
// values the filler does.
[[gnu::always_inline]] inline void DropTwo(machine_t& m) {
    // NOLINTNEXTLINE(clang-analyzer-core.uninitialized.Assign): the verifier refuses pops of what was never pushed
    m.top = m.below[-1];
    m.below -= 2;
}

// `taken` was worked out before the operands go. If it is false, `next` already points at the
// following instruction.
[[gnu::always_inline]] inline void Branch(machine_t& m, bool taken, int32_t target) {
    DropTwo(m);
    if (taken) m.next = m.code + target;
}

// The address lies under the value. Masking bounds only where the access starts; a word stored at
// the region's last byte runs three bytes into the guard bytes.
template <class T>
[[gnu::always_inline]] inline void Store(machine_t& m) {
    Bytes_Store(m.data + (*m.below & m.mask), static_cast<T>(m.top));
    DropTwo(m);
}

[[gnu::always_inline]] inline void PushAddress(machine_t& m, int32_t offset) {
    Push(m, Math_WrapAdd(m.stack.top, offset));
}

// The verifier has kept the offset inside the frame and its arguments.
[[gnu::always_inline]] inline void PushLocal(machine_t& m, int32_t offset) {
    Push(m, Bytes_Load<uint32_t>(m.data + m.stack.top + offset));
}

// The slot depends on the room left, so Call must write it before the callee's Enter moves the
// bounds, and Leave must put them back before it reads.
[[gnu::always_inline]] inline const instruction_t*& ReturnPoint(const machine_t& m) {
    return m.vm.returnPoints[static_cast<uint32_t>(m.stack.top - m.stack.bottom) / VM_WORD];
}

[[gnu::always_inline]] inline void Enter(machine_t& m, const instruction_t& enter) {
    m.stack.top -= enter.value;
    // Without this a frameless procedure would share its caller's slot, and a call of its own
    // would overwrite the way back.
    if (enter.value == 0) m.stack.bottom += VM_WORD;
    if (m.stack.top < m.stack.bottom) VM_StackOverflow(m.vm);
    // One check covers every Push in the procedure. With `below` at entry 500 of 511 there is room
    // for 11 values, so a maxDepth of 12 is refused.
    if (m.limit - m.below < enter.maxDepth) Com_Error(ERROR_DROP, "VM opStack overflow");
    if (!m.vm.symbols.empty()) VM_CountCall(m.vm, enter.procedure);
}

[[gnu::always_inline]] inline void Leave(machine_t& m, int32_t frameSize) {
    m.stack.top += frameSize;
    if (frameSize == 0) m.stack.bottom -= VM_WORD;
    m.next = ReturnPoint(m);
}

// A negative number is a system call: -1 asks for 0, -5 for 4. Its result takes the number's place
// in `top`. Otherwise the number is an instruction's, and is popped before the callee starts.
[[gnu::always_inline]] inline void Call(machine_t& m) {
    if (Int(m.top) < 0) {
        m.top = VM_ServeSystemCall(m.vm, Int(~m.top), m.stack);
        return;
    }
    if (!VM_CanCall(m.vm.instructions, m.top)) Com_Error(ERROR_DROP, "VM program counter out of range in OP_CALL");
    ReturnPoint(m) = m.next;
    m.next = m.code + Pop(m);
}

// The target comes from the op-stack, so it is checked each time, and before Pop, which takes it
// away.
[[gnu::always_inline]] inline void Jump(machine_t& m, const instruction_t& jump) {
    if (!VM_CanJump(m.vm.instructions, jump, m.top))
        Com_Error(ERROR_DROP, "VM program counter out of range in OP_JUMP");
    m.next = m.code + Pop(m);
}

// As memmove, cut where either range would leave the region.
[[gnu::always_inline]] inline void CopyBlock(machine_t& m, uint32_t count) {
    const uint32_t source = Pop(m) & m.mask;
    const uint32_t dest = Pop(m) & m.mask;
    // The higher start decides how much fits: with a mask of 0xFFFF, a source of 0xFFF0 and a
    // lower destination, 64 bytes are cut to 16.
    std::memmove(m.data + dest, m.data + source, std::min(count, m.mask + 1 - std::max(source, dest)));
}

uint32_t Divisor(uint32_t divisor) {
    if (divisor == 0) Com_Error(ERROR_DROP, "%s", VM_BAD_DIVISION);
    return divisor;
}

// INT32_MIN / -1 would be 2^31, which int32_t cannot hold. It is treated as a zero divisor, so
// that it drops with the same message, for the remainder too.
int32_t SignedDivisor(uint32_t dividend, uint32_t divisor) {
    return Int(Divisor(Int(dividend) == INT32_MIN && Int(divisor) == -1 ? 0 : divisor));
}

// Of two NaNs the processor passes on the left one, and a C++ compiler is free to swap the sides of + and *.
float RightOperand(uint32_t left, uint32_t right) {
    // With a NaN on the left both sides become that NaN, so their order no longer matters.
    return Float(std::isnan(Float(left)) ? left : right);
}

// False once the entry procedure has returned.
[[gnu::always_inline]] inline bool Step(machine_t& m) {
    const instruction_t& instruction = *m.next++;
    const int32_t value = instruction.value;
    // Read for every opcode, even with nothing on the op-stack; entry 0 exists for that.
    const uint32_t a = *m.below;
    const uint32_t b = m.top;

    // clang-format off
    switch (instruction.op) {
    case OP_UNDEF: break;
    case OP_IGNORE: m.next += value; break;
    case OP_BREAK: ++m.vm.breakCount; break;
    case OP_ENTER: Enter(m, instruction); break;
    case OP_LEAVE: Leave(m, value); return m.next != nullptr;
    case OP_CALL: Call(m); break;
    case OP_PUSH: Push(m, 0); break;
    case OP_POP: Pop(m); break;
    case OP_CONST: Push(m, value); break;
    case OP_LOCAL: PushAddress(m, value); break;
    case OP_JUMP: Jump(m, instruction); break;

    case OP_EQ: Branch(m, a == b, value); break;
    case OP_NE: Branch(m, a != b, value); break;
    case OP_LTI: Branch(m, Int(a) < Int(b), value); break;
    case OP_LEI: Branch(m, Int(a) <= Int(b), value); break;
    case OP_GTI: Branch(m, Int(a) > Int(b), value); break;
    case OP_GEI: Branch(m, Int(a) >= Int(b), value); break;
    case OP_LTU: Branch(m, a < b, value); break;
    case OP_LEU: Branch(m, a <= b, value); break;
    case OP_GTU: Branch(m, a > b, value); break;
    case OP_GEU: Branch(m, a >= b, value); break;
    case OP_EQF: Branch(m, Float(a) == Float(b), value); break;
    case OP_NEF: Branch(m, std::islessgreater(Float(a), Float(b)), value); break;  // unlike !=, not for a NaN
    case OP_LTF: Branch(m, Float(a) < Float(b), value); break;
    case OP_LEF: Branch(m, Float(a) <= Float(b), value); break;
    case OP_GTF: Branch(m, Float(a) > Float(b), value); break;
    case OP_GEF: Branch(m, Float(a) >= Float(b), value); break;

    case OP_LOAD1: m.top = m.data[b & m.mask]; break;
    case OP_LOAD2: m.top = Bytes_Load<uint16_t>(m.data + (b & m.mask)); break;
    case OP_LOAD4: m.top = Bytes_Load<uint32_t>(m.data + (b & m.mask)); break;
    case OP_STORE1: Store<uint8_t>(m); break;
    case OP_STORE2: Store<uint16_t>(m); break;
    case OP_STORE4: Store<uint32_t>(m); break;
    case OP_ARG: Bytes_Store(m.data + m.stack.top + value, Pop(m)); break;
    case OP_BLOCK_COPY: CopyBlock(m, value); break;

    // Widens through the sign: 0x80 becomes 0xFFFFFF80. OP_LOAD1 fills with zeros.
    case OP_SEX8: m.top = static_cast<int8_t>(b); break;
    case OP_SEX16: m.top = static_cast<int16_t>(b); break;
    case OP_NEGI: m.top = -b; break;
    case OP_ADD: Combine(m, a + b); break;
    case OP_SUB: Combine(m, a - b); break;
    case OP_DIVI: Combine(m, Int(a) / SignedDivisor(a, b)); break;
    case OP_DIVU: Combine(m, a / Divisor(b)); break;
    case OP_MODI: Combine(m, Int(a) % SignedDivisor(a, b)); break;
    case OP_MODU: Combine(m, a % Divisor(b)); break;
    case OP_MULI: case OP_MULU: Combine(m, a * b); break;
    case OP_BAND: Combine(m, a & b); break;
    case OP_BOR: Combine(m, a | b); break;
    case OP_BXOR: Combine(m, a ^ b); break;
    case OP_BCOM: m.top = ~b; break;
    case OP_LSH: Combine(m, a << (b & SHIFT_MASK)); break;
    // Copies of the sign come in from the left: -8 by 1 gives -4, where OP_RSHU gives 0x7FFFFFFC.
    case OP_RSHI: Combine(m, Int(a) >> (b & SHIFT_MASK)); break;
    case OP_RSHU: Combine(m, a >> (b & SHIFT_MASK)); break;

    case OP_NEGF: m.top = b ^ SIGN_BIT; break;
    case OP_ADDF: Combine(m, Word(Float(a) + RightOperand(a, b))); break;
    case OP_SUBF: Combine(m, Word(Float(a) - Float(b))); break;
    // NOLINTNEXTLINE(clang-analyzer-core.DivideZero): floats divide by zero to an infinity, as the processor does
    case OP_DIVF: Combine(m, Word(Float(a) / Float(b))); break;
    case OP_MULF: Combine(m, Word(Float(a) * RightOperand(a, b))); break;
    case OP_CVIF: m.top = Word(static_cast<float>(Int(b))); break;
    case OP_CVFI: m.top = Math_FloatToInt(Float(b)); break;

    // Fused instructions: `next` is at the second of the group, whose own operands are still
    // there. It then moves past the rest.
    case OP_LOCAL_LOAD4: PushLocal(m, value); m.next += 1; break;
    case OP_LOCAL_LOAD4_CONST: PushLocal(m, value); Push(m, m.next[1].value); m.next += 2; break;
    case OP_LOCAL_LOCAL: PushAddress(m, value); PushAddress(m, m.next->value); m.next += 1; break;
    case OP_LOCAL_LOCAL_LOAD4: PushAddress(m, value); PushLocal(m, m.next->value); m.next += 2; break;
    }
    // clang-format on
    return true;
}

// Returns the number of instructions that the first one now stands for. The others stay as they are, so a jump into
// their midst is sound.
size_t Fuse(std::span<instruction_t> code) {
    // LOCAL 8, LOAD4, CONST 5 becomes OP_LOCAL_LOAD4_CONST 8 with the two behind it untouched, and
    // gives 3.
    opcode_t& op = code[0].op;
    if (op != OP_LOCAL || (code[1].op != OP_LOAD4 && code[1].op != OP_LOCAL)) return 1;

    if (code[1].op == OP_LOAD4) {
        op = code[2].op == OP_CONST ? OP_LOCAL_LOAD4_CONST : OP_LOCAL_LOAD4;
    } else {
        op = code[2].op == OP_LOAD4 ? OP_LOCAL_LOCAL_LOAD4 : OP_LOCAL_LOCAL;
    }
    return op == OP_LOCAL_LOAD4 || op == OP_LOCAL_LOCAL ? 2 : 3;
}

}  // namespace

bool VM_PrepareInterpreter2(vm_t& vm, std::span<const uint8_t> code) {
    std::vector<instruction_t> program;
    if (const std::string error = VM_BuildProgram(vm, code, program); !error.empty()) {
        Com_Printf("VM_PrepareInterpreter2 error: %s\n", error.c_str());
        return false;
    }
    // Comes after the rewrites, as those look for the plain opcodes.
    for (size_t i = 0; i < program.size();) i += Fuse(std::span{program}.subspan(i));

    vm.returnPoints = Hunk_AllocArray<const instruction_t*>(VM_PROGRAM_STACK / VM_WORD, HUNK_HIGH);
    vm.instructions = Hunk_AllocArray<instruction_t>(program.size(), HUNK_HIGH);
    std::copy(program.begin(), program.end(), vm.instructions.begin());
    return true;
}

int32_t VM_CallInterpreted2(vm_t& vm) {
    uint32_t opStack[1 + VM_OP_STACK_VALUES];
    opStack[0] = 0;

    const instruction_t* code = vm.instructions.data();
    machine_t machine{vm, vm.data, vm.dataMask, code, code, vm.stack, 0, opStack, opStack + VM_OP_STACK_VALUES};
    // Leave finds this null when the entry procedure returns, and Step's result then ends the
    // loop.
    ReturnPoint(machine) = nullptr;
    while (Step(machine)) continue;
    return Int(machine.top);
}
