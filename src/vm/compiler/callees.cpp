#include "vm/compiler/callees.h"

#include <algorithm>
#include <array>
#include <climits>

#include "vm/program.h"

namespace {

constexpr int32_t UNKNOWN = -1;  // a value that no instruction of the straight path produced

// A system call made inline reads its argument from the procedure's frame where the instruction finds it, which is the
// caller's frame when the procedure has none of its own.
constexpr int32_t INLINED_CALL_REACH = VM_FIRST_ARGUMENT + VM_WORD;

// What a procedure does itself, before its callees are taken into account.
struct procedure_t {
    size_t enter = 0;
    int32_t frameSize = 0;
    int32_t reach = 0;
    bool isConfined = true;
    bool callsAny = false;        // a computed call
    bool callsSystem = false;     // a system call that leaves compiled code
    std::vector<size_t> callees;  // of direct calls
};

int32_t Beyond(int32_t reach, int32_t frameSize) {
    return reach == INT32_MAX ? INT32_MAX : std::max(reach - frameSize, 0);
}

class Walker {
public:
    Walker(std::span<const instruction_t> code, const calleeRules_t& rules) : code_{code}, rules_{rules} {}

    procedure_t Run(size_t enter) {
        procedure_t procedure = {enter, code_[enter].value, rules_.reaches[enter]};
        for (size_t i = enter + 1; i < code_.size(); ++i) {
            Step(procedure, i);
            if (code_[i].endsProcedure) break;
        }
        return procedure;
    }

private:
    // The address lies in the frame or its arguments, or is a constant that no frame can share bytes with.
    bool IsConfinedAddress(int32_t producer, int32_t frameSize, int32_t size) const {
        if (producer == UNKNOWN) return false;
        const instruction_t& address = code_[producer];
        if (address.op == OP_LOCAL)
            return address.value >= 0 && int64_t{address.value} + size <= int64_t{frameSize} + VM_ARGUMENT_AREA;
        return address.op == OP_CONST && address.value >= 0 && int64_t{address.value} + size <= rules_.stackBottom;
    }

    void Call(procedure_t& procedure, int32_t producer) {
        const instruction_t* target = producer == UNKNOWN ? nullptr : &code_[producer];
        if (!target || target->op != OP_CONST) {
            procedure.callsAny = true;
        } else if (target->value < 0) {
            if (std::ranges::find(rules_.inlinedSystemCalls, ~target->value) == rules_.inlinedSystemCalls.end()) {
                procedure.callsSystem = true;
            } else {
                procedure.reach = std::max(procedure.reach, Beyond(INLINED_CALL_REACH, procedure.frameSize));
            }
        } else if (VM_CanCall(code_, static_cast<uint32_t>(target->value))) {
            procedure.callees.push_back(static_cast<size_t>(target->value));
        } else {
            procedure.callsAny = true;  // it traps, but leaves compiled code on the way
        }
    }

    void Step(procedure_t& procedure, size_t i) {
        const instruction_t& instruction = code_[i];
        if (instruction.op >= OPCODE_COUNT) {
            procedure.isConfined = false;
            procedure.callsAny = true;
            return;
        }
        // Values that a jump brings come from anywhere.
        if (instruction.isTarget || stack_.size() != instruction.depth) stack_.assign(instruction.depth, UNKNOWN);

        const opcodeInfo_t& info = OPCODES[instruction.op];
        std::array<int32_t, 2> taken = {UNKNOWN, UNKNOWN};  // the top first
        for (int k = 0; k < info.takes; ++k) {
            taken[k] = stack_.back();
            stack_.pop_back();
        }
        if (Op_IsLoad(instruction.op) &&
            !IsConfinedAddress(taken[0], procedure.frameSize, Op_AccessSize(instruction.op)))
            procedure.isConfined = false;
        if (Op_IsStore(instruction.op) &&
            !IsConfinedAddress(taken[1], procedure.frameSize, Op_AccessSize(instruction.op)))
            procedure.isConfined = false;
        if (instruction.op == OP_BLOCK_COPY) procedure.isConfined = false;
        if (instruction.op == OP_CALL) Call(procedure, taken[0]);
        for (int k = 0; k < info.gives; ++k) stack_.push_back(static_cast<int32_t>(i));
    }

    std::span<const instruction_t> code_;
    const calleeRules_t& rules_;
    std::vector<int32_t> stack_;
};

}  // namespace

std::vector<callee_t> Compiler_SurveyCallees(std::span<const instruction_t> code, const calleeRules_t& rules) {
    std::vector<procedure_t> procedures;
    std::vector<size_t> numbers(code.size());  // of the procedure that begins there
    Walker walker{code, rules};
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i].op != OP_ENTER) continue;
        numbers[i] = procedures.size();
        procedures.push_back(walker.Run(i));
    }

    std::vector<callee_t> callees(code.size());
    std::vector<std::vector<size_t>> callers(procedures.size());
    std::vector<size_t> callingAny;
    for (size_t p = 0; p < procedures.size(); ++p) {
        const procedure_t& procedure = procedures[p];
        const bool leaves = procedure.callsAny || procedure.callsSystem;
        callees[procedure.enter] = {procedure.reach, procedure.isConfined && !leaves};
        for (const size_t callee : procedure.callees) callers[numbers[callee]].push_back(p);
        if (procedure.callsAny) callingAny.push_back(p);
    }

    // A callee reaches through the frame of the procedure that calls it into that one's caller's. Reaches only grow
    // and have a bound, confinement is only ever taken away, so the walk over the callers settles.
    std::vector<size_t> pending(procedures.size());
    for (size_t p = 0; p < pending.size(); ++p) pending[p] = p;
    int32_t reachOfAny = Compiler_ReachOfAny(callees, rules);
    while (!pending.empty()) {
        const procedure_t& procedure = procedures[pending.back()];
        pending.pop_back();
        callee_t& survey = callees[procedure.enter];
        callee_t settled = survey;
        for (const size_t callee : procedure.callees) {
            settled.reach = std::max(settled.reach, Beyond(callees[callee].reach, procedure.frameSize));
            settled.isConfined = settled.isConfined && callees[callee].isConfined;
        }
        if (procedure.callsAny) settled.reach = std::max(settled.reach, Beyond(reachOfAny, procedure.frameSize));
        if (procedure.callsSystem)
            settled.reach = std::max(settled.reach, Beyond(rules.systemCallReach, procedure.frameSize));
        if (settled.reach == survey.reach && settled.isConfined == survey.isConfined) continue;

        survey = settled;
        const std::vector<size_t>& waiting = callers[numbers[procedure.enter]];
        pending.insert(pending.end(), waiting.begin(), waiting.end());
        if (survey.reach > reachOfAny) {
            reachOfAny = survey.reach;
            pending.insert(pending.end(), callingAny.begin(), callingAny.end());
        }
    }
    return callees;
}

int32_t Compiler_ReachOfAny(std::span<const callee_t> callees, const calleeRules_t& rules) {
    int32_t reach = rules.systemCallReach;
    for (const callee_t& callee : callees) reach = std::max(reach, callee.reach);
    return reach;
}
