// The system calls that need nothing but the core and the file system, for all three modules.
#pragma once

#include <optional>

#include "abi/services.h"
#include "vm/syscall_args.h"

// Serves the call if, in the numbering of the calling module, it is one of: printing and errors; time and calendar;
// console variables; the command's arguments; adding and removing commands; console text; files and their lists; the
// memory left; the memory, text and math functions; snapping a vector.
std::optional<intptr_t> VM_SharedSystemCall(const SyscallArgs& args);

// An argument that says when console text runs. Any other number is a drop error.
execWhen_t VM_ExecWhen(const SyscallArgs& args, int index);
