// A program's arguments as one line of text, for each of the two readers of such lines.
#pragma once

#include <span>
#include <string>

// The engine's command line. An argument that starts with '+' begins a console line; any other stays one word.
std::string Sys_JoinConsoleArguments(std::span<const char* const> arguments);

// The line from which a Windows program's run-time library gets these same arguments back.
std::string Sys_JoinProcessArguments(std::span<const std::string> arguments);
