// What a caller may assume of the procedures that it calls, and of everything that they call in turn: which of its
// frame's words they can name, and whether they can touch memory anywhere else than in frames and the data below the
// program stack. A caller keeps a word in a register across a call that cannot see it, without writing it out.
#pragma once

#include <span>
#include <vector>

#include "vm/module.h"

struct callee_t {
    // Bytes of the caller's frame, from the bottom, that the procedure or anything it calls can name; INT32_MAX when
    // an address may come from anywhere.
    int32_t reach = 0;
    // Every access that it or anything it calls makes is to a word of its own frame, to its arguments, or to a constant
    // address below the program stack; and it makes no system call that leaves compiled code.
    bool isConfined = false;
};

struct calleeRules_t {
    std::span<const int32_t>
        reaches;                  // what each procedure names of its caller's frame itself, as Compiler_FrameReaches
    int32_t stackBottom = 0;      // no frame lies below it
    int32_t systemCallReach = 0;  // of the caller's frame, that a system call reads
    std::span<const int32_t> inlinedSystemCalls;  // those that compiled code makes without leaving it
};

// By the number of each OP_ENTER, and empty records elsewhere.
std::vector<callee_t> Compiler_SurveyCallees(std::span<const instruction_t> code, const calleeRules_t& rules);

// What a call to an unknown procedure may reach of the caller's frame: the most of any procedure, and of a system call.
int32_t Compiler_ReachOfAny(std::span<const callee_t> callees, const calleeRules_t& rules);
