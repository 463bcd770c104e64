/*
 * Serves the system calls that need just the core and the file system. Control enters at
 * VM_SharedSystemCall, which picks a Serve overload by the module's slot; that overload handles
 * the calls peculiar to its numbering and passes the rest down to ServeEitherGame or ServeAny. A
 * number that no switch knows comes back as an empty optional, which differs from a served call
 * whose result is 0. Arguments are read through SyscallArgs, so a bad range or pointer ends in a
 * drop error before the engine function runs. Floats travel as their bits in an integer, both
 * ways.
 */
#include "vm/shared_calls.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "abi/cgame.h"
#include "abi/game_calls.h"
#include "abi/ui.h"
#include "base/error.h"
#include "base/geometry.h"
#include "base/info.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "common/hunk.h"
#include "common/state.h"
#include "filesystem/files.h"
#include "filesystem/listing.h"
#include "platform/system.h"
#include "vm/module.h"

namespace {

// The top bit of a float's 23-bit mantissa, which tells a quiet NaN from a signalling one.
constexpr uint32_t QUIET_NAN_BIT = 0x400000;

// A NaN comes back quiet, with its sign and payload, as from the rounding instruction that compiled code uses; the
// hosts' libraries differ on a signalling one.
intptr_t Rounded(float x, bool down) {
    // Works on the bits, so sign and payload survive: 0x7F800001 comes back as 0x7FC00001.
    if (std::isnan(x)) return std::bit_cast<int32_t>(std::bit_cast<uint32_t>(x) | QUIET_NAN_BIT);
    return VM_FloatResult(down ? std::floor(x) : std::ceil(x));
}

// A number that would be fatal further down. What a module gets wrong must only stop the module.
template <class Enum>
Enum Choice(const SyscallArgs& args, int index, Enum last) {
    // Requires enumerators that run from 0 to `last` without gaps. Com_Error does not return, so
    // the cast below sees nothing outside that range.
    const int32_t value = args.Int(index);
    if (value < 0 || value > last)
        Com_Error(ERROR_DROP, "%s passed %i as argument %i of system call %i", args.Module().name, value, index,
                  args.Number());
    return static_cast<Enum>(value);
}

// Interpreted and compiled modules are both restricted; a native one is not.
bool IsRestricted(const SyscallArgs& args) {
    return args.Module().mode != VMI_NATIVE;
}

void RegisterVariable(const SyscallArgs& args) {
    // Argument 1 may be null, and the variable is then registered without a copy in the module.
    Cvar_RegisterForVM(args.Optional<vmCvarCopy_t>(1), args.Text(2), args.Text(3), args.Int(4), IsRestricted(args));
}

// Only a native game module reads the text of a hidden variable.
void CopyVariable(const SyscallArgs& args) {
    const bool hides = IsRestricted(args) || args.Module().slot != VM_GAME;
    // A mask of 0 hides nothing.
    Cvar_CopyStringValueMasked(args.Text(1), args.Buffer(2), hides ? uint32_t{CVAR_HIDDEN_FROM_VM} : 0);
}

// The module chooses the flag, so this would otherwise list the very variables that are hidden from it.
void CopyVariablesWithFlag(const SyscallArgs& args) {
    std::string visible;
    for (const infoPair_t& pair : Info_Tokenize(Cvar_InfoString(args.Int(1)))) {
        // The flag lookup needs a terminated string, so the key is copied out of the pair first.
        const std::string name{pair.key};
        if (IsRestricted(args) && (Cvar_GetFlags(name.c_str()) & CVAR_HIDDEN_FROM_VM)) continue;
        // Rebuilds the list in the form it was read from, a backslash before each key and each
        // value.
        visible.append("\\").append(name).append("\\").append(pair.value);
    }
    args.CopyText(2, visible);
}

// Run at once, a command that stops the modules would do so under the module's own call, and so would any in the
// rest of the buffer. Such a command waits in front of the buffer instead, and the buffer runs when it always does.
void ExecuteText(const SyscallArgs& args) {
    // Read before the text, so a bad number is a drop error whatever the text is.
    execWhen_t when = VM_ExecWhen(args, 1);
    const char* text = args.IsNull(2) ? "" : args.Text(2);
    // Text that is inserted or appended just waits in the buffer, so the checks below concern
    // EXEC_NOW alone.
    if (when != EXEC_NOW) return Cbuf_ExecuteText(when, text);
    // There is nothing to run now, and the commands already waiting are left for their usual time.
    if (*text == '\0') return;

    if (Cmd_StopsModules(Cmd_FirstArgument(text))) {
        // The message shows at most the first 11 characters of the text.
        Com_Printf("^3turning EXEC_NOW '%.11s' into EXEC_INSERT\n", text);
        when = EXEC_INSERT;
    }
    Cbuf_ExecuteText(when, text);
}

fsOwner_t Owner(const SyscallArgs& args) {
    // Indexed by slot, so the order must follow the values of vmSlot_t. The same owner goes with
    // the opening of a file and with all later calls on its handle.
    constexpr fsOwner_t OWNERS[VM_SLOT_COUNT] = {FS_OWNER_GAME, FS_OWNER_CGAME, FS_OWNER_UI};
    return OWNERS[args.Module().slot];
}

int OpenFile(const SyscallArgs& args) {
    const fsOpenMode_t mode = Choice(args, 3, FS_MODE_APPEND_SYNC);
    return FS_VM_OpenFile(args.Text(1), args.Optional<fileHandle_t>(2), mode, Owner(args));
}

int ReadFile(const SyscallArgs& args) {
    const fileHandle_t handle = args.Int(3);
    // Handle 0 reads as 0 bytes for the game. This comes before args.Bytes, so the buffer argument
    // is neither checked nor touched.
    if (handle == 0 && args.Module().slot == VM_GAME) return 0;
    return FS_VM_ReadFile(args.Bytes(1), handle, Owner(args));
}

int SeekFile(const SyscallArgs& args) {
    return FS_VM_SeekFile(args.Int(1), args.Int(2), Choice(args, 3, FS_ORIGIN_START), Owner(args));
}

int ListFiles(const SyscallArgs& args) {
    // A null second argument counts as empty text. The buffer is argument 3 and its size argument
    // 4.
    return FS_FileListToBuffer(args.Text(1), args.IsNull(2) ? "" : args.Text(2), args.Buffer(3));
}

intptr_t FillMemory(const SyscallArgs& args) {
    // Just the low byte of the value is used: 0x1FF fills with 0xFF.
    std::ranges::fill(args.Array<uint8_t>(1, args.Int(3)), static_cast<uint8_t>(args.Int(2)));
    // Like memset, this returns the destination, but as the word the module passed and not as a
    // host pointer, which would mean nothing to a module that addresses its own data.
    return args.Word(1);
}

// The ranges may overlap.
intptr_t CopyMemory(const SyscallArgs& args) {
    const auto dest = args.Array<uint8_t>(1, args.Int(3));
    const auto source = args.Array<uint8_t>(2, args.Int(3));
    // Empty arrays may be null, and memmove must not be given a null pointer even for a length of
    // 0.
    if (!dest.empty()) std::memmove(dest.data(), source.data(), dest.size());
    return args.Word(1);
}

// As strncpy. The source need not end anywhere, so it is read no further than the count and the module's data.
intptr_t CopyPaddedText(const SyscallArgs& args) {
    const vm_t& vm = args.Module();
    const auto dest = args.Array<char>(1, args.Int(3));
    // With a count of 0 the source is not looked at, so it may be null here.
    if (dest.empty()) return args.Word(1);

    const char* source = &args.Out<char>(2);
    // A native module has no data block to measure, so the count alone limits the read. Otherwise,
    // with 65536 bytes of data, a source at 65530 and a count of 16, readable is 6: without a
    // terminator, 6 characters are copied and 10 zeros follow.
    const size_t readable = vm.mode == VMI_NATIVE ? dest.size() : VM_DataSize(vm) - (args.Word(2) & vm.dataMask);
    const size_t length = strnlen(source, std::min(dest.size(), readable));
    std::memmove(dest.data(), source, length);
    // Padding comes after the move, since the ranges may overlap and zeros written earlier could
    // destroy the source. A source that fills the whole count leaves no terminator.
    std::ranges::fill(dest.subspan(length), '\0');
    return args.Word(1);
}

// The module does not say how large its buffer is.
intptr_t StoreText(const SyscallArgs& args, const std::string& text) {
    // Claims room for the text and its terminator: "-12" needs 4 bytes, and the result is 3.
    Y_strncpyz(args.Array<char>(1, std::ssize(text) + 1), text);
    return std::ssize(text);
}

void StoreViewVectors(const SyscallArgs& args) {
    // The angles are copied before any vector is written, so an output may lie over the input.
    // Each output may be null and is then skipped.
    const viewVectors_t view = Angles_ToVectors(args.In<vector3_t>(1));
    if (auto* forward = args.Optional<vector3_t>(2)) *forward = view.forward;
    if (auto* right = args.Optional<vector3_t>(3)) *right = view.right;
    if (auto* up = args.Optional<vector3_t>(4)) *up = view.up;
}

// The calls that every module has. Their names agree, their numbers do not.
template <class call_t>
std::optional<intptr_t> ServeAny(call_t call, const SyscallArgs& args) {
    switch (call) {
    case call_t::trap_Print: Com_Printf("%s", args.Text(1)); return 0;
    // Com_Error does not return, so control cannot fall into the next case.
    case call_t::trap_Error: Com_Error(ERROR_DROP, "%s", args.Text(1));
    case call_t::trap_Milliseconds: return Sys_Milliseconds();
    case call_t::trap_RealTime: return Com_LocalTime(args.Optional<localTime_t>(1));

    case call_t::trap_Cvar_Register: RegisterVariable(args); return 0;
    case call_t::trap_Cvar_Update: Cvar_Update(args.Out<vmCvarCopy_t>(1), IsRestricted(args)); return 0;
    case call_t::trap_Cvar_Set: Cvar_SetFromVM(args.Text(1), args.OptionalText(2)); return 0;
    case call_t::trap_Cvar_VariableStringBuffer: CopyVariable(args); return 0;
    case call_t::trap_Argc: return Cmd_Argc();
    case call_t::trap_Argv: Cmd_ArgvToBuffer(args.Int(1), args.Buffer(2)); return 0;

    case call_t::trap_FS_FOpenFile: return OpenFile(args);
    case call_t::trap_FS_Read: return ReadFile(args);
    // The buffer is argument 1, its size argument 2 and the handle argument 3.
    case call_t::trap_FS_Write: FS_VM_WriteFile(args.Bytes(1), args.Int(3), Owner(args)); return 0;
    case call_t::trap_FS_Seek: return SeekFile(args);
    case call_t::trap_FS_FCloseFile: FS_VM_CloseFile(args.Int(1), Owner(args)); return 0;

    case call_t::trap_Memset: return FillMemory(args);
    case call_t::trap_Memcpy: return CopyMemory(args);
    case call_t::trap_Strncpy: return CopyPaddedText(args);
    case call_t::trap_Sin: return VM_FloatResult(Math_Sin(args.Float(1)));
    case call_t::trap_Cos: return VM_FloatResult(Math_Cos(args.Float(1)));
    case call_t::trap_Atan2: return VM_FloatResult(Math_Atan2(args.Float(1), args.Float(2)));
    case call_t::trap_Sqrt: return VM_FloatResult(std::sqrt(args.Float(1)));
    case call_t::trap_Floor: return Rounded(args.Float(1), true);
    case call_t::trap_Ceil: return Rounded(args.Float(1), false);
    // Empty means that the call is not served here, so the caller can try elsewhere.
    default: return {};
    }
}

// The calls that the game and the client game have.
template <class call_t>
std::optional<intptr_t> ServeEitherGame(call_t call, const SyscallArgs& args) {
    switch (call) {
    case call_t::trap_SnapVector: Com_RoundVector(args.Out<vector3_t>(1)); return 0;
    case call_t::trap_TestPrintInt: return StoreText(args, Str_Format("%i", args.Int(2)));
    case call_t::trap_TestPrintFloat: return StoreText(args, Str_Format("%f", args.Float(2)));
    default: return ServeAny(call, args);
    }
}

std::optional<intptr_t> Serve(gameSyscall_t call, const SyscallArgs& args) {
    using enum gameSyscall_t;
    switch (call) {
    case trap_Cvar_VariableIntegerValue: return Cvar_GetIntegerValue(args.Text(1));
    case trap_SendConsoleCommand: ExecuteText(args); return 0;
    case trap_FS_GetFileList: return ListFiles(args);
    // Both operands are copies, so the result may be stored over either of them.
    case trap_MatrixMultiply: args.Out<axis_t>(3) = Matrix3_Multiply(args.In<axis_t>(1), args.In<axis_t>(2)); return 0;
    case trap_AngleVectors: StoreViewVectors(args); return 0;
    case trap_PerpendicularVector: args.Out<vector3_t>(1) = Vec3_Perpendicular(args.In<vector3_t>(2)); return 0;
    default: return ServeEitherGame(call, args);
    }
}

std::optional<intptr_t> Serve(cgameSyscall_t call, const SyscallArgs& args) {
    using enum cgameSyscall_t;
    switch (call) {
    case trap_Args: Cmd_ArgsToBuffer(args.Buffer(1)); return 0;
    // Unlike the other two modules, the client game cannot choose when its text runs; it is added
    // to the buffer.
    case trap_SendConsoleCommand: Cbuf_AddText(args.Text(1)); return 0;
    case trap_AddCommand: Cmd_AddCommand(args.Text(1), nullptr); return 0;
    case trap_RemoveCommand: Cmd_RemoveCommandRestricted(args.Text(1)); return 0;
    case trap_MemoryRemaining: return Hunk_MemoryRemaining();
    case trap_Acos: return VM_FloatResult(Math_AcosSafe(args.Float(1)));
    default: return ServeEitherGame(call, args);
    }
}

std::optional<intptr_t> Serve(uiSyscall_t call, const SyscallArgs& args) {
    using enum uiSyscall_t;
    switch (call) {
    case trap_Cvar_VariableValue: return VM_FloatResult(Cvar_GetFloatValue(args.Text(1)));
    case trap_Cvar_SetValue: Cvar_SetFloatFromVM(args.Text(1), args.Float(2)); return 0;
    case trap_Cvar_Reset: Cvar_Reset(args.Text(1)); return 0;
    // The same registration as trap_Cvar_Register, but without a copy in the module, so the name
    // is argument 1 and not 2.
    case trap_Cvar_Create:
        Cvar_RegisterForVM(nullptr, args.Text(1), args.Text(2), args.Int(3), IsRestricted(args));
        return 0;
    case trap_Cvar_InfoStringBuffer: CopyVariablesWithFlag(args); return 0;
    case trap_Cmd_ExecuteText: ExecuteText(args); return 0;
    case trap_FS_GetFileList: return ListFiles(args);
    case trap_MemoryRemaining: return Hunk_MemoryRemaining();
    default: return ServeAny(call, args);
    }
}

}  // namespace

std::optional<intptr_t> VM_SharedSystemCall(const SyscallArgs& args) {
    switch (args.Module().slot) {
    // The same number can mean different calls in different modules, so it is turned into an enum
    // only once the slot is known. A number without an enumerator is allowed and ends in the
    // default cases.
    case VM_GAME: return Serve(gameSyscall_t{args.Number()}, args);
    case VM_CGAME: return Serve(cgameSyscall_t{args.Number()}, args);
    default: return Serve(uiSyscall_t{args.Number()}, args);
    }
}

execWhen_t VM_ExecWhen(const SyscallArgs& args, int index) {
    return Choice(args, index, EXEC_APPEND);
}
