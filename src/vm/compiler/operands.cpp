/*
 * Keeps a compile-time picture of the op-stack, so that values can wait as constants, frame
 * addresses or registers and go to their slots in memory only when they must. An instruction pops
 * its operands, which reserves their scratch registers, obtains registers for its work and pushes
 * its result; EndInstruction then drops the reservations. A scratch register may also remember a
 * constant or variables whose value it holds, and has to forget them when it or that memory
 * changes. Homes can stand on the stack too, but have no scratch entry, so Allocate never hands
 * them out.
 */
#include "vm/compiler/operands.h"

#include <algorithm>
#include <tuple>

#include "base/error.h"
#include "vm/compiler/routines.h"

namespace {

// In the order of preference.
constexpr generalRegister_t GENERAL_SCRATCH[] = {RAX, RDX, RCX, R8};

// Of a bank's registers, for a constant: EAX stays free for the values that are computed from it.
constexpr int GENERAL_ORDER[] = {0, 1, 2, 3};
constexpr int GENERAL_CONSTANT_ORDER[] = {1, 2, 0, 3};
constexpr int XMM_ORDER[] = {0, 1, 2, 3};

bool IsRegister(value_t value) {
    return value.kind == VALUE_IN_GENERAL || value.kind == VALUE_IN_XMM;
}

// Different kinds count as apart, which holds because ProvenPlace gives no variable to a constant
// address that reaches into the program stack. Within one kind, a word at 4 and a byte at 6
// overlap, since 4 < 7 and 6 < 8.
bool Overlap(const variable_t& a, const variable_t& b) {
    return a.address.kind == b.address.kind && a.address.number < b.address.number + b.size &&
           b.address.number < a.address.number + a.size;
}

}  // namespace

// For slots and registers only; the number of a constant or a frame address would pass for a
// register's.
x86Operand_t Compiler_Operand(value_t value) {
    return value.kind == VALUE_IN_SLOT ? X86_Memory(REG_OP_STACK, value.number) : X86_Register(value.number);
}

// A variable of size 0 is an empty entry.
bool Operands::scratch_t::HasCache() const {
    return constant || std::ranges::any_of(variables, &variable_t::size);
}

void Operands::scratch_t::ClearCache() {
    constant.reset();
    variables = {};
    hits = 0;
}

// Bank depends on this layout, general registers first. The assertion keeps the xmm scratch
// registers, numbered from 0, right below the homes.
std::array<Operands::scratch_t, Operands::GENERAL_COUNT + Operands::XMM_COUNT> Operands::MakeScratch() {
    std::array<scratch_t, GENERAL_COUNT + XMM_COUNT> scratch;
    static_assert(XMM_COUNT == FIRST_HOME_XMM);
    for (int i = 0; i < GENERAL_COUNT; ++i) scratch[i].reg = {VALUE_IN_GENERAL, GENERAL_SCRATCH[i]};
    for (int i = 0; i < XMM_COUNT; ++i) scratch[GENERAL_COUNT + i].reg = {VALUE_IN_XMM, i};
    return scratch;
}

std::span<Operands::scratch_t> Operands::Bank(valueKind_t bank) {
    if (bank == VALUE_IN_XMM) return std::span{scratch_}.subspan(GENERAL_COUNT, XMM_COUNT);
    return std::span{scratch_}.first(GENERAL_COUNT);
}

// Null for a home as well, which is what keeps homes out of reservations and caches.
Operands::scratch_t* Operands::ScratchOf(value_t reg) {
    if (!IsRegister(reg)) return nullptr;
    const std::span<scratch_t> bank = Bank(reg.kind);
    const auto found = std::ranges::find(bank, reg, &scratch_t::reg);
    return found == bank.end() ? nullptr : &*found;
}

Operands::scratch_t& Operands::Scratch(value_t reg) {
    return *ScratchOf(reg);
}

void Operands::Push(value_t value) {
    if (depth_ == VM_MAX_OPERANDS) Com_Error(ERROR_DROP, "%s: opstack overflow - %i", "inc_opstack", depth_ * VM_WORD);
    stack_[depth_++] = value;
}

// The register stays reserved until EndInstruction, so that an allocation cannot take it while the
// popped value is still to be read.
value_t Operands::Pop() {
    if (depth_ == 0) Com_Error(ERROR_DROP, "%s: opstack underflow - %i", "dec_opstack", depth_);
    const value_t value = stack_[--depth_];
    if (scratch_t* scratch = ScratchOf(value)) ++scratch->reservations;
    return value;
}

void Operands::BeginInstruction(int instruction) {
    instruction_ = instruction;
}

// An aim that was not taken lapses here, or it would catch a result of a later instruction.
void Operands::EndInstruction() {
    for (scratch_t& scratch : scratch_) scratch.reservations = 0;
    aim_.reset();
}

// Serves once per aim. Entries of the op-stack that still mean the home's old content are moved
// away first, since the caller is about to overwrite it.
std::optional<value_t> Operands::TakeAim(valueKind_t bank) {
    if (!aim_ || aim_->kind != bank) return {};
    const value_t home = *aim_;
    aim_.reset();
    Detach(home);
    return home;
}

bool Operands::IsOnStack(value_t reg) const {
    return std::count(stack_.begin(), stack_.begin() + depth_, reg) > 0;
}

// The first empty register wins at once. Among those with a cache the fewest hits decide, then the
// oldest use: 0 hits and last use 40 go before 1 hit and last use 12. Null when each register is
// reserved or on the op-stack.
Operands::scratch_t* Operands::BestFree(valueKind_t bank, bool forConstant) {
    const std::span<scratch_t> registers = Bank(bank);
    scratch_t* best = nullptr;
    const std::span<const int> order = bank == VALUE_IN_XMM ? std::span<const int>{XMM_ORDER}
                                       : forConstant        ? std::span<const int>{GENERAL_CONSTANT_ORDER}
                                                            : std::span<const int>{GENERAL_ORDER};
    for (const int index : order) {
        scratch_t& scratch = registers[index];
        if (scratch.reservations > 0 || IsOnStack(scratch.reg)) continue;
        if (!scratch.HasCache()) return &scratch;
        if (!best || std::tie(scratch.hits, scratch.lastUse) < std::tie(best->hits, best->lastUse)) best = &scratch;
    }
    return best;
}

// The deepest value is the one that will be needed last.
Operands::scratch_t& Operands::Spill(valueKind_t bank) {
    for (int i = 0; i < depth_; ++i) {
        const value_t reg = stack_[i];
        const scratch_t* scratch = reg.kind == bank ? ScratchOf(reg) : nullptr;
        if (!scratch || scratch->reservations > 0) continue;
        // Several entries may share the register, and each has to leave before it is reused.
        for (int holder = i; holder < depth_; ++holder) {
            if (stack_[holder] == reg) StoreInSlot(holder);
        }
        return Scratch(reg);
    }
    // Reached only when the current instruction has reserved every register of the bank.
    int preferred = 0, reserved = 0;
    for (const scratch_t& scratch : Bank(bank)) {
        preferred |= 1 << scratch.reg.number;
        if (scratch.reservations > 0) reserved |= 1 << scratch.reg.number;
    }
    Com_Error(ERROR_DROP, "%s: no free registers at ip %i, pref %x, opStack %i, mask %04x",
              bank == VALUE_IN_XMM ? "alloc_sx" : "alloc_rx", instruction_, preferred, depth_ * VM_WORD, reserved);
}

// The register comes reserved and without its cache, but its content is stale until the caller
// fills it.
value_t Operands::Allocate(valueKind_t bank, bool forConstant) {
    scratch_t* free = BestFree(bank, forConstant);
    scratch_t& scratch = free ? *free : Spill(bank);
    scratch.ClearCache();
    scratch.reservations = 1;
    scratch.lastUse = instruction_;
    return scratch.reg;
}

void Operands::Claim(std::initializer_list<generalRegister_t> registers) {
    // All are reserved before the first is vacated, or Relocate could pick a refuge that is itself
    // claimed. When Gen_BlockCopy claims all four, no refuge is left and waiting values go to
    // their slots.
    for (const generalRegister_t number : registers) ++Scratch({VALUE_IN_GENERAL, number}).reservations;

    for (const generalRegister_t number : registers) {
        const value_t reg = {VALUE_IN_GENERAL, number};
        Scratch(reg).ClearCache();
        if (IsOnStack(reg)) Relocate(reg);
    }
}

void Operands::Detach(value_t home) {
    if (IsOnStack(home)) Relocate(home);
}

// To a spare register of the same bank if there is one, else to the slots.
void Operands::Relocate(value_t reg) {
    // The refuge needs no reservation: once it stands on the stack, BestFree passes over it.
    if (scratch_t* refuge = BestFree(reg.kind)) {
        refuge->ClearCache();
        refuge->lastUse = instruction_;
        Move(refuge->reg, reg);
        std::replace(stack_.begin(), stack_.begin() + depth_, reg, refuge->reg);
        return;
    }
    for (int holder = 0; holder < depth_; ++holder) {
        if (stack_[holder] == reg) StoreInSlot(holder);
    }
}

value_t Operands::Hit(scratch_t& scratch) {
    ++scratch.reservations;
    ++scratch.hits;
    scratch.lastUse = instruction_;
    return scratch.reg;
}

// The result is for reading only: it may be a home, a cached constant or a register that entries
// of the stack share. Writable gives one that may be changed.
value_t Operands::InRegister(value_t value, valueKind_t bank) {
    if (value.kind == bank) return value;

    const bool isConstant = value.kind == VALUE_CONSTANT;
    for (scratch_t& scratch : Bank(bank)) {
        if (isConstant && scratch.constant == value.number) return Hit(scratch);
    }
    const value_t reg = Allocate(bank, isConstant);
    Move(reg, value);
    if (isConstant) Scratch(reg).constant = value.number;
    return reg;
}

// A float constant that no register has is read from the pool, and so costs no register.
x86Operand_t Operands::Readable(value_t value, valueKind_t bank) {
    if (bank == VALUE_IN_XMM && value.kind == VALUE_CONSTANT) {
        for (scratch_t& scratch : Bank(bank)) {
            if (scratch.constant == value.number) return Compiler_Operand(Hit(scratch));
        }
        return x86_.Pooled(value.number);
    }
    return Compiler_Operand(value.kind == VALUE_IN_SLOT ? value : InRegister(value, bank));
}

// Whether a popped value's register may be overwritten. A cache is worth a move while another register is free.
bool Operands::IsSpare(value_t value) {
    // A count of 1 means that the value was popped once and not taken again. When both operands
    // are the same register the count is 2, and overwriting it would spoil the other one.
    const scratch_t* scratch = ScratchOf(value);
    return scratch && scratch->reservations == 1 && !IsOnStack(value) &&
           (!scratch->HasCache() || !BestFree(value.kind));
}

// Gives a register for the result but does not copy the value: if another register comes back, the
// caller has to move it there. With readsNoOther, any aimed home of the same bank may be taken, so
// no other operand may be read after the result is written.
value_t Operands::ResultFor(value_t value, bool readsNoOther) {
    if (aim_ == value || (readsNoOther && aim_ && aim_->kind == value.kind)) return *TakeAim(value.kind);
    if (!IsSpare(value)) return Allocate(value.kind);
    Scratch(value).ClearCache();
    return value;
}

value_t Operands::Writable(value_t value, valueKind_t bank, std::optional<value_t> readAfter) {
    // An aimed home that is still to be read as the other operand is left alone, because the move
    // would destroy it.
    if (aim_ && aim_->kind == bank && aim_ != readAfter) {
        const value_t home = *TakeAim(bank);
        Move(home, value);
        return home;
    }
    const value_t reg = value.kind == bank ? ResultFor(value) : Allocate(bank);
    Move(reg, value);
    return reg;
}

void Operands::Move(value_t reg, value_t value) {
    if (reg == value) return;

    const bool isImmediate = value.kind == VALUE_CONSTANT || value.kind == VALUE_FRAME_ADDRESS;
    // Only a word of all zero bits qualifies; -0.0 has its sign bit set and comes from the pool.
    if (reg.kind == VALUE_IN_XMM && value == value_t{VALUE_CONSTANT, 0}) {
        return x86_.Op(X86_XORPS, reg.number, Compiler_Operand(reg));
    }
    if (reg.kind == VALUE_IN_XMM && value.kind == VALUE_CONSTANT) {
        return x86_.Op(X86_MOVSS, reg.number, x86_.Pooled(value.number));
    }
    if (reg.kind == VALUE_IN_XMM) {
        // Constants have returned above, so this serves a frame address, which passes through a
        // general register that stays reserved until the instruction ends.
        const value_t source = isImmediate ? InRegister(value, VALUE_IN_GENERAL) : value;
        x86_.Op(source.kind == VALUE_IN_XMM ? X86_MOVAPS : X86_MOVD_TO_XMM, reg.number, Compiler_Operand(source));
        return;
    }
    switch (value.kind) {
    case VALUE_CONSTANT: return x86_.LoadConstant(reg.number, value.number);
    // The address as the program sees it counts from REG_STACK_TOP; REG_FRAME is the base for
    // reaching the memory itself.
    case VALUE_FRAME_ADDRESS: return x86_.Op(X86_LEA, reg.number, X86_Memory(REG_STACK_TOP, value.number));
    case VALUE_IN_XMM: return x86_.Op(X86_MOVD_FROM_XMM, value.number, Compiler_Operand(reg));
    default: return x86_.Op(X86_MOV, reg.number, Compiler_Operand(value));
    }
}

void Operands::StoreInSlot(int index) {
    const value_t value = stack_[index];
    // Entry 0 has its slot at 4 and entry 2 at 12. A value that is in a slot already is taken to
    // be in this one, and needs no code.
    stack_[index] = {VALUE_IN_SLOT, (index + 1) * VM_WORD};
    const x86Operand_t slot = Compiler_Operand(stack_[index]);

    switch (value.kind) {
    case VALUE_IN_SLOT: return;
    case VALUE_CONSTANT: return x86_.StoreConstant(slot, value.number);
    case VALUE_IN_GENERAL: return x86_.Op(X86_STORE, value.number, slot);
    case VALUE_IN_XMM: return x86_.Op(X86_MOVD_FROM_XMM, value.number, slot);
    case VALUE_FRAME_ADDRESS:
        // The sum is formed in the slot itself, so that no scratch register is needed.
        x86_.Op(X86_STORE, REG_STACK_TOP, slot);
        return x86_.ArithmeticConstant(X86_ADD, slot, value.number);
    }
}

void Operands::Flush() {
    for (int i = 0; i < depth_; ++i) StoreInSlot(i);
}

// Constants and frame addresses stay as they are, since they occupy no register that could be
// lost.
void Operands::SaveRegisters() {
    for (int i = 0; i < depth_; ++i) {
        if (IsRegister(stack_[i])) StoreInSlot(i);
    }
}

// Prefers the wanted bank but may return a register of the other, so the caller has to look at its
// kind. Address and size must match exactly; the extension may differ and is reported for the
// caller to judge.
std::optional<Operands::cached_t> Operands::Find(const variable_t& variable, valueKind_t bank, bool onlyThatBank) {
    const valueKind_t other = bank == VALUE_IN_XMM ? VALUE_IN_GENERAL : VALUE_IN_XMM;
    for (const valueKind_t searched : {bank, onlyThatBank ? bank : other}) {
        for (scratch_t& scratch : Bank(searched)) {
            for (const variable_t& held : scratch.variables) {
                if (held.size == variable.size && held.address == variable.address)
                    return cached_t{Hit(scratch), held.extension};
            }
        }
    }
    return {};
}

// The newest variable goes to the front and the last one falls out. A home is passed over, having
// no cache.
void Operands::Remember(value_t reg, const variable_t& variable) {
    scratch_t* scratch = ScratchOf(reg);
    if (!scratch) return;
    auto& variables = scratch->variables;
    std::shift_right(variables.begin(), variables.end(), 1);
    variables.front() = variable;
}

// Has to run before Remember for the same store, or it would drop the new entry too. A byte
// written at 6 drops the word at 4 and keeps the one at 8.
void Operands::ForgetOverlapping(const variable_t& written) {
    for (scratch_t& scratch : scratch_) {
        for (variable_t& held : scratch.variables) {
            if (Overlap(held, written)) held = {};
        }
    }
}

// Constants stay, since no write to memory can change them.
void Operands::ForgetVariables() {
    for (scratch_t& scratch : scratch_) scratch.variables = {};
}

// Drops the constants too, for when the registers themselves can no longer be relied on;
// reservations remain.
void Operands::ForgetAll() {
    for (scratch_t& scratch : scratch_) scratch.ClearCache();
}
