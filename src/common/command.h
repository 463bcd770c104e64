// Console commands: the buffer of waiting text, the arguments of the running line, and the registry.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "abi/services.h"

constexpr int MAX_COMMAND_ARGUMENTS = 1024;

// Whether running a command may free or restart the modules. No module may be unloaded under its own call, so a
// module that asks for such a command to run at once has it wait until the module has returned.
enum commandReach_t : uint8_t { CMD_LEAVES_MODULES, CMD_STOPS_MODULES };

using commandFunc_t = void (*)();

// Gets the line and the number of the word to complete, the command being word 1.
using argCompletionFunc_t = void (*)(const char* line, int wordNumber);

using nameVisitor_t = std::function<void(const char* name)>;

// Registers cmdlist, exec, execq, vstr, echo and wait.
void Cmd_Init();

// Drops all waiting text.
void Cbuf_Reset();

bool Cbuf_IsEmpty();

// Appends the text as it is. What does not fit is dropped whole, with a message.
void Cbuf_AddText(std::string_view text);

// Puts the text and a line break before all that waits.
void Cbuf_InsertText(std::string_view text);

// EXEC_NOW with no text runs the buffer. An unknown `when` is fatal.
void Cbuf_ExecuteText(execWhen_t when, const char* text);

// Runs lines until the buffer is empty or `wait` stops it.
void Cbuf_Execute();

// Runs the line and all that it queues, but nothing of what was waiting before.
void Cbuf_ExecuteFirst(const char* line);

// Runs one line now: a command, a variable, or something for the modules or the server. It replaces the arguments.
void Cmd_ExecuteString(const char* line);

// Replace the arguments with the words of the text.
void Cmd_TokenizeString(const char* text);
void Cmd_TokenizeStringIgnoreQuotes(const char* text);
void Cmd_ClearArgs();

int Cmd_Argc();

// "" for an index out of range. Valid until the arguments are replaced.
const char* Cmd_Argv(int index);

// The arguments from `start`, joined by blanks. Valid until the next call.
const char* Cmd_ArgsFrom(int start);

// Copy Cmd_Argv(index) and Cmd_ArgsFrom(1). An empty buffer is left alone.
void Cmd_ArgvToBuffer(int index, std::span<char> buffer);
void Cmd_ArgsToBuffer(std::span<char> buffer);

// Whether the text, put between double quotes, stays one argument of one line.
constexpr bool Cmd_IsQuotable(std::string_view text) {
    return text.find_first_of("\"\r\n") == std::string_view::npos;
}

// The text that was tokenized.
const char* Cmd_RawText();

// The first argument that the text would give, without touching the arguments; "" when it gives none.
std::string Cmd_FirstArgument(const char* text);

// Turns these characters into blanks in every argument but the first.
void Cmd_SanitizeArgs(std::string_view characters);

// A command without a function is a module's: it is offered for completion and handed on like an unknown one.
void Cmd_AddCommand(const char* name, commandFunc_t function);
void Cmd_SetCompletion(const char* name, argCompletionFunc_t complete);
void Cmd_SetReach(const char* name, commandReach_t reach);

// False for a name that is no command.
bool Cmd_StopsModules(std::string_view name);

void Cmd_RemoveCommand(const char* name);
void Cmd_RemoveAllCommands();

// A subsystem's commands as one table, to be added and removed together.
struct commandDefinition_t {
    const char* name;
    commandFunc_t function;
    argCompletionFunc_t complete = nullptr;
    commandReach_t reach = CMD_LEAVES_MODULES;
};

void Cmd_AddCommands(std::span<const commandDefinition_t> definitions);
void Cmd_RemoveCommands(std::span<const commandDefinition_t> definitions);

// For modules: removing a command of the engine is a drop error.
void Cmd_RemoveCommandRestricted(const char* name);

// Removes every command without a function.
void Cmd_RemoveForwardedCommands();

// The most recently used comes first.
void Cmd_ForEachCommand(const nameVisitor_t& visit);

// Runs the command's completion, if it has one; false when there is no such command.
bool Cmd_CompleteArgument(const char* command, const char* line, int wordNumber);
