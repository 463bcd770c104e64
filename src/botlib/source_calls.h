// The system calls by which all three modules read scripts.
#pragma once

#include <cstdint>
#include <optional>

#include "base/path.h"
#include "botlib/botlib.h"
#include "vm/syscall_args.h"

// `Syscall` is the module's numbering. None for any other call. A module reaches only the sources that it loaded; its
// host frees what it leaves open (Precomp_FreeModuleSources) when it frees or restarts it.
template <class Syscall>
std::optional<intptr_t> BotLib_SourceCall(const SyscallArgs& args) {
    const botlib_api_t& library = BotLib_Api();
    const vmSlot_t module = VM_SlotOf(args.Module());
    switch (static_cast<Syscall>(args.Number())) {
    case Syscall::trap_Precomp_AddGlobalDefine: return library.Precomp_AddGlobalDefine(args.Text(1));
    case Syscall::trap_Precomp_LoadSourceHandle: return library.Precomp_LoadSourceHandle(module, args.Text(1));
    case Syscall::trap_Precomp_FreeSourceHandle: return library.Precomp_FreeSourceHandle(module, args.Int(1));
    case Syscall::trap_Precomp_ReadTokenHandle:
        return library.Precomp_ReadTokenHandle(module, args.Int(1), args.Out<moduleToken_t>(2));
    case Syscall::trap_Precomp_SourceFileAndLine:
        // The call passes no size; no name that could be loaded is longer than this.
        return library.Precomp_SourceFileAndLine(module, args.Int(1), args.Array<char>(2, MAX_GAME_PATH),
                                                 args.Out<int32_t>(3));
    default: return std::nullopt;
    }
}
