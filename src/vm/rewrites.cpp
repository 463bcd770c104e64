// Peephole rewrites. Each takes a sequence that can be entered only at its first instruction.
#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <utility>

#include "vm/program.h"

namespace {

// Whether the code starts with these instructions, and no jump lands between them.
bool StartsWith(std::span<const instruction_t> code, std::initializer_list<opcode_t> ops) {
    if (code.size() < ops.size()) return false;
    for (size_t i = 0; i < ops.size(); ++i) {
        if (code[i].op != ops.begin()[i] || (i > 0 && code[i].isTarget)) return false;
    }
    return true;
}

// Where a procedure names its locals and how far back it can jump. Positions count from its OP_ENTER.
struct localUses_t {
    static constexpr int NONE = -1;

    std::vector<int> previous;  // of an OP_LOCAL: the nearest one before it with the same offset
    std::vector<bool> isLast;
    std::vector<int> lowestReach;  // the first instruction that may still run once this one has
};

int LowestTarget(std::span<const instruction_t> procedure, int i) {
    const instruction_t& instruction = procedure[i];
    if (Op_IsBranch(instruction.op)) return std::min(i, instruction.value - instruction.procedure);
    if (instruction.op != OP_JUMP) return i;

    const bool isDirect = StartsWith(procedure.subspan(i - 1), {OP_CONST, OP_JUMP});
    return isDirect ? std::min(i, procedure[i - 1].value - instruction.procedure) : 0;
}

localUses_t FindLocalUses(std::span<const instruction_t> procedure) {
    const int count = static_cast<int>(procedure.size());
    localUses_t uses{std::vector(count, localUses_t::NONE), std::vector(count, true), std::vector(count, 0)};

    std::unordered_map<int32_t, int> latest;
    for (int i = 0; i < count; ++i) {
        if (procedure[i].op != OP_LOCAL || procedure[i].value < 0 || procedure[i].value >= VM_FRAME_LIMIT) continue;
        const auto [found, isFirst] = latest.try_emplace(procedure[i].value, i);
        if (isFirst) continue;
        uses.previous[i] = std::exchange(found->second, i);
        uses.isLast[uses.previous[i]] = false;
    }

    for (int i = count - 1, lowest = count; i >= 0; --i)
        uses.lowestReach[i] = lowest = std::min(lowest, LowestTarget(procedure, i));
    for (int& reach : uses.lowestReach) reach = uses.lowestReach[reach];
    return uses;
}

// x = x
void RemoveSelfAssignment(std::span<instruction_t> code) {
    if (StartsWith(code, {OP_LOCAL, OP_LOCAL, OP_LOAD4, OP_STORE4}) && code[0].value == code[1].value)
        VM_RemoveInstructions(code.first(4));
}

// t = f(); d = t; becomes d = f(); when nothing can read t again.
void StoreResultDirectly(std::span<instruction_t> procedure, int i, const localUses_t& uses) {
    constexpr int DESTINATION = 4;
    constexpr int RELOAD = 5;
    const auto code = procedure.subspan(i);
    const auto matches = [code](opcode_t destination) {
        return StartsWith(code, {OP_LOCAL, OP_CONST, OP_CALL, OP_STORE4, destination, OP_LOCAL, OP_LOAD4, OP_STORE4});
    };
    if (!matches(OP_LOCAL) && !matches(OP_CONST)) return;
    if (uses.previous[i + RELOAD] != i || !uses.isLast[i + RELOAD] || uses.previous[i] >= uses.lowestReach[i]) return;

    code[0].op = code[DESTINATION].op;
    code[0].value = code[DESTINATION].value;
    VM_RemoveInstructions(code.subspan(DESTINATION, 4));
}

// if (c) goto next; goto far; next: becomes if (!c) goto far;
void InvertCondition(std::span<instruction_t> code, int32_t number) {
    if (!Op_IsIntegerBranch(code[0].op) || !StartsWith(code, {code[0].op, OP_CONST, OP_JUMP})) return;
    if (code[0].value != number + 3 || code[1].value <= number + 2) return;

    code[0].op = Op_Opposite(code[0].op);
    code[0].value = code[1].value;
    VM_RemoveInstructions(code.subspan(1, 2));
}

// return x; goto end;
void RemoveDeadJump(std::span<instruction_t> code, int32_t closingPush) {
    if (StartsWith(code, {OP_LEAVE, OP_CONST, OP_JUMP}) && code[1].value == closingPush)
        VM_RemoveInstructions(code.subspan(1, 2));
}

void RewriteProcedure(std::span<instruction_t> procedure) {
    const localUses_t uses = FindLocalUses(procedure);
    const int32_t enter = procedure.front().procedure;
    const int count = static_cast<int>(procedure.size());
    for (int i = 0; i < count; ++i) {
        RemoveSelfAssignment(procedure.subspan(i));
        StoreResultDirectly(procedure, i, uses);
        InvertCondition(procedure.subspan(i), enter + i);
        RemoveDeadJump(procedure.subspan(i), enter + count - 2);
    }
}

}  // namespace

void VM_RewriteInstructions(std::span<instruction_t> code) {
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i].endsProcedure) RewriteProcedure(code.first(i + 1).subspan(code[i].procedure));
    }
}

void VM_RewriteReturnedCalls(std::span<instruction_t> code) {
    for (; !code.empty(); code = code.subspan(1)) {
        if (!StartsWith(code, {OP_LOCAL, OP_CONST, OP_CALL, OP_STORE4, OP_LOCAL, OP_LOAD4, OP_LEAVE})) continue;

        // A temporary dies with the frame. The caller's own words do not.
        const int32_t frameSize = code[6].value;
        if (code[0].value != code[4].value || code[0].value > frameSize - VM_WORD) continue;
        VM_RemoveInstructions(code.first(1));
        VM_RemoveInstructions(code.subspan(3, 3));
    }
}
