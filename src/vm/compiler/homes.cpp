/*
 * Picks the frame words that a procedure keeps in registers, and measures how far into its
 * caller's frame it can name. Both answers come from one walk over the procedure, with a model of
 * the op-stack that records which instruction made each value, so that a load or a store is traced
 * back to the OP_LOCAL behind its address. An address put to another use, or waiting across a
 * jump, ends the walk, and the procedure gets no homes and the widest reach. Otherwise uses are
 * weighed by loop depth, and the heaviest words take registers while those and the allowance of
 * host stack last.
 */
#include "vm/compiler/homes.h"

#include <algorithm>
#include <climits>

#include "vm/compiler/routines.h"

namespace {

// A use inside a loop counts this many times more than one outside it. Only a word used in a loop gets a home: outside
// loops the registers' memory of what they loaded serves as well, and saving and filling a home would cost more.
constexpr int LOOP_WEIGHT_SHIFT = 3;
// Reached at eight loops deep; deeper ones weigh no more, so that sums of weights stay far from
// overflowing 64 bits.
constexpr int MAX_WEIGHT_SHIFT = 24;

// Instruction numbers begin at 0, so none can be mistaken for it.
constexpr int32_t NO_PRODUCER = -1;

constexpr int32_t HOST_BYTES_PER_FRAME_BYTE = 2;
constexpr int32_t GENERAL_HOME_BYTES = 8;  // pushed

// Uses as an integer and as a float are tallied apart, since the larger tally settles the bank.
// Nothing clears isExcluded once it is set.
struct word_t {
    int64_t integerWeight = 0;
    int64_t floatWeight = 0;
    bool isInLoop = false;
    bool isWritten = false;
    bool isExcluded = false;
};

// With addressEscapes set the walk has stopped early, and the words are incomplete.
struct survey_t {
    bool addressEscapes = false;
    int32_t reach = 0;
    std::vector<word_t> words;  // by offset / VM_WORD
};

// How deep in loops each instruction of the range lies, as the backward branches and jumps that enclose it.
std::vector<int> LoopDepths(std::span<const instruction_t> code, size_t first, size_t last) {
    // Holds differences: a loop adds 1 at its head and takes it away behind its last instruction,
    // which needs one entry more than there are instructions. With first = 10, a branch at 14 back
    // to 12 gives change[2] = 1 and change[5] = -1, so that 12 to 14 get depth 1.
    std::vector<int> change(last - first + 2);
    for (size_t i = first; i <= last; ++i) {
        const instruction_t& instruction = code[i];
        int64_t target = -1;
        if (Op_IsBranch(instruction.op)) target = instruction.value;
        // A jump shows its target only when the constant stands right before it; a computed one
        // adds no depth.
        if (instruction.op == OP_JUMP && i > first && code[i - 1].op == OP_CONST) target = code[i - 1].value;
        if (target < static_cast<int64_t>(first) || target > static_cast<int64_t>(i)) continue;
        ++change[static_cast<size_t>(target) - first];
        --change[i + 1 - first];
    }
    std::vector<int> depths(last - first + 1);
    int depth = 0;
    for (size_t i = 0; i < depths.size(); ++i) depths[i] = depth += change[i];
    return depths;
}

// A call counts as float only when the constant before it selects the square root; other results
// of calls are taken for integers.
bool MakesFloat(const instruction_t& producer, const instruction_t* before) {
    switch (producer.op) {
    case OP_CALL: return before && before->op == OP_CONST && before->value == ~SYSCALL_SQRT;
    case OP_LOAD4: return producer.feedsFloat;
    case OP_NEGF:
    case OP_ADDF:
    case OP_SUBF:
    case OP_DIVF:
    case OP_MULF:
    case OP_CVIF: return true;
    default: return false;
    }
}

// Follows the instructions in their order, not along jumps. Each entry of stack_ is the number of
// the instruction that made the value.
class Surveyor {
public:
    Surveyor(std::span<const instruction_t> code, size_t enter, size_t leave)
        : code_{code}, enter_{enter}, leave_{leave}, frameSize_{code[enter].value} {
        // The extra word covers a size that is no multiple of VM_WORD, where the last offset that
        // Access admits falls into a partial word.
        survey_.words.resize(static_cast<size_t>((frameSize_ + VM_ARGUMENT_AREA) / VM_WORD + 1));
    }

    // The result is moved out, so a Surveyor serves for one run.
    survey_t Run() {
        const std::vector<int> depths = LoopDepths(code_, enter_, leave_);
        for (size_t i = enter_ + 1; i <= leave_ && !survey_.addressEscapes; ++i) {
            const int shift = std::min(depths[i - enter_] * LOOP_WEIGHT_SHIFT, MAX_WEIGHT_SHIFT);
            Step(i, int64_t{1} << shift, depths[i - enter_] > 0);
        }
        if (survey_.addressEscapes) survey_.reach = INT32_MAX;
        return std::move(survey_);
    }

private:
    bool MakesFloat(int32_t producer) const {
        return ::MakesFloat(code_[producer], producer > 0 ? &code_[producer - 1] : nullptr);
    }

    // Looking for OP_LOCAL is enough: Step gives up as soon as arithmetic takes such an address,
    // so no altered one can be waiting.
    bool HoldsFrameAddress() const {
        return std::ranges::any_of(stack_, [&](int32_t p) { return p != NO_PRODUCER && code_[p].op == OP_LOCAL; });
    }

    // Rounds outward to whole words: 4 bytes at offset 6 exclude words 1 and 2. The bounds are
    // tested here because the offset of an OP_ARG does not pass through Access.
    void Exclude(int64_t offset, int32_t size) {
        for (int64_t word = offset / VM_WORD; word <= (offset + size - 1) / VM_WORD; ++word) {
            if (word >= 0 && word < static_cast<int64_t>(survey_.words.size())) survey_.words[word].isExcluded = true;
        }
    }

    // In a frame of 32 bytes, a word at 40 belongs to the caller and raises the reach to 40 - 32 +
    // 4 = 12.
    void Access(int32_t offset, int32_t size, size_t user, int32_t storedValue, int64_t weight, bool isInLoop) {
        if (offset < VM_FIRST_ARGUMENT || offset >= frameSize_ + VM_ARGUMENT_AREA) {
            survey_.addressEscapes = true;
            return;
        }
        if (offset >= frameSize_) survey_.reach = std::max(survey_.reach, offset - frameSize_ + size);
        // Comes after the reach is raised, because a byte or misaligned access touches the
        // caller's frame too, though it rules out a home.
        if (size != VM_WORD || offset % VM_WORD != 0) return Exclude(offset, size);

        word_t& word = survey_.words[offset / VM_WORD];
        word.isInLoop |= isInLoop;
        bool isFloat = code_[user].feedsFloat;
        if (Op_IsStore(code_[user].op)) {
            word.isWritten = true;
            isFloat = storedValue != NO_PRODUCER && MakesFloat(storedValue);
        }
        (isFloat ? word.floatWeight : word.integerWeight) += weight;
    }

    void Step(size_t i, int64_t weight, bool isInLoop) {
        const instruction_t& instruction = code_[i];
        // The code of a jump's target, or of a branch, finds every value in its slot: an address there is no
        // longer known to be a frame's.
        if (instruction.isTarget && HoldsFrameAddress()) {
            survey_.addressEscapes = true;
            return;
        }
        if (instruction.op >= OPCODE_COUNT) {
            survey_.addressEscapes = true;
            return;
        }
        const opcodeInfo_t& info = OPCODES[instruction.op];
        // Too few values end the survey as an escape does, which keeps the pops below within the
        // stack.
        if (stack_.size() < info.takes) {
            survey_.addressEscapes = true;
            return;
        }

        std::array<int32_t, 2> taken = {NO_PRODUCER, NO_PRODUCER};  // the top first
        for (int k = 0; k < info.takes; ++k) {
            taken[k] = stack_.back();
            stack_.pop_back();
        }
        // A load has its address on top, a store has it under the value. A frame address on top of
        // a store is itself being written to memory, and so escapes.
        for (int k = 0; k < info.takes; ++k) {
            if (taken[k] == NO_PRODUCER || code_[taken[k]].op != OP_LOCAL) continue;
            const int32_t offset = code_[taken[k]].value;
            if (Op_IsLoad(instruction.op) && k == 0) {
                Access(offset, Op_AccessSize(instruction.op), i, NO_PRODUCER, weight, isInLoop);
            } else if (Op_IsStore(instruction.op) && k == 1) {
                Access(offset, Op_AccessSize(instruction.op), i, taken[0], weight, isInLoop);
            } else {
                survey_.addressEscapes = true;
            }
        }
        // An outgoing argument has to lie in memory for the callee; if its word had a home,
        // Gen_Argument would leave it in the register.
        if (instruction.op == OP_ARG) Exclude(instruction.value, VM_WORD);
        if ((Op_IsBranch(instruction.op) || instruction.op == OP_JUMP) && HoldsFrameAddress())
            survey_.addressEscapes = true;
        for (int k = 0; k < info.gives; ++k) stack_.push_back(static_cast<int32_t>(i));
    }

    std::span<const instruction_t> code_;
    size_t enter_;
    size_t leave_;
    int32_t frameSize_;
    std::vector<int32_t> stack_;
    survey_t survey_;
};

// Gives code.size() when nothing ends the procedure, so the result must be tested before it serves
// as an index.
size_t ClosingLeave(std::span<const instruction_t> code, size_t enter) {
    size_t leave = enter + 1;
    while (leave < code.size() && !code[leave].endsProcedure) ++leave;
    return leave;
}

}  // namespace

std::vector<int32_t> Compiler_FrameReaches(std::span<const instruction_t> code) {
    std::vector<int32_t> reaches(code.size());
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i].op != OP_ENTER) continue;
        const size_t leave = ClosingLeave(code, i);
        reaches[i] = leave < code.size() ? Surveyor{code, i, leave}.Run().reach : INT32_MAX;
    }
    return reaches;
}

std::vector<home_t> Compiler_ChooseHomes(std::span<const instruction_t> code, size_t enter, size_t leave) {
    if (leave >= code.size()) return {};
    const survey_t survey = Surveyor{code, enter, leave}.Run();
    if (survey.addressEscapes) return {};

    struct candidate_t {
        int64_t weight;
        int32_t offset;
        bool isFloat;
    };
    const int32_t frameSize = code[enter].value;
    std::vector<candidate_t> candidates;
    for (size_t index = 0; index < survey.words.size(); ++index) {
        const word_t& word = survey.words[index];
        const auto offset = static_cast<int32_t>(index) * VM_WORD;
        if (word.isExcluded || !word.isInLoop) continue;
        // An even split goes to xmm: weights of 8 and 8 make a float home.
        const bool isFloat = word.floatWeight > 0 && word.floatWeight >= word.integerWeight;
        candidates.push_back({word.integerWeight + word.floatWeight, offset, isFloat});
    }
    // Stable, so that words of equal weight keep the order of their offsets.
    std::ranges::stable_sort(candidates, std::greater{}, &candidate_t::weight);

    // What the homes take of the host's stack grows with the frame, so that the program stack still bounds it.
    const int32_t hostBytes = HOST_BYTES_PER_FRAME_BYTE * frameSize;
    std::vector<home_t> homes;
    size_t generalCount = 0;
    uint8_t xmmCount = 0;
    for (const candidate_t& candidate : candidates) {
        home_t home = {candidate.offset};
        // The cost with one more xmm home; the general case takes that word off again and adds a
        // push. A frame of 8 bytes allows 16: after one general home, an xmm one comes to 12 and
        // fits, while a further general one would then come to 20 and is refused.
        const auto spent = static_cast<int32_t>(generalCount * GENERAL_HOME_BYTES + (xmmCount + 1) * VM_WORD);
        if (candidate.isFloat && xmmCount < HOME_XMM_COUNT && spent <= hostBytes) {
            home.reg = {VALUE_IN_XMM, FIRST_HOME_XMM + xmmCount++};
        } else if (!candidate.isFloat && generalCount < std::size(HOME_GENERAL) &&
                   spent - VM_WORD + GENERAL_HOME_BYTES <= hostBytes) {
            home.reg = {VALUE_IN_GENERAL, HOME_GENERAL[generalCount++]};
        } else {
            // Goes on instead of stopping, since a lighter word may still fit in the other bank.
            continue;
        }
        home.isArgument = candidate.offset >= frameSize;
        home.isWritten = survey.words[candidate.offset / VM_WORD].isWritten;
        homes.push_back(home);
    }
    return homes;
}

// The pointer leads into the caller's homes and lasts only while they stay in place. An offset
// inside a home's word, but not at its start, finds nothing.
const home_t* Compiler_FindHome(std::span<const home_t> homes, int32_t offset) {
    const auto found = std::ranges::find(homes, offset, &home_t::offset);
    return found == homes.end() ? nullptr : &*found;
}
