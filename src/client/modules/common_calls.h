// The system calls that both of the client's modules have, each under its own number and with the same arguments.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "abi/font.h"
#include "client/client.h"
#include "client/screen/screen.h"
#include "client/screen/video.h"
#include "common/keys.h"
#include "sound/sound.h"
#include "vm/syscall_args.h"

// What a group of calls answers; none for a number that is not of the group.
using callResult_t = std::optional<intptr_t>;

void CL_Call_ModelBounds(const SyscallArgs& args);
bool CL_Call_LerpTag(const SyscallArgs& args);
void CL_Call_AddPolys(const SyscallArgs& args, int polygonCount);
void CL_Call_AddLight(const SyscallArgs& args, bool additive);
void CL_Call_AddLinearLight(const SyscallArgs& args);
void CL_Call_DrawStretchPic(const SyscallArgs& args);
void CL_Call_StartBackgroundTrack(const SyscallArgs& args);
void CL_Call_SetCatcher(const SyscallArgs& args);

// A call that modules look up by name before they use it.
struct extensionCall_t {
    std::string_view name;
    int32_t number;
};

bool CL_Call_GetValue(const SyscallArgs& args, std::span<const extensionCall_t> extensions);

// Those that have one name in both numberings, of which `Syscall` is one.
template <class Syscall>
callResult_t CL_CommonCall(Syscall call, const SyscallArgs& args) {
    switch (call) {
    case Syscall::trap_S_RegisterSound: return S_Front_RegisterSound(args.Text(1), args.Bool(2));
    case Syscall::trap_S_StartLocalSound: S_Front_StartLocalSound(args.Int(1), args.Int(2)); break;
    case Syscall::trap_S_StartBackgroundTrack: CL_Call_StartBackgroundTrack(args); break;
    case Syscall::trap_S_StopBackgroundTrack: S_Front_StopBackgroundTrack(); break;
    case Syscall::trap_Key_IsDown: return Key_IsDown(args.Int(1));
    case Syscall::trap_Key_GetCatcher: return Key_GetCatcher();
    case Syscall::trap_Key_SetCatcher: CL_Call_SetCatcher(args); break;
    case Syscall::trap_R_RegisterModel: return re.RE_RegisterModel(args.Text(1));
    case Syscall::trap_R_RegisterSkin: return re.RE_RegisterSkin(args.Text(1));
    case Syscall::trap_R_RegisterShaderNoMip: return re.RE_RegisterShaderNoMip(args.Text(1));
    case Syscall::trap_R_RegisterFont: re.RE_RegisterFont(args.Text(1), args.Int(2), args.Out<fontData_t>(3)); break;
    case Syscall::trap_R_RemapShader: re.RE_RemapShader(args.Text(1), args.Text(2), args.OptionalText(3)); break;
    case Syscall::trap_R_ModelBounds: CL_Call_ModelBounds(args); break;
    case Syscall::trap_R_ClearScene: re.RE_BeginScene(); break;
    case Syscall::trap_R_AddRefEntityToScene: re.RE_AddRefEntityToScene(args.In<refEntity_t>(1), false); break;
    case Syscall::trap_R_AddRefEntityToScene2: re.RE_AddRefEntityToScene(args.In<refEntity_t>(1), true); break;
    case Syscall::trap_R_AddPolyToScene: CL_Call_AddPolys(args, 1); break;
    case Syscall::trap_R_AddLightToScene: CL_Call_AddLight(args, false); break;
    case Syscall::trap_R_AddLinearLightToScene_Y3E: CL_Call_AddLinearLight(args); break;
    case Syscall::trap_R_SetColor: re.RE_SetDrawColor(args.Optional<vector4_t>(1)); break;
    case Syscall::trap_R_DrawStretchPic: CL_Call_DrawStretchPic(args); break;
    case Syscall::trap_UpdateScreen: SCR_UpdateScreen(); break;
    default: return std::nullopt;
    }
    return 0;
}
