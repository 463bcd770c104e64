// The game module's system calls that go to the bot library. Each gives nothing for a call that is not its own.
#pragma once

#include <optional>

#include "abi/game_calls.h"
#include "vm/syscall_args.h"

std::optional<intptr_t> SV_BotLibraryCall(gameSyscall_t call, const SyscallArgs& args);
std::optional<intptr_t> SV_BotNavigationCall(gameSyscall_t call, const SyscallArgs& args);
std::optional<intptr_t> SV_BotCharacterCall(gameSyscall_t call, const SyscallArgs& args);

// Actions, items and goals, and movement.
std::optional<intptr_t> SV_BotActionCall(gameSyscall_t call, const SyscallArgs& args);
std::optional<intptr_t> SV_BotGoalCall(gameSyscall_t call, const SyscallArgs& args);
std::optional<intptr_t> SV_BotMovementCall(gameSyscall_t call, const SyscallArgs& args);
