// What the files of the console variables share.
#pragma once

#include <span>
#include <string>

#include "common/cvar.h"

// All variables, in the byte order of their names. Creating or removing one moves the others.
std::span<cvar_t* const> Cvar_Sorted();

// The records that have ever been used. A record's position is its handle for modules.
std::span<cvar_t> Cvar_Records();

// The value to use in place of `value`. With `warn` it tells why, when that is another.
std::string Cvar_Validate(const cvar_t& var, const char* value, bool warn);

// What the variable will be once its owner gets it again.
inline const char* Cvar_PendingText(const cvar_t& var) {
    return var.latchedText ? var.latchedText : var.text;
}

// A whole number without a point, any other with six decimals.
std::string Cvar_NumberText(float value);

// The varfunc command.
void Cvar_Func_f();

void Cvar_AddCommands();
