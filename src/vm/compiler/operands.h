// The op-stack as the compiler sees it, and the registers that it is kept in. A value costs no code until it is needed,
// and a register remembers the constant and the variables that it equals.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>

#include "vm/bytecode.h"
#include "vm/compiler/encoder.h"

enum valueKind_t : uint8_t { VALUE_IN_SLOT, VALUE_CONSTANT, VALUE_FRAME_ADDRESS, VALUE_IN_GENERAL, VALUE_IN_XMM };

struct value_t {
    valueKind_t kind = VALUE_CONSTANT;
    int32_t number = 0;  // the slot's offset, the constant, the offset in the frame, or the register
    // Of a value in a general register that only the load right behind takes as its address, and that needs no
    // mask: the value is the register times `scale`, plus `displacement`.
    uint8_t scale = 1;
    int32_t displacement = 0;

    // The same value, or the same register, whatever is known of it.
    bool operator==(const value_t& other) const { return kind == other.kind && number == other.number; }
};

// What a register has above the bytes of a variable that is less than a word.
enum extension_t : uint8_t { EXTENDED_BY_ZERO, EXTENDED_BY_SIGN, NOT_EXTENDED };

// Memory that only its own address, or a computed one, can reach.
struct variable_t {
    value_t address;
    uint8_t size = 0;  // 0 for none
    extension_t extension = EXTENDED_BY_ZERO;
};

// Every register that these functions hand out, or that a popped value lies in, is reserved until EndInstruction. A
// `bank` is VALUE_IN_GENERAL or VALUE_IN_XMM. Any of them may emit code that changes the flags.
class Operands {
public:
    explicit Operands(X86Encoder& x86) : x86_{x86} {}

    int Depth() const { return depth_; }
    value_t Top() const { return stack_[depth_ - 1]; }
    void Push(value_t value);
    value_t Pop();
    // Around the code of each instruction, or of the run of them that it begins.
    void BeginInstruction(int instruction);
    void EndInstruction();

    // A register without a meaning. The cache that seems least useful goes, or else a value goes to its slot.
    value_t Allocate(valueKind_t bank, bool forConstant = false);

    // Frees these very registers. Call it before popping.
    void Claim(std::initializer_list<generalRegister_t> registers);

    // Gives the values on the op-stack that are in this register, one that is not handed out, a place of their own.
    void Detach(value_t home);

    // The register that the result of this instruction is stored to next: ResultFor gives it, once, for a value that
    // it holds, and TakeAim for a fresh value of its bank.
    void Aim(value_t home) { aim_ = home; }
    std::optional<value_t> TakeAim(valueKind_t bank);
    bool IsAim(value_t reg) const { return aim_ == reg; }
    value_t Below(int count) const { return stack_[depth_ - 1 - count]; }

    // The value in a register, to be read only; the same, or in its slot; and in a register that may be changed, where
    // `readAfter` is read once that register has the value.
    value_t InRegister(value_t value, valueKind_t bank);
    x86Operand_t Readable(value_t value, valueKind_t bank);
    value_t Writable(value_t value, valueKind_t bank, std::optional<value_t> readAfter = {});

    // A register for what is computed from a value that is read in the same machine instruction: its own, if spare.
    // With `readsNoOther`, nothing else is read in the instruction that computes the result.
    value_t ResultFor(value_t value, bool readsNoOther = false);

    // Emits the move and no more.
    void Move(value_t reg, value_t value);

    // Put values into their slots: all, as the target of a jump expects; or those that a call would destroy.
    void Flush();
    void SaveRegisters();

    // A register that has the variable's bytes, preferably one of that bank, and how it has extended them; with
    // `onlyThatBank`, one of that bank or none.
    struct cached_t {
        value_t reg;
        extension_t extension;
    };
    std::optional<cached_t> Find(const variable_t& variable, valueKind_t bank, bool onlyThatBank = false);
    void Remember(value_t reg, const variable_t& variable);

    void ForgetOverlapping(const variable_t& written);
    void ForgetVariables();
    void ForgetAll();

private:
    static constexpr int GENERAL_COUNT = 4;
    static constexpr int XMM_COUNT = 4;  // those below the homes

    struct scratch_t {
        value_t reg;
        int reservations = 0;

        std::optional<int32_t> constant;
        std::array<variable_t, 4> variables;  // the newest first
        int hits = 0;
        int lastUse = 0;

        bool HasCache() const;
        void ClearCache();
    };

    static std::array<scratch_t, GENERAL_COUNT + XMM_COUNT> MakeScratch();
    std::span<scratch_t> Bank(valueKind_t bank);
    scratch_t& Scratch(value_t reg);
    scratch_t* ScratchOf(value_t reg);  // null for a register that is not handed out
    value_t Hit(scratch_t& scratch);
    bool IsOnStack(value_t reg) const;
    bool IsSpare(value_t value);
    scratch_t* BestFree(valueKind_t bank, bool forConstant = false);
    scratch_t& Spill(valueKind_t bank);
    void StoreInSlot(int index);
    void Relocate(value_t reg);

    X86Encoder& x86_;
    std::array<value_t, VM_MAX_OPERANDS> stack_;
    int depth_ = 0;
    std::array<scratch_t, GENERAL_COUNT + XMM_COUNT> scratch_ = MakeScratch();
    int instruction_ = 0;  // also the clock by which registers were last used
    std::optional<value_t> aim_;
};

// The operand for a value that is in a register or in its slot.
x86Operand_t Compiler_Operand(value_t value);
