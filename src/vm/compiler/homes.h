// Which words of a procedure's frame stay in registers while it runs. A word qualifies when the procedure names it
// only as a whole, aligned word through OP_LOCAL, and never lets such an address go anywhere but straight into a load
// or a store. The homes are written to their words before whatever else could read the frame runs (calls, copies,
// and loads at or above the program stack's top), and loaded again after whatever may have written it.
#pragma once

#include <span>
#include <vector>

#include "vm/compiler/operands.h"
#include "vm/module.h"

struct home_t {
    int32_t offset = 0;       // in the frame
    value_t reg;              // VALUE_IN_GENERAL or VALUE_IN_XMM
    bool isArgument = false;  // in the caller's frame: read on entry, and written back on return if it was changed
    bool isWritten = false;
};

// How many bytes of its caller's frame, from the bottom, each procedure can name; by the number of its OP_ENTER, and
// 0 elsewhere. A procedure that lets a frame address loose can name any of it.
std::vector<int32_t> Compiler_FrameReaches(std::span<const instruction_t> code);

// The homes of the procedure that begins at `enter` and ends with the OP_LEAVE at `leave`, the most used first.
std::vector<home_t> Compiler_ChooseHomes(std::span<const instruction_t> code, size_t enter, size_t leave);

// A home of that word, or null.
const home_t* Compiler_FindHome(std::span<const home_t> homes, int32_t offset);
