#include "vm/compiler/encoder.h"

#include <algorithm>
#include <bit>

#include "base/bytes.h"

namespace {

// A register's number is split between its field and the REX prefix.
constexpr uint8_t FIELD_MASK = 7;
constexpr uint8_t REX = 0x40, REX_WIDE = 8, REX_REGISTER = 4, REX_INDEX = 2, REX_BASE = 1;

enum addressMode_t : uint8_t { MODE_PLAIN, MODE_DISPLACED_8, MODE_DISPLACED_32, MODE_REGISTER };

// In the field of the base, RSP announces an index byte; in that of the index it means none. RBP without a
// displacement means an address relative to the next instruction.
constexpr uint8_t INDEX_BYTE = RSP, NO_INDEX = RSP, RELATIVE_TO_NEXT = RBP;

constexpr size_t POOL_ENTRY = 16;

constexpr x86Opcode_t ARITHMETIC_CONSTANT_8 = {0x83}, ARITHMETIC_CONSTANT_32 = {0x81};
constexpr x86Opcode_t IMUL_CONSTANT_8 = {0x6b}, IMUL_CONSTANT_32 = {0x69};
constexpr x86Opcode_t SHIFT_BY_CL = {0xd3}, SHIFT_BY_CONSTANT = {0xc1};
constexpr x86GroupOpcode_t TEST_CONSTANT = {{0xf7}, 0};
constexpr x86GroupOpcode_t STORE_CONSTANT[] = {{{0xc6}, 0}, {{0xc7, 0x66}, 0}, {{0xc7}, 0}};
constexpr uint8_t INTO_REGISTER = 3;  // the low bits of an arithmetic opcode

// To these the register or the condition is added.
constexpr uint8_t PUSH = 0x50, POP = 0x58, LOAD_CONSTANT = 0xb8, SHORT_BRANCH = 0x70, NEAR_BRANCH = 0x80;

constexpr uint8_t ESCAPE = 0x0f, SHORT_JUMP = 0xeb, NEAR_JUMP = 0xe9, CALL = 0xe8;
constexpr uint8_t SHORT_SIZE = 2, NEAR_JUMP_SIZE = 5, NEAR_BRANCH_SIZE = 6;

// A jump that shrinks can let another shrink, and a hostile module can chain these. Stopping early is always sound.
constexpr int MAX_SHORTENING_PASSES = 8;

bool FitsByte(int64_t value) {
    return value >= INT8_MIN && value <= INT8_MAX;
}

uint8_t RexBit(uint8_t reg, uint8_t bit) {
    return reg > FIELD_MASK ? bit : 0;
}

uint8_t PackFields(int high, int middle, int low) {
    return static_cast<uint8_t>(high << 6 | (middle & FIELD_MASK) << 3 | (low & FIELD_MASK));
}

// Without a displacement, RBP and R13 would mean an address relative to the instruction.
addressMode_t ModeOf(const x86Operand_t& memory) {
    if (memory.displacement == 0 && (memory.base & FIELD_MASK) != RBP) return MODE_PLAIN;
    return FitsByte(memory.displacement) ? MODE_DISPLACED_8 : MODE_DISPLACED_32;
}

}  // namespace

void X86Encoder::Op(x86Opcode_t opcode, uint8_t reg, const x86Operand_t& operand) {
    if (opcode.prefix) Byte(opcode.prefix);
    const uint8_t rex = (opcode.isWide ? REX_WIDE : 0) | RexBit(reg, REX_REGISTER) |
                        RexBit(operand.index.value_or(0), REX_INDEX) | RexBit(operand.base, REX_BASE);
    if (rex) Byte(REX | rex);

    for (int shift = 16; shift > 0; shift -= 8) {
        if (opcode.code >> shift) Byte(static_cast<uint8_t>(opcode.code >> shift));
    }
    Byte(static_cast<uint8_t>(opcode.code));
    Address(reg, operand);
}

void X86Encoder::Address(uint8_t reg, const x86Operand_t& operand) {
    if (!operand.isMemory) return Byte(PackFields(MODE_REGISTER, reg, operand.base));
    if (operand.isPooled) {
        Byte(PackFields(MODE_PLAIN, reg, RELATIVE_TO_NEXT));
        poolUses_.push_back({bytes_.size(), jumps_.size(), static_cast<size_t>(operand.displacement)});
        return Immediate(0, sizeof(int32_t));
    }

    const addressMode_t mode = ModeOf(operand);
    if (operand.index || (operand.base & FIELD_MASK) == INDEX_BYTE) {
        Byte(PackFields(mode, reg, INDEX_BYTE));
        Byte(PackFields(std::countr_zero(operand.scale), operand.index.value_or(NO_INDEX), operand.base));
    } else {
        Byte(PackFields(mode, reg, operand.base));
    }
    if (mode != MODE_PLAIN) Immediate(operand.displacement, mode == MODE_DISPLACED_8 ? 1 : sizeof(int32_t));
}

void X86Encoder::Immediate(int32_t value, int size) {
    for (const uint8_t byte : Bytes_OfRecord(value).first(size)) Byte(byte);
}

void X86Encoder::Arithmetic(x86Arithmetic_t op, uint8_t reg, const x86Operand_t& operand, x86Width_t width) {
    Op({PackFields(0, op, INTO_REGISTER), 0, width}, reg, operand);
}

void X86Encoder::ArithmeticConstant(x86Arithmetic_t op, const x86Operand_t& operand, int32_t constant,
                                    x86Width_t width) {
    const bool isShort = FitsByte(constant);
    Op({(isShort ? ARITHMETIC_CONSTANT_8 : ARITHMETIC_CONSTANT_32).code, 0, width}, op, operand);
    Immediate(constant, isShort ? 1 : sizeof constant);
}

void X86Encoder::MultiplyConstant(uint8_t reg, const x86Operand_t& operand, int32_t constant) {
    const bool isShort = FitsByte(constant);
    Op(isShort ? IMUL_CONSTANT_8 : IMUL_CONSTANT_32, reg, operand);
    Immediate(constant, isShort ? 1 : sizeof constant);
}

void X86Encoder::TestConstant(const x86Operand_t& operand, int32_t constant) {
    Op(TEST_CONSTANT, operand);
    Immediate(constant, sizeof constant);
}

void X86Encoder::ShiftByCl(x86Shift_t op, uint8_t reg) {
    Op(SHIFT_BY_CL, op, X86_Register(reg));
}

void X86Encoder::ShiftConstant(x86Shift_t op, uint8_t reg, uint8_t count) {
    Op(SHIFT_BY_CONSTANT, op, X86_Register(reg));
    Byte(count);
}

void X86Encoder::LoadConstant(uint8_t reg, int32_t constant) {
    if (constant == 0) return Arithmetic(X86_XOR, reg, X86_Register(reg));
    OpWithRegister(LOAD_CONSTANT, reg);
    Immediate(constant, sizeof constant);
}

void X86Encoder::StoreConstant(const x86Operand_t& memory, int32_t constant, int size) {
    Op(STORE_CONSTANT[size / 2], memory);
    Immediate(constant, size);
}

void X86Encoder::Push(uint8_t reg) {
    OpWithRegister(PUSH, reg);
}

void X86Encoder::Pop(uint8_t reg) {
    OpWithRegister(POP, reg);
}

void X86Encoder::OpWithRegister(uint8_t code, uint8_t reg) {
    if (reg > FIELD_MASK) Byte(REX | REX_BASE);
    Byte(code + (reg & FIELD_MASK));
}

x86Label_t X86Encoder::NewLabel(size_t count) {
    labels_.resize(labels_.size() + count);
    return static_cast<x86Label_t>(labels_.size() - count);
}

void X86Encoder::Bind(x86Label_t label) {
    labels_[static_cast<size_t>(label)] = {bytes_.size(), jumps_.size()};
}

void X86Encoder::Jump(x86Condition_t condition, x86Label_t label) {
    const uint8_t size = condition == X86_ALWAYS ? NEAR_JUMP_SIZE : NEAR_BRANCH_SIZE;
    jumps_.push_back({bytes_.size(), label, condition, false, size});
}

void X86Encoder::Call(x86Label_t label) {
    jumps_.push_back({bytes_.size(), label, X86_ALWAYS, true, NEAR_JUMP_SIZE});
}

x86Operand_t X86Encoder::Pooled(int32_t constant) {
    auto found = std::ranges::find(pool_, constant);
    if (found == pool_.end()) found = pool_.insert(pool_.end(), constant);
    x86Operand_t operand = {0, true, static_cast<int32_t>(found - pool_.begin())};
    operand.isPooled = true;
    return operand;
}

size_t X86Encoder::Finish() {
    SumJumpSizes();
    for (int pass = 0; pass < MAX_SHORTENING_PASSES && ShortenJumps(); ++pass) SumJumpSizes();
    const size_t codeSize = bytes_.size() + jumpBytes_.back();
    if (pool_.empty()) return codeSize;
    poolAt_ = (codeSize + POOL_ENTRY - 1) / POOL_ENTRY * POOL_ENTRY;
    return poolAt_ + pool_.size() * POOL_ENTRY;
}

void X86Encoder::SumJumpSizes() {
    jumpBytes_.resize(jumps_.size() + 1);
    for (size_t i = 0; i < jumps_.size(); ++i) jumpBytes_[i + 1] = jumpBytes_[i] + jumps_[i].size;
}

// Distances only ever shrink, so a jump that fits now will fit in the end.
bool X86Encoder::ShortenJumps() {
    bool changed = false;
    for (size_t i = 0; i < jumps_.size(); ++i) {
        jump_t& jump = jumps_[i];
        if (jump.isCall || jump.size == SHORT_SIZE) continue;

        const int64_t distance = Distance(i);
        if (!FitsByte(distance < 0 ? distance + jump.size - SHORT_SIZE : distance)) continue;
        jump.size = SHORT_SIZE;
        changed = true;
    }
    return changed;
}

// From the end of the jump to its target.
int64_t X86Encoder::Distance(size_t jump) const {
    return static_cast<int64_t>(OffsetOf(jumps_[jump].label) - (jumps_[jump].bytesBefore + jumpBytes_[jump + 1]));
}

size_t X86Encoder::OffsetOf(x86Label_t label) const {
    const place_t& place = labels_[static_cast<size_t>(label)];
    return place.bytesBefore + jumpBytes_[place.jumpsBefore];
}

void X86Encoder::CopyTo(std::span<uint8_t> code) const {
    auto out = code.begin();
    auto copied = bytes_.begin();
    for (size_t i = 0; i < jumps_.size(); ++i) {
        const jump_t& jump = jumps_[i];
        const auto upTo = bytes_.begin() + static_cast<ptrdiff_t>(jump.bytesBefore);
        out = std::copy(copied, upTo, out);
        copied = upTo;

        if (jump.size == SHORT_SIZE) {
            *out++ = jump.condition == X86_ALWAYS ? SHORT_JUMP : SHORT_BRANCH + jump.condition;
        } else if (jump.size == NEAR_JUMP_SIZE) {
            *out++ = jump.isCall ? CALL : NEAR_JUMP;
        } else {
            *out++ = ESCAPE;
            *out++ = NEAR_BRANCH + jump.condition;
        }
        const auto distance = static_cast<int32_t>(Distance(i));
        out = std::copy_n(Bytes_OfRecord(distance).begin(), jump.size == SHORT_SIZE ? 1 : sizeof distance, out);
    }
    out = std::copy(copied, bytes_.end(), out);

    if (pool_.empty()) return;
    const auto pool = code.begin() + static_cast<ptrdiff_t>(poolAt_);
    std::fill(out, pool + static_cast<ptrdiff_t>(pool_.size() * POOL_ENTRY), uint8_t{0});
    for (size_t i = 0; i < pool_.size(); ++i)
        std::copy_n(Bytes_OfRecord(pool_[i]).begin(), sizeof pool_[i], pool + static_cast<ptrdiff_t>(i * POOL_ENTRY));
    for (const poolUse_t& use : poolUses_) {
        const size_t at = use.displacementAt + jumpBytes_[use.jumpsBefore];
        const size_t constantAt = poolAt_ + use.constant * POOL_ENTRY;
        const auto distance = static_cast<int32_t>(constantAt - (at + sizeof(int32_t)));
        std::copy_n(Bytes_OfRecord(distance).begin(), sizeof distance, code.begin() + static_cast<ptrdiff_t>(at));
    }
}
