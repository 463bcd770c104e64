// The system calls that both of the client's modules have, each under its own number and with the same arguments.
#pragma once

#include <optional>
#include <span>
#include <string_view>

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
