// Code for loads, stores and block copies.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "vm/compiler/generator.h"

namespace {

constexpr size_t NO_ACCESS = SIZE_MAX;  // of an address in the frame, which needs no proof from the bytecode

struct place_t {
    x86Operand_t memory;
    std::optional<variable_t> variable;
    std::optional<value_t> computed;  // the register with an address that is to be compared with the frames
    uint32_t end = 0;                 // that an access through a register may reach, for VM_ConfirmAccesses
};

constexpr x86Operand_t FRAMES_WRITTEN = Compiler_CallField(offsetof(compiledCall_t, framesWritten));

bool Traps(const generator_t& g) {
    return (g.checks & CHECK_DATA) && !g.vm.maskAddresses;
}

// A value read from a home and still waiting on the op-stack keeps what it was read as, when the home is loaded
// again after a write that may have reached its word.
void SetWaitingHomesAside(generator_t& g) {
    for (const home_t& home : g.homes) g.operands.Detach(home.reg);
}

// Below the program stack's top an address lies inside the region, and in no procedure's frame. At or above it, the
// access may reach a word that a procedure keeps in a register: this one's are written out first, and after a store
// loaded again; a store beyond this frame tells the procedures further up by the flag. The address is in a register,
// or a constant.
void AccessNearFrames(generator_t& g, value_t address, trap_t trap, const std::function<void()>& access) {
    if (trap == TRAP_WRITE) SetWaitingHomesAside(g);
    const bool isConstant = address.kind == VALUE_CONSTANT;
    const x86Label_t rare = g.x86.NewLabel();
    const x86Label_t back = g.x86.NewLabel();
    if (isConstant) {
        g.x86.ArithmeticConstant(X86_CMP, X86_Register(REG_STACK_TOP), address.number);
        g.x86.Jump(X86_BELOW_EQUAL, rare);
    } else {
        g.x86.Arithmetic(X86_CMP, address.number, X86_Register(REG_STACK_TOP));
        g.x86.Jump(X86_ABOVE_EQUAL, rare);
    }
    access();
    g.x86.Bind(back);

    g.rarePaths.push_back([&g, address, isConstant, trap, access, rare, back, frameSize = g.frameSize] {
        g.x86.Bind(rare);
        if (Traps(g) && !isConstant) {
            g.x86.ArithmeticConstant(X86_CMP, X86_Register(address.number), static_cast<int32_t>(g.vm.dataMask));
            g.x86.Jump(X86_ABOVE, g.routines.traps[trap]);
        }
        Gen_SpillHomes(g);
        access();
        if (trap == TRAP_WRITE) {
            const uint8_t reg = isConstant ? static_cast<uint8_t>(RAX) : static_cast<uint8_t>(address.number);
            const x86Label_t ownFrame = g.x86.NewLabel();
            g.x86.Push(reg);
            if (isConstant) g.x86.LoadConstant(reg, address.number);
            g.x86.Arithmetic(X86_SUB, reg, X86_Register(REG_STACK_TOP));
            g.x86.ArithmeticConstant(X86_CMP, X86_Register(reg), frameSize);
            g.x86.Pop(reg);
            g.x86.Jump(X86_BELOW, ownFrame);
            g.x86.StoreConstant(FRAMES_WRITTEN, 1);
            g.x86.Bind(ownFrame);
            for (const home_t& home : g.homes) Gen_LoadHome(g, home);
        }
        g.x86.Jump(X86_ALWAYS, back);
    });
}

// The address that the machine forms is worked out again from the very operand, in 64 bits, so that a register with
// bits left above its word, or a scale or displacement other than the bytecode's, is caught as well as a wrong proof.
// It knows nothing of how the address came to be. It keeps every register, but not the flags.
void ConfirmAccess(const generator_t& g, const place_t& place, int32_t size) {
    if (!g.confirmsAccesses || !place.memory.index) return;
    g.x86.Push(RAX);
    g.x86.Op(X86_Wide(X86_LEA), RAX, place.memory);
    g.x86.Arithmetic(X86_SUB, RAX, X86_Register(REG_DATA), X86_64_BITS);
    g.x86.ArithmeticConstant(X86_CMP, X86_Register(RAX), static_cast<int32_t>(place.end - size), X86_64_BITS);
    g.x86.Pop(RAX);
    g.x86.Jump(X86_ABOVE, g.routines.traps[TRAP_UNPROVEN]);
}

// A constant address inside the program stack is sound, but it may name the same bytes as a frame address.
std::optional<place_t> ProvenPlace(const generator_t& g, value_t address, int32_t size) {
    const variable_t variable = {address, static_cast<uint8_t>(size)};
    const int32_t offset = address.number;
    if (address.kind == VALUE_FRAME_ADDRESS && offset >= 0 && offset < g.frameSize + VM_ARGUMENT_AREA)
        return place_t{X86_Memory(REG_FRAME, offset), variable};
    if (address.kind != VALUE_CONSTANT || static_cast<uint32_t>(offset) > g.vm.dataMask) return {};

    place_t place = {X86_Memory(REG_DATA, offset)};
    if (offset + size <= g.vm.stack.bottom) place.variable = variable;
    return place;
}

// Where the module's own data ends: at the program stack's bottom, or at the region's end should that lie lower.
int32_t BelowStack(const generator_t& g) {
    const int64_t regionSize = int64_t{g.vm.dataMask} + 1;
    return static_cast<int32_t>(std::min<int64_t>(g.vm.stack.bottom, regionSize));
}

// The address that a load would have computed itself, in a register.
value_t Materialized(generator_t& g, value_t address) {
    if (address.kind != VALUE_IN_GENERAL || (address.scale == 1 && address.displacement == 0)) return address;
    value_t plain = address;
    plain.scale = 1;
    plain.displacement = 0;
    const value_t reg = g.operands.Writable(plain, VALUE_IN_GENERAL);
    if (address.scale > 1)
        g.x86.ShiftConstant(X86_SHL, reg.number, static_cast<uint8_t>(std::countr_zero(address.scale)));
    if (address.displacement != 0) g.x86.ArithmeticConstant(X86_ADD, X86_Register(reg.number), address.displacement);
    return reg;
}

// A register of the address's own that is no home. The homes are written to the frames before an access that may
// reach them, so an address masked in the home that the result is aimed at would be written there instead of the word.
value_t MaskableOutsideHomes(generator_t& g, value_t address) {
    const bool isSpare = address.kind == VALUE_IN_GENERAL && !g.operands.IsAim(address);
    const value_t reg = isSpare ? g.operands.ResultFor(address) : g.operands.Allocate(VALUE_IN_GENERAL);
    g.operands.Move(reg, address);
    return reg;
}

// `access` is the number of the load or store, or NO_ACCESS.
place_t Locate(generator_t& g, value_t address, int32_t size, trap_t trap, size_t access) {
    if (std::optional<place_t> proven = ProvenPlace(g, address, size)) {
        const bool maySeeFrames = address.kind == VALUE_CONSTANT && address.number + size > g.vm.stack.bottom;
        if (maySeeFrames && (trap == TRAP_WRITE || !g.homes.empty())) proven->computed = address;
        return *proven;
    }

    // Below the program stack's bottom, an address can name nothing but the module's data.
    if (Gen_NeedsNoMask(g, access) && (address.kind == VALUE_IN_GENERAL || address.kind == VALUE_IN_SLOT)) {
        const value_t reg = g.operands.InRegister(address, VALUE_IN_GENERAL);
        place_t place = {X86_Indexed(REG_DATA, reg.number, address.scale, address.displacement)};
        place.end = static_cast<uint32_t>(BelowStack(g));
        return place;
    }
    address = Materialized(g, address);

    const bool traps = Traps(g);
    // A store is compared with the frames in any procedure, since it may reach one further up; a load only where
    // this procedure keeps words in registers.
    const bool mayReachFrames = trap == TRAP_WRITE || !g.homes.empty();
    const value_t reg = traps            ? g.operands.InRegister(address, VALUE_IN_GENERAL)
                        : mayReachFrames ? MaskableOutsideHomes(g, address)
                                         : g.operands.Writable(address, VALUE_IN_GENERAL);
    const uint32_t end = g.vm.dataMask + static_cast<uint32_t>(size);
    if (mayReachFrames) {
        if (!traps) g.x86.ArithmeticConstant(X86_AND, X86_Register(reg.number), static_cast<int32_t>(g.vm.dataMask));
        return {X86_Indexed(REG_DATA, reg.number), std::nullopt, reg, end};
    }
    g.x86.ArithmeticConstant(traps ? X86_CMP : X86_AND, X86_Register(reg.number), static_cast<int32_t>(g.vm.dataMask));
    if (traps) g.x86.Jump(X86_ABOVE, g.routines.traps[trap]);
    return {X86_Indexed(REG_DATA, reg.number), std::nullopt, std::nullopt, end};
}

x86Opcode_t LoadOpcode(int32_t size, extension_t extension, valueKind_t bank) {
    if (size == VM_WORD) return bank == VALUE_IN_XMM ? X86_MOVD_TO_XMM : X86_MOV;
    if (extension == EXTENDED_BY_SIGN) return size == 1 ? X86_MOVSX8 : X86_MOVSX16;
    return size == 1 ? X86_MOVZX8 : X86_MOVZX16;
}

x86Opcode_t StoreOpcode(int32_t size, valueKind_t bank) {
    if (size == VM_WORD) return bank == VALUE_IN_XMM ? X86_MOVD_FROM_XMM : X86_STORE;
    return size == 1 ? X86_STORE8 : X86_STORE16;
}

// A word that a register of the other bank has already is taken from there.
value_t Load(generator_t& g, value_t address, int32_t size, extension_t extension, valueKind_t bank, size_t access) {
    if (const std::optional<value_t> home = size == VM_WORD ? Gen_Home(g, address) : std::nullopt) {
        if (home->kind == bank) return *home;
        const auto copy = g.operands.Find({address, VM_WORD}, bank, true);
        return copy ? copy->reg : *home;
    }
    place_t place = Locate(g, address, size, TRAP_READ, access);
    const auto cached = place.variable ? g.operands.Find(*place.variable, bank) : std::nullopt;
    if (cached && (size == VM_WORD || cached->extension == extension)) return cached->reg;

    const std::optional<value_t> aimed = g.operands.TakeAim(bank);
    const value_t reg = aimed ? *aimed : g.operands.Allocate(bank);
    const auto load = [&g, opcode = LoadOpcode(size, extension, bank), reg, place, size,
                       from = cached ? Compiler_Operand(cached->reg) : place.memory] {
        if (from.isMemory) ConfirmAccess(g, place, size);
        g.x86.Op(opcode, reg.number, from);
    };
    if (place.computed) {
        AccessNearFrames(g, *place.computed, TRAP_READ, load);
    } else {
        load();
    }
    if (place.variable) {
        place.variable->extension = extension;
        g.operands.Remember(reg, *place.variable);
    }
    return reg;
}

bool IsLoadedNext(const generator_t& g, value_t address) {
    const instruction_t* next = Gen_Peek(g, 0, address.kind == VALUE_CONSTANT ? OP_CONST : OP_LOCAL);
    return next && next->value == address.number && Gen_Peek(g, 1, OP_LOAD4);
}

void Store(generator_t& g, value_t address, value_t value, int32_t size, size_t access) {
    if (const std::optional<value_t> home = size == VM_WORD ? Gen_Home(g, address) : std::nullopt) {
        const variable_t variable = {address, VM_WORD, NOT_EXTENDED};
        g.operands.ForgetOverlapping(variable);
        g.operands.Detach(*home);
        g.operands.Move(*home, value);
        // A word of the other bank is kept where it was made, so that a load into that bank needs no move across.
        if (value.kind != home->kind && (value.kind == VALUE_IN_GENERAL || value.kind == VALUE_IN_XMM))
            g.operands.Remember(value, variable);
        return;
    }
    place_t place = Locate(g, address, size, TRAP_WRITE, access);
    if (place.variable) {
        g.operands.ForgetOverlapping(*place.variable);
    } else {
        g.operands.ForgetVariables();
    }

    std::function<void()> write;
    if (value.kind == VALUE_CONSTANT && !(place.variable && IsLoadedNext(g, address))) {
        write = [&g, place, constant = value.number, size] {
            ConfirmAccess(g, place, size);
            g.x86.StoreConstant(place.memory, constant, size);
        };
    } else {
        const valueKind_t bank = value.kind == VALUE_IN_XMM && size == VM_WORD ? VALUE_IN_XMM : VALUE_IN_GENERAL;
        const value_t reg = g.operands.InRegister(value, bank);
        write = [&g, opcode = StoreOpcode(size, bank), reg, place, size] {
            ConfirmAccess(g, place, size);
            g.x86.Op(opcode, reg.number, place.memory);
        };
        if (place.variable) {
            place.variable->extension = NOT_EXTENDED;
            g.operands.Remember(reg, *place.variable);
        }
    }
    if (!place.computed) return write();
    AccessNearFrames(g, *place.computed, TRAP_WRITE, write);
}

constexpr std::pair<opcode_t, x86Opcode_t> FLOAT_OPERATIONS[] = {
    {OP_ADDF, X86_ADDSS}, {OP_SUBF, X86_SUBSS}, {OP_MULF, X86_MULSS}, {OP_DIVF, X86_DIVSS}};

// A word that the float operation right behind takes as its right side is read by that operation itself, where no
// register could remember it anyway. False when the load is to be compiled on its own.
bool LoadIntoFloatOperation(generator_t& g, value_t address, size_t access) {
    const auto next =
        std::ranges::find_if(FLOAT_OPERATIONS, [&g](const auto& pair) { return Gen_Peek(g, 0, pair.first); });
    if (next == std::end(FLOAT_OPERATIONS) || g.operands.Depth() == 0 || ProvenPlace(g, address, VM_WORD)) return false;
    ++g.next;

    const place_t place = Locate(g, address, VM_WORD, TRAP_READ, access);
    // The result may go straight to a home, unless the frames are to be read first: they must find that home's word.
    if (!place.computed && g.operands.Depth() > 1 && Gen_Peek(g, 0, OP_STORE4)) {
        if (const std::optional<value_t> home = Gen_Home(g, g.operands.Below(1))) g.operands.Aim(*home);
    }
    const value_t reg = g.operands.Writable(g.operands.Pop(), VALUE_IN_XMM);
    const auto operate = [&g, opcode = next->second, reg, place] {
        ConfirmAccess(g, place, VM_WORD);
        g.x86.Op(opcode, reg.number, place.memory);
    };
    if (place.computed) {
        AccessNearFrames(g, *place.computed, TRAP_READ, operate);
    } else {
        operate();
    }
    g.operands.Push(reg);
    return true;
}

}  // namespace

void Gen_StoreHome(generator_t& g, const home_t& home) {
    const bool isXmm = home.reg.kind == VALUE_IN_XMM;
    g.x86.Op(isXmm ? X86_MOVD_FROM_XMM : X86_STORE, home.reg.number, X86_Memory(REG_FRAME, home.offset));
}

void Gen_LoadHome(generator_t& g, const home_t& home) {
    const bool isXmm = home.reg.kind == VALUE_IN_XMM;
    g.x86.Op(isXmm ? X86_MOVD_TO_XMM : X86_MOV, home.reg.number, X86_Memory(REG_FRAME, home.offset));
}

void Gen_SpillHomes(generator_t& g) {
    for (const home_t& home : g.homes) Gen_StoreHome(g, home);
}

void Gen_ReloadHomesIfWritten(generator_t& g) {
    if (g.homes.empty()) return;
    const x86Label_t rare = g.x86.NewLabel();
    const x86Label_t back = g.x86.NewLabel();
    g.x86.ArithmeticConstant(X86_CMP, FRAMES_WRITTEN, 0);
    g.x86.Jump(X86_NOT_EQUAL, rare);
    g.x86.Bind(back);
    g.rarePaths.push_back([&g, rare, back] {
        g.x86.Bind(rare);
        for (const home_t& home : g.homes) Gen_LoadHome(g, home);
        g.x86.Jump(X86_ALWAYS, back);
    });
}

void Gen_EmitRarePaths(generator_t& g) {
    for (const std::function<void()>& path : g.rarePaths) path();
    g.rarePaths.clear();
}

std::optional<value_t> Gen_Home(const generator_t& g, value_t address) {
    if (address.kind != VALUE_FRAME_ADDRESS) return {};
    const home_t* home = Compiler_FindHome(g.homes, address.number);
    return home ? std::optional{home->reg} : std::nullopt;
}

bool Gen_NeedsNoMask(const generator_t& g, size_t access) {
    if (access >= g.code.size()) return false;
    const opcode_t op = g.code[access].op;
    if (!Op_IsLoad(op) && !Op_IsStore(op)) return false;
    return Bound_NeedsNoMask(g.addresses[access], Op_AccessSize(op), BelowStack(g));
}

void Gen_Load(generator_t& g, const instruction_t& load) {
    const size_t access = static_cast<size_t>(&load - g.code.data());
    const int32_t size = Op_AccessSize(load.op);
    const bool extendsSign = size < VM_WORD && Gen_Peek(g, 0, size == 1 ? OP_SEX8 : OP_SEX16);
    if (extendsSign) ++g.next;

    const value_t address = g.operands.Pop();
    // A word that goes straight into an xmm home is loaded into that bank.
    const bool feedsXmmHome = g.operands.Depth() > 0 && Gen_Peek(g, 0, OP_STORE4) &&
                              Gen_Home(g, g.operands.Top()).value_or(value_t{}).kind == VALUE_IN_XMM;
    const valueKind_t bank = size == VM_WORD && (load.feedsFloat || feedsXmmHome) ? VALUE_IN_XMM : VALUE_IN_GENERAL;
    if (bank == VALUE_IN_XMM && LoadIntoFloatOperation(g, address, access)) return;
    g.operands.Push(Load(g, address, size, extendsSign ? EXTENDED_BY_SIGN : EXTENDED_BY_ZERO, bank, access));
}

value_t Gen_LoadFloat(generator_t& g, int32_t offset) {
    return Load(g, {VALUE_FRAME_ADDRESS, offset}, VM_WORD, EXTENDED_BY_ZERO, VALUE_IN_XMM, NO_ACCESS);
}

void Gen_Store(generator_t& g, opcode_t op) {
    const size_t access = g.next - 1;  // nothing before a store is compiled with it
    const value_t value = g.operands.Pop();
    Store(g, g.operands.Pop(), value, Op_AccessSize(op), access);
}

void Gen_Argument(generator_t& g, int32_t offset) {
    Store(g, {VALUE_FRAME_ADDRESS, offset}, g.operands.Pop(), VM_WORD, NO_ACCESS);
}

void Gen_BlockCopy(generator_t& g, int32_t count) {
    g.operands.Claim({RAX, RDX, RCX, R8});
    g.operands.Move({VALUE_IN_GENERAL, RDX}, g.operands.Pop());
    g.operands.Move({VALUE_IN_GENERAL, RAX}, g.operands.Pop());
    g.x86.LoadConstant(RCX, count);
    SetWaitingHomesAside(g);
    Gen_SpillHomes(g);
    g.x86.Call(g.routines.blockCopy);
    g.operands.ForgetVariables();
    Gen_ReloadHomesIfWritten(g);
}
