// The system calls of videos, which both modules have under their own numbers.
#pragma once

#include <type_traits>

#include "abi/ui.h"
#include "base/print.h"
#include "client/cinematics/cinematics.h"
#include "client/modules/common_calls.h"

// Maps a module's cinematic system calls to the player's functions, unpacking the arguments from
// index 1 on. It is a template because each module numbers the calls in its own enum.
template <class Syscall>
callResult_t CL_CinematicCall(Syscall call, const SyscallArgs& args) {
    switch (call) {
    case Syscall::trap_CIN_PlayCinematic:
        if constexpr (std::is_same_v<Syscall, uiSyscall_t>) Com_DevPrintf("UI_CIN_PlayCinematic\n");
        return CIN_PlayCinematic(args.Text(1), args.Int(2), args.Int(3), args.Int(4), args.Int(5), args.Int(6));
    case Syscall::trap_CIN_StopCinematic: return CIN_StopCinematic(args.Int(1));
    case Syscall::trap_CIN_RunCinematic: return CIN_RunCinematic(args.Int(1));
    case Syscall::trap_CIN_DrawCinematic: CIN_DrawCinematic(args.Int(1)); break;
    case Syscall::trap_CIN_SetExtents:
        CIN_SetExtents(args.Int(1), args.Int(2), args.Int(3), args.Int(4), args.Int(5));
        break;
    // No value means that the number is no cinematic call, which differs from the 0 of a call
    // without a result.
    default: return std::nullopt;
    }
    return 0;
}
