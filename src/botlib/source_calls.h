// The system calls by which all three modules read scripts.
#pragma once

#include <cstdint>
#include <optional>

#include "base/path.h"
#include "botlib/botlib.h"
#include "vm/syscall_args.h"

// `Syscall` is the module's numbering. None for any other call.
template <class Syscall>
std::optional<intptr_t> BotLib_SourceCall(const SyscallArgs& args) {
    const botlib_api_t& library = BotLib_Api();
    switch (static_cast<Syscall>(args.Number())) {
    case Syscall::trap_Precomp_AddGlobalDefine: return library.Precomp_AddGlobalDefine(args.Text(1));
    case Syscall::trap_Precomp_LoadSourceHandle: return library.Precomp_LoadSourceHandle(args.Text(1));
    case Syscall::trap_Precomp_FreeSourceHandle: return library.Precomp_FreeSourceHandle(args.Int(1));
    case Syscall::trap_Precomp_ReadTokenHandle:
        return library.Precomp_ReadTokenHandle(args.Int(1), args.Out<moduleToken_t>(2));
    case Syscall::trap_Precomp_SourceFileAndLine:
        // The call passes no size; no name that could be loaded is longer than this.
        return library.Precomp_SourceFileAndLine(args.Int(1), args.Array<char>(2, MAX_GAME_PATH), args.Out<int32_t>(3));
    default: return std::nullopt;
    }
}
