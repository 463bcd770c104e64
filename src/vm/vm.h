// The three modules of the game, each run as a native library, as interpreted bytecode or as compiled bytecode.
#pragma once

#include <cstdint>

enum vmSlot_t : int { VM_GAME, VM_CGAME, VM_UI, VM_SLOT_COUNT };

// The values of vm_game, vm_cgame and vm_ui. Any other compiles too.
enum vmInterpret_t : int { VMI_NATIVE, VMI_BYTECODE, VMI_COMPILED };

struct vm_t;
class SyscallArgs;

// The owner's side of a module's system calls, however the module runs. It may throw, and may call the module again.
using vmSystemCalls_t = intptr_t (*)(const SyscallArgs& args);

// Registers vm_game, vm_cgame, vm_ui, vmprofile and vminfo, and empties the slots.
void VM_Init();

// The slot's module, loaded if it is not yet; null when no form of it loads. A missing library falls back to compiled
// bytecode, and that to the interpreter.
vm_t* VM_Create(vmSlot_t slot, vmSystemCalls_t systemCalls, vmInterpret_t interpret);

// Gives the module its initial data again. On failure the module is freed and the result is null.
vm_t* VM_Restart(vm_t* vm);

// Null is ignored. Freeing a module that is being called is fatal, unless the unload is forced.
void VM_Free(vm_t* vm);
void VM_FreeAll();
void VM_BeginForcedUnload();
void VM_EndForcedUnload();

// Calls the module's entry. What the module does wrong is a drop error; a null module is fatal.
intptr_t VM_Call(vm_t* vm, int32_t callNumber, int32_t first = 0, int32_t second = 0, int32_t third = 0);

// How the module runs after all.
vmInterpret_t VM_Mode(const vm_t& vm);

// Which of the three modules it is.
vmSlot_t VM_SlotOf(const vm_t& vm);

// Whether it is the one known build of a game module that strays outside its buffers.
bool VM_IsLegacyGame(const vm_t& vm);

// The size of a bytecode module's data region; 0 for a native module.
uint32_t VM_DataSize(const vm_t& vm);

// Where a module's address lies: null for 0, else masked into the data region. Nothing is known of what follows it.
void* VM_ArgToPointer(const vm_t& vm, intptr_t address);

// The text at a module's address; null for 0. One that does not end inside the data region is a drop error.
const char* VM_ArgToText(const vm_t& vm, intptr_t address);

// A drop error unless each range ends before the data region's last byte. A native module always passes.
void VM_CheckBounds(const vm_t& vm, uint64_t address, uint64_t length);
void VM_CheckBounds2(const vm_t& vm, uint64_t address1, uint64_t address2, uint64_t length);

// Between instruction numbers and the names of the symbol file, which is read in developer mode only. The text is valid
// until the next call; an unknown name gives 0.
const char* VM_ValueToSymbol(const vm_t& vm, int32_t value);
int32_t VM_SymbolToValue(const vm_t& vm, const char* name);
