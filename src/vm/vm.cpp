#include "vm/vm.h"

#include "base/bytes.h"
#include "base/error.h"
#include "base/print.h"
#include "common/cvar.h"
#include "common/hunk.h"
#include "platform/files.h"
#include "platform/machine_code.h"
#include "vm/image.h"
#include "vm/module.h"
#include "vm/syscall_args.h"

namespace {

constexpr const char* MODULE_NAMES[VM_SLOT_COUNT] = {"yagame", "cgame", "ui"};

// Calls into a module from its own system calls. Each costs the host's stack whatever the owner's handler needs.
constexpr int MAX_CALL_LEVEL = 32;

struct entryFrame_t {
    int32_t unused[VM_FIRST_ARGUMENT / VM_WORD];
    int32_t callNumber;
    int32_t arguments[3];
};
static_assert(sizeof(entryFrame_t) == 24);

struct {
    std::array<vm_t, VM_SLOT_COUNT> slots;
    bool forcedUnload = false;
} modules;

// Counts a call, and gives the module its program stack back however the call ends.
class CallScope {
public:
    explicit CallScope(vm_t& vm) : vm_{vm}, stack_{vm.stack} { ++vm.callLevel; }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    ~CallScope() {
        const bool wasUnloaded = vm_.callLevel == 0;
        if (wasUnloaded) return;
        --vm_.callLevel;
        vm_.stack = stack_;
    }

private:
    vm_t& vm_;
    programStack_t stack_;
};

bool LoadBytecode(vm_t& vm, vmInterpret_t interpret) {
    const std::optional<vmImage_t> image = VM_LoadYVM(vm);
    if (!image) return false;

    // The procedure that the engine calls names the argument area above its frame, as every procedure does its
    // caller's: that area lies inside the region, and not beyond its end, where a load through the op-stack would wrap
    // to the region's start and a direct one would not.
    const auto regionTop = static_cast<int32_t>(VM_DataSize(vm));
    vm.stack = {regionTop - VM_ARGUMENT_AREA, regionTop - VM_PROGRAM_STACK};
    vm.instructionCount = image->instructionCount;
    vm.codeLength = static_cast<int32_t>(image->code.size());

    vm.mode = interpret != VMI_BYTECODE && VM_Compile(vm, image->code) ? VMI_COMPILED : VMI_BYTECODE;
    return vm.mode == VMI_COMPILED || VM_PrepareInterpreter2(vm, image->code);
}

bool Load(vm_t& vm, vmInterpret_t interpret) {
    if (interpret == VMI_NATIVE && Cvar_GetIntegerValue("fs_restrict") == 0) {
        if (VM_LoadDll(vm)) return true;
        Com_Printf("Failed to load dll, looking for yvm.\n");
    }

    const size_t hunkBefore = Hunk_MemoryRemaining();
    if (!LoadBytecode(vm, interpret)) return false;
    VM_LoadSymbols(vm);
    Com_Printf("%s loaded in %d bytes on the hunk\n", vm.name, static_cast<int>(hunkBefore - Hunk_MemoryRemaining()));
    return true;
}

}  // namespace

vm_t& VM_Slot(vmSlot_t slot) {
    return modules.slots[slot];
}

void VM_Init() {
    for (const char* name : {"vm_ui", "vm_cgame", "vm_game"}) Cvar_Get(name, "2", CVAR_ARCHIVE | CVAR_PROTECTED);
    VM_AddCommands();
    VM_FreeAll();
}

vm_t* VM_Create(vmSlot_t slot, vmSystemCalls_t systemCalls, vmInterpret_t interpret) {
    if (!systemCalls) Com_Error(ERROR_FATAL, "VM_Create: bad parms");
    if (slot < 0 || slot >= VM_SLOT_COUNT) Com_Error(ERROR_DROP, "VM_Create: bad vm index %i", slot);

    vm_t& vm = VM_Slot(slot);
    if (vm.name) return &vm;

    vm = {.name = MODULE_NAMES[slot], .slot = slot, .systemCalls = systemCalls};
    try {
        if (Load(vm, interpret)) return &vm;
    } catch (...) {
        // An image can ask for more than the hunk has. The slot must not be found half loaded afterwards.
        VM_Free(&vm);
        throw;
    }
    VM_Free(&vm);
    return nullptr;
}

vm_t* VM_Restart(vm_t* vm) {
    if (vm->mode == VMI_NATIVE) {
        const vmSlot_t slot = vm->slot;
        const vmSystemCalls_t systemCalls = vm->systemCalls;
        VM_Free(vm);
        return VM_Create(slot, systemCalls, VMI_NATIVE);
    }

    if (!VM_LoadYVM(*vm)) {
        VM_Free(vm);
        Com_Printf("^1VM_Restart() failed\n");
        return nullptr;
    }
    Com_Printf("VM_Restart()\n");
    return vm;
}

void VM_Free(vm_t* vm) {
    if (!vm) return;
    if (vm->callLevel != 0) {
        if (!modules.forcedUnload) Com_Error(ERROR_FATAL, "VM_Free(%s) on running vm", vm->name);
        Com_Printf("forcefully unloading %s vm\n", vm->name);
    }
    Sys_FreeCode(vm->machineCode);
    Sys_FreeLibrary(vm->library);
    *vm = {};
}

void VM_FreeAll() {
    // NOLINTNEXTLINE(clang-analyzer-core.NullDereference): the slots are an array, never null
    for (vm_t& vm : modules.slots) VM_Free(&vm);
}

void VM_BeginForcedUnload() {
    modules.forcedUnload = true;
}

void VM_EndForcedUnload() {
    modules.forcedUnload = false;
}

intptr_t VM_Call(vm_t* vm, int32_t callNumber, int32_t first, int32_t second, int32_t third) {
    if (!vm || !vm->name) Com_Error(ERROR_FATAL, "VM_Call with NULL vm");

    const CallScope scope{*vm};
    if (vm->mode == VMI_NATIVE) return vm->vmMain(callNumber, first, second, third);

    vm->stack.top -= int32_t{sizeof(entryFrame_t)};
    if (vm->stack.top < vm->stack.bottom || vm->callLevel > MAX_CALL_LEVEL) VM_StackOverflow(*vm);
    Bytes_Store(vm->data + vm->stack.top, entryFrame_t{{}, callNumber, {first, second, third}});
    return vm->mode == VMI_COMPILED ? VM_CallCompiled(*vm) : VM_CallInterpreted2(*vm);
}

int32_t VM_ServeSystemCall(vm_t& vm, int32_t number, programStack_t stack) {
    std::array<intptr_t, SYSCALL_WORDS> words;
    words[0] = number;
    const uint8_t* arguments = vm.data + stack.top + VM_FIRST_ARGUMENT;
    for (int i = 1; i < SYSCALL_WORDS; ++i) words[i] = Bytes_Load<int32_t>(arguments + (i - 1) * VM_WORD);

    // A call back into the module builds its frames below the caller's.
    vm.stack = {stack.top - VM_FIRST_ARGUMENT, stack.bottom};
    return static_cast<int32_t>(vm.systemCalls(SyscallArgs{vm, words}));
}

void VM_StackOverflow(const vm_t& vm) {
    if (vm.mode == VMI_COMPILED) Com_Error(ERROR_DROP, "program tried to overflow program stack");
    Com_Error(ERROR_DROP, "VM programStack overflow");
}

vmInterpret_t VM_Mode(const vm_t& vm) {
    return vm.mode;
}

vmSlot_t VM_SlotOf(const vm_t& vm) {
    return vm.slot;
}

bool VM_IsLegacyGame(const vm_t& vm) {
    return vm.maskAddresses;
}

uint32_t VM_DataSize(const vm_t& vm) {
    return vm.dataMask + 1;
}
