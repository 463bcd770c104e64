/*
 * Turns the words a module passes into pointers, texts and ranges that the engine can use. Record
 * and Elements check the range first and then go through Pointer, which refuses null and
 * misaligned addresses before VM_ArgToPointer converts them. A native module's address is used as
 * it is, without range checks; any other is an offset into the module's data.
 */
#include "vm/syscall_args.h"

#include <cstring>

#include "base/error.h"
#include "base/text.h"
#include "vm/module.h"

namespace {

[[noreturn]] void RefuseRange() {
    Com_Error(ERROR_DROP, "program tried to bypass data segment bounds");
}

[[noreturn]] void RefusePointer(const SyscallArgs& args, int index, const char* fault) {
    Com_Error(ERROR_DROP, "%s passed a %s pointer as argument %i of system call %i", args.Module().name, fault, index,
              args.Number());
}

}  // namespace

void* VM_ArgToPointer(const vm_t& vm, intptr_t address) {
    if (address == 0) return nullptr;
    // The mask wraps an offset into the data: with a mask of 0xFFFF, 0x12345 becomes 0x2345.
    return vm.mode == VMI_NATIVE ? std::bit_cast<void*>(address) : vm.data + (address & vm.dataMask);
}

const char* VM_ArgToText(const vm_t& vm, intptr_t address) {
    const auto* text = static_cast<const char*>(VM_ArgToPointer(vm, address));
    if (text && vm.mode != VMI_NATIVE && !std::memchr(text, '\0', VM_DataSize(vm) - (address & vm.dataMask)))
        RefuseRange();
    return text;
}

void VM_CheckBounds(const vm_t& vm, uint64_t address, uint64_t length) {
    // The first test refuses huge values, negative ones included, so the sum in the second cannot
    // wrap. With a mask of 0xFFFF and address 0xFFF0, a length of 0xF passes and 0x10 does not.
    if (vm.mode != VMI_NATIVE && ((address | length) > vm.dataMask || address + length > vm.dataMask)) RefuseRange();
}

void VM_CheckBounds2(const vm_t& vm, uint64_t address1, uint64_t address2, uint64_t length) {
    VM_CheckBounds(vm, address1, length);
    VM_CheckBounds(vm, address2, length);
}

const char* SyscallArgs::Text(int index) const {
    if (IsNull(index)) RefusePointer(*this, index, "null");
    return OptionalText(index);
}

void SyscallArgs::CopyText(int index, std::string_view text) const {
    const std::span<char> buffer = Buffer(index);
    if (!buffer.empty()) Y_strncpyz(buffer, text);
}

int64_t SyscallArgs::BytesToEnd(int index) const {
    if (vm_.mode == VMI_NATIVE) return INT64_MAX;
    // As VM_CheckBounds has it, a range may not reach the last byte.
    return int64_t{vm_.dataMask} - static_cast<int64_t>(words_[index] & vm_.dataMask);
}

void* SyscallArgs::Record(int index, size_t size, size_t alignment) const {
    VM_CheckBounds(vm_, words_[index] & vm_.dataMask, size);
    return Pointer(index, alignment);
}

void* SyscallArgs::Elements(int index, int64_t count, size_t size, size_t alignment) const {
    if (count < 0 || count > INT32_MAX) RefuseRange();
    // The address is not masked here, unlike in Record, so one beyond the data is refused instead
    // of wrapped.
    VM_CheckBounds(vm_, words_[index], count * size);
    return count == 0 && IsNull(index) ? nullptr : Pointer(index, alignment);
}

void* SyscallArgs::Pointer(int index, size_t alignment) const {
    if (IsNull(index)) RefusePointer(*this, index, "null");
    if (words_[index] % alignment != 0) RefusePointer(*this, index, "misaligned");
    return VM_ArgToPointer(vm_, words_[index]);
}
