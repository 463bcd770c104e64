// Makes a module from text. It checks nothing but its own syntax, so that tests can also build unsound modules.
//
// Words are set apart by blanks or ';'. An instruction is its name in lower case without "OP_", and its operand if it
// has one. A value is a number (decimal, 0x hexadecimal, or a float such as 1.5f) or a label. Besides:
//
//   NAME:             labels the next instruction
//   proc NAME FRAME   a label, a symbol and OP_ENTER
//   return            OP_LEAVE with the frame of the last proc
//   endproc           OP_PUSH and that OP_LEAVE
//   goto VALUE        OP_CONST and OP_JUMP
//   syscall NUMBER    OP_CONST and OP_CALL
//   target VALUE      lists an instruction as a target of computed jumps
//   data NAME         labels the next byte of data. The first word of data is 0, so that no label is a null pointer
//   word VALUE        four bytes of data
//   text "TEXT"       a terminated text without escapes, padded to whole words
//   bss COUNT         more zeroed bytes behind the data
#pragma once

#include <string_view>

#include "bytecode/module_image.h"

// A mistake in the text is a drop error.
moduleImage_t Asm_Assemble(std::string_view text);
