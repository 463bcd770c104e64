// The static checks of a module's code. What depends on the instruction before is checked on the straight path only:
// neither engine relies on that for an instruction that a jump can reach.
#include <algorithm>
#include <cstdarg>

#include "base/print.h"
#include "base/text.h"
#include "vm/program.h"

namespace {

// Thrown by Refuse and caught in VM_CheckInstructions, so that a check at any depth can end the
// whole verification without handing a result back up.
struct refusal_t {
    std::string reason;
};

[[noreturn, gnu::format(NEMRA_PRINTF, 1, 2)]] void Refuse(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    refusal_t refusal{Str_FormatList(format, arguments)};
    va_end(arguments);
    throw refusal;
}

// The state that the checks share. OpenProcedure sets the part about the current procedure anew,
// while the counts of stores run on over the whole code.
struct walk_t {
    std::span<instruction_t> code;
    int32_t exactDataLength = 0;

    // The procedure being walked. Its jumps may go to what lies behind `enter`, up to the closing OP_PUSH.
    int enter = 0;
    int closingPush = 0;
    int32_t frameSize = 0;

    // Entry n is the instruction that pushed the value lying at depth n. Entries at or above the
    // current depth are stale.
    std::array<instruction_t*, VM_MAX_OPERANDS> producers = {};  // of each value on the op-stack
    int stores = 0;
    // Stores whose address comes straight from an OP_CONST or OP_LOCAL.
    int safeStores = 0;
};

const char* NameOf(const instruction_t& instruction) {
    return OPCODES[instruction.op].name;
}

// Messages give depths in bytes.
int DepthInBytes(const instruction_t& instruction) {
    return instruction.depth * VM_WORD;
}

// Walks the code once in order, ignoring jumps, and notes the depth before each instruction. This
// must run first: the other checks compare these depths and use them as indices into `producers`.
// MarkJumpTarget later makes sure that jumps agree with them.
void MeasureDepths(std::span<instruction_t> code) {
    int depth = 0;
    for (int i = 0; i < std::ssize(code); ++i) {
        const opcodeInfo_t& info = OPCODES[code[i].op];
        // Tested ahead of the general underflow merely to give a call its own message.
        if (depth < info.takes && code[i].op == OP_CALL) Refuse("bad call opStack at %i", i);
        if (depth < info.takes) Refuse("opStack underflow at %i", i);

        code[i].depth = static_cast<uint8_t>(depth);
        depth += info.gives - info.takes;
        // This limit also keeps each index into `producers` within the array.
        if (depth > VM_MAX_OPERANDS) Refuse("opStack overflow at %i", i);
    }
}

bool ClosesProcedure(std::span<const instruction_t> code, int i) {
    return i + 1 < std::ssize(code) && code[i].op == OP_PUSH && code[i + 1].op == OP_LEAVE;
}

void OpenProcedure(walk_t& walk, int i) {
    instruction_t& enter = walk.code[i];
    // A procedure must start right behind the OP_LEAVE of the one before, so padding can only
    // follow the last procedure.
    if (i > 0 && walk.code[i - 1].op != OP_LEAVE) Refuse("missing proc end before %i", i);
    if (enter.depth != 0) Refuse("bad entry opstack %i at %i", DepthInBytes(enter), i);
    if (enter.value < 0 || enter.value >= VM_FRAME_LIMIT || enter.value % VM_WORD != 0)
        Refuse("bad entry programStack %i at %i", enter.value, i);

    // Finds the first OP_PUSH that is directly followed by OP_LEAVE. An OP_ENTER on the way does
    // not stop the search; CheckInstruction refuses it later.
    int push = i + 1;
    while (push < std::ssize(walk.code) && !ClosesProcedure(walk.code, push)) ++push;
    if (push == std::ssize(walk.code)) Refuse("missing end proc for %i", i);

    walk.enter = i;
    walk.closingPush = push;
    walk.frameSize = enter.value;
    walk.code[push + 1].endsProcedure = true;
    enter.procedure = i;
    // Calls land here, so it counts as a target without any jump to it.
    enter.isTarget = true;
}

void CheckLeave(const walk_t& walk, int i) {
    const instruction_t& leave = walk.code[i];
    // A procedure must release exactly the frame that its OP_ENTER took, and leave one value on
    // the op-stack. This holds for an early OP_LEAVE as well as for the closing one.
    if (leave.value != walk.frameSize) Refuse("bad programStack %i at %i", leave.value, i);
    if (leave.depth != 1) Refuse("bad opStack %i at %i", DepthInBytes(leave), i);
}

void MarkJumpTarget(walk_t& walk, int i, int32_t target) {
    // With `enter` at 10 and the closing OP_PUSH at 20, targets from 11 to 20 are allowed. The
    // OP_LEAVE at 21 is not.
    if (target <= walk.enter || target > walk.closingPush)
        Refuse("jump target %i at %i is out of range (%i,%i)", target, i, walk.enter + 1, walk.closingPush);

    instruction_t& landing = walk.code[target];
    // The depth of the next instruction is the depth that the jump leaves behind. There is a next
    // one, because the closing pair lies behind any jump in the body.
    if (landing.depth != walk.code[i + 1].depth)
        Refuse("jump target %i has bad opStack %i", target, DepthInBytes(landing));
    landing.isTarget = true;
}

void CheckJump(walk_t& walk, int i) {
    // The target is not a constant, so it is known only at run time. The flag on OP_ENTER lets
    // MarkComputedTargets find the possible landings afterwards.
    if (walk.code[i - 1].op != OP_CONST) {
        walk.code[walk.enter].hasComputedJump = true;
        return;
    }
    const int32_t target = walk.code[i - 1].value;
    MarkJumpTarget(walk, i, target);
    if (walk.code[target].op == OP_ENTER) Refuse("jump target %i has bad opcode %s", target, "OP_ENTER");
    // Jumping back to the constant that feeds the jump would repeat the two instructions for ever.
    if (target == i - 1) Refuse("self loop at %i", target);
}

void CheckCall(const walk_t& walk, int i) {
    const int32_t target = walk.code[i - 1].value;
    // A computed or negative target is not judged here.
    if (walk.code[i - 1].op != OP_CONST || target < 0) return;

    // Must come before the target is used as an index in the next check.
    if (target >= std::ssize(walk.code)) Refuse("call target %i is out of range", target);
    if (walk.code[target].op != OP_ENTER) Refuse("call target %i has bad opcode %s", target, NameOf(walk.code[target]));
    if (target == 0) Refuse("explicit vmMain call inside VM at %i", i);
}

bool IsFixedAddress(const instruction_t& producer) {
    return producer.op == OP_CONST || producer.op == OP_LOCAL;
}

// Whether the address is a constant that leaves `size` bytes of data, or lies in the frame or its arguments, or else
// is known only at run time.
bool IsAllowedAddress(const walk_t& walk, const instruction_t& producer, int32_t size) {
    // Subtracting the size avoids an overflow in value + size. With 100 bytes of data, a 4-byte
    // access may start at 96 at the latest.
    if (producer.op == OP_CONST) return producer.value >= 0 && producer.value <= walk.exactDataLength - size;
    if (producer.op != OP_LOCAL) return true;
    // The upper limit lies beyond the frame by VM_ARGUMENT_AREA, because a procedure finds its own
    // arguments above its frame.
    return producer.value >= VM_FIRST_ARGUMENT && producer.value < walk.frameSize + VM_ARGUMENT_AREA;
}

void CheckLoad(const walk_t& walk, int i) {
    const instruction_t& address = walk.code[i - 1];
    if (!IsAllowedAddress(walk, address, Op_AccessSize(walk.code[i].op)))
        Refuse("bad %s address %i at %i", NameOf(walk.code[i]), address.value, i - 1);
}

void CheckStore(walk_t& walk, int i) {
    // The value to store is on top at depth - 1 and the address is below it. At depth 2 the
    // address is therefore producers[0].
    const instruction_t& address = *walk.producers[walk.code[i].depth - 2];
    if (!IsAllowedAddress(walk, address, 1)) Refuse("bad %s address %i at %i", NameOf(walk.code[i]), address.value, i);
    ++walk.stores;
    if (IsFixedAddress(address)) ++walk.safeStores;
}

void CheckArgument(const walk_t& walk, int i) {
    const int32_t offset = walk.code[i].value;
    // The whole word must fit into the procedure's own frame: with a frame of 32 bytes, the last
    // allowed offset is 28.
    if (offset < VM_FIRST_ARGUMENT || offset + VM_WORD > walk.frameSize || offset % VM_WORD != 0)
        Refuse("bad argument address %i at %i", offset, i);
}

void CheckBlockCopy(const walk_t& walk, int i) {
    const instruction_t& copy = walk.code[i];
    if (copy.value < 0 || copy.value >= walk.exactDataLength)
        Refuse("bad count %i for block copy at %i", copy.value, i);
    // The source is on top of the op-stack and the destination below it.
    if (!IsAllowedAddress(walk, *walk.producers[copy.depth - 1], 1)) Refuse("bad src for block copy at %i", i);
    if (!IsAllowedAddress(walk, *walk.producers[copy.depth - 2], 1)) Refuse("bad dst for block copy at %i", i);
}

void CheckInstruction(walk_t& walk, int i) {
    const opcode_t op = walk.code[i].op;
    // OpenProcedure has already taken the OP_ENTER that starts the procedure, so one met here lies
    // inside a body.
    if (op == OP_ENTER) Refuse("missing proc end before %i", i);
    if (op == OP_LEAVE) CheckLeave(walk, i);
    if (op == OP_JUMP) CheckJump(walk, i);
    if (op == OP_CALL) CheckCall(walk, i);
    if (op == OP_ARG) CheckArgument(walk, i);
    if (op == OP_BLOCK_COPY) CheckBlockCopy(walk, i);
    if (Op_IsBranch(op)) MarkJumpTarget(walk, i, walk.code[i].value);
    if (Op_IsLoad(op)) CheckLoad(walk, i);
    if (Op_IsStore(op)) CheckStore(walk, i);
}

void TrackProducers(walk_t& walk, instruction_t& instruction) {
    const opcodeInfo_t& info = OPCODES[instruction.op];
    // Begins at the lowest operand taken. At depth 3, an instruction that takes two uses entries 1
    // and 2, and its result then replaces entry 1.
    const auto operands = std::span{walk.producers}.subspan(instruction.depth - info.takes);
    if (info.takesFloats) {
        // Marks the instructions that made the operands, so the mark sits on the producer and not
        // on the float instruction.
        for (instruction_t* producer : operands.first(info.takes)) producer->feedsFloat = true;
    }
    if (info.gives) operands.front() = &instruction;
}

// Returns the number of the instruction behind the procedure.
int CheckProcedure(walk_t& walk, int start) {
    OpenProcedure(walk, start);
    instruction_t& enter = walk.code[start];
    const int end = walk.closingPush + 2;
    for (int i = start + 1; i < end; ++i) {
        // Checks come before tracking, since tracking may overwrite the entry of an operand that
        // the checks still have to read.
        CheckInstruction(walk, i);
        TrackProducers(walk, walk.code[i]);
        walk.code[i].procedure = start;
        // The greatest depth is kept on OP_ENTER, where it can be read without walking the body
        // again.
        enter.maxDepth = std::max(enter.maxDepth, walk.code[i].depth);
    }
    return end;
}

// Outside procedures there may only be padding, which nothing can reach.
void CheckPadding(std::span<const instruction_t> code, int i) {
    const instruction_t& stray = code[i];
    // Padding cannot be the first instruction. Everything below ends in a refusal, and the tests
    // merely choose the most fitting message.
    if (stray.op == OP_UNDEF && i > 0) return;

    if (stray.op == OP_LOCAL || stray.op == OP_ARG)
        Refuse("missing proc frame for %s %i at %i", NameOf(stray), stray.value, i);
    if (ClosesProcedure(code, i)) Refuse("unexpected proc end at %i", i + 1);
    if (i + 1 == std::ssize(code)) Refuse("missing return instruction at the end of the image");
    Refuse("%s outside a procedure at %i", NameOf(stray), i);
}

void CheckProcedures(std::span<instruction_t> code, int32_t exactDataLength) {
    walk_t walk{code, exactDataLength};
    for (int i = 0; i < std::ssize(code);) {
        if (code[i].op == OP_ENTER) {
            // Continues behind the closing OP_LEAVE, so the body is not visited twice.
            i = CheckProcedure(walk, i);
        } else {
            CheckPadding(code, i++);
        }
    }
    if (walk.stores > 0) {
        // Widened to 64 bits before multiplying by 100. Three fixed addresses among four stores
        // give 75.
        const auto percent = static_cast<int>(int64_t{walk.safeStores} * 100 / walk.stores);
        Com_DevPrintf("%s: safe stores - %i (%i%%)\n", "VM_CheckInstructions", walk.safeStores, percent);
    }
}

// A bad list does not refuse the module. It is reported, and MarkComputedTargets falls back to its
// own rule.
bool IsUsableList(std::span<const instruction_t> code, std::span<const int32_t> list) {
    const int count = static_cast<int>(code.size());
    for (int entry = 0; entry < std::ssize(list); ++entry) {
        const int32_t target = list[entry];
        // Must precede the look at the depth, which uses the target as an index.
        if (target < 0 || target >= count) {
            Com_Printf("^3jump target %i set on instruction %i that is out of range [0..%i]\n", entry, target,
                       count - 1);
            return false;
        }
        if (code[target].depth != 0) {
            Com_Printf("^3jump target %i set on instruction %i (%s) with bad opStack %i\n", entry, target,
                       NameOf(code[target]), DepthInBytes(code[target]));
            return false;
        }
    }
    return true;
}

// Without a list, a computed jump may go wherever the op-stack of its procedure is empty.
void MarkComputedTargets(std::span<instruction_t> code, const jumpTargetList_t& list) {
    if (list && IsUsableList(code, *list)) {
        for (const int32_t target : *list) code[target].isTarget = true;
        return;
    }
    for (instruction_t& instruction : code) {
        // NO_PROCEDURE marks padding and must be skipped before `procedure` serves as an index
        // below.
        if (instruction.procedure == NO_PROCEDURE || instruction.depth != 0) continue;
        if (code[instruction.procedure].hasComputedJump) instruction.isTarget = true;
    }
}

}  // namespace

// Returns the reason for a refusal, or an empty string if the code is accepted. The steps depend
// on their order: the checks need the depths, and marking the computed targets needs the
// procedures and flags that the checks set. After a refusal the instructions are left partly
// annotated.
std::string VM_CheckInstructions(std::span<instruction_t> code, const jumpTargetList_t& jumpTargets,
                                 int32_t exactDataLength) {
    try {
        MeasureDepths(code);
        CheckProcedures(code, exactDataLength);
    } catch (const refusal_t& refusal) {
        return refusal.reason;
    }
    MarkComputedTargets(code, jumpTargets);
    return {};
}
