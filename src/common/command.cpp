// The registry of commands, and the execution of one line.
#include "common/command.h"

#include <algorithm>
#include <list>
#include <string>

#include "base/error.h"
#include "base/filter.h"
#include "base/print.h"
#include "base/text.h"
#include "common/command_buffer.h"
#include "common/cvar.h"
#include "common/hooks.h"

namespace {

// A name is held once, whatever its case, because Cmd_AddCommand is the one place that adds
// entries and it looks the name up first.
struct cmdEntry_t {
    std::string name;
    commandFunc_t function = nullptr;
    argCompletionFunc_t complete = nullptr;
    commandReach_t reach = CMD_LEAVES_MODULES;
};

// The most recently used comes first.
std::list<cmdEntry_t> commands;

auto Find(std::string_view name) {
    return std::ranges::find_if(commands,
                                [name](const cmdEntry_t& entry) { return Str_EqualNoCase(entry.name, name); });
}

void Cmd_List_f() {
    int count = 0;
    for (const cmdEntry_t& entry : commands) {
        if (!Com_FilterMatch(Cmd_Argv(1), entry.name)) continue;
        Com_Printf("%s\n", entry.name.c_str());
        ++count;
    }
    Com_Printf("%i commands\n", count);
}

}  // namespace

void Cmd_Init() {
    Cmd_AddCommand("cmdlist", Cmd_List_f);
    Cbuf_AddScriptCommands();
}

void Cmd_RemoveAllCommands() {
    commands.clear();
}

// The first registration wins: a second one with the same name changes nothing and prints a
// message if it brings a function. The name is copied into the entry, so the caller's string need
// not outlive the call.
void Cmd_AddCommand(const char* name, commandFunc_t function) {
    if (Find(name) == commands.end()) {
        commands.push_front({name, function});
    } else if (function) {
        Com_Printf("Cmd_AddCommand: %s already defined\n", name);
    }
}

void Cmd_SetCompletion(const char* name, argCompletionFunc_t complete) {
    if (const auto entry = Find(name); entry != commands.end()) entry->complete = complete;
}

void Cmd_SetReach(const char* name, commandReach_t reach) {
    if (const auto entry = Find(name); entry != commands.end()) entry->reach = reach;
}

bool Cmd_StopsModules(std::string_view name) {
    const auto entry = Find(name);
    return entry != commands.end() && entry->reach == CMD_STOPS_MODULES;
}

void Cmd_RemoveCommand(const char* name) {
    if (const auto entry = Find(name); entry != commands.end()) commands.erase(entry);
}

void Cmd_AddCommands(std::span<const commandDefinition_t> definitions) {
    for (const auto& [name, function, complete, reach] : definitions) {
        // Adding comes first, because the two setters do nothing for a name that is not
        // registered. If the name was already there, it keeps its function but still takes this
        // row's reach, and its completion too when the row has one.
        Cmd_AddCommand(name, function);
        if (complete) Cmd_SetCompletion(name, complete);
        Cmd_SetReach(name, reach);
    }
}

void Cmd_RemoveCommands(std::span<const commandDefinition_t> definitions) {
    for (const commandDefinition_t& definition : definitions) Cmd_RemoveCommand(definition.name);
}

void Cmd_RemoveCommandRestricted(const char* name) {
    const auto entry = Find(name);
    if (entry == commands.end()) return;
    if (entry->function) Com_Error(ERROR_DROP, "Restricted source tried to remove system command \"%s\"", name);
    commands.erase(entry);
}

void Cmd_RemoveForwardedCommands() {
    commands.remove_if([](const cmdEntry_t& entry) { return !entry.function; });
}

void Cmd_ForEachCommand(const nameVisitor_t& visit) {
    // The visitor must not remove the command that it is shown, since the loop steps on from that
    // entry.
    for (const cmdEntry_t& entry : commands) visit(entry.name.c_str());
}

bool Cmd_CompleteArgument(const char* command, const char* line, int wordNumber) {
    const auto entry = Find(command);
    if (entry == commands.end()) return false;
    if (entry->complete) entry->complete(line, wordNumber);
    return true;
}

void Cmd_ExecuteString(const char* line) {
    if (Str_StartsWithNoCase(line, "varcommand")) {
        Com_Printf("^3Warning: 'varcommand' disabled for TOLMAR\n");
        return;
    }

    Cmd_TokenizeString(line);
    if (Cmd_Argc() == 0) return;

    if (const auto entry = Find(Cmd_Argv(0)); entry != commands.end()) {
        // Splicing relinks the node without copying it, so `entry` stays valid. It has to happen
        // before the call, because the command may remove its own entry; nothing touches `entry`
        // after the function returns.
        commands.splice(commands.begin(), commands, entry);
        // An entry without a function falls through to the hook below. Cvar_HandleCommand is not
        // tried for it, so a module's command hides a variable of the same name.
        if (entry->function) return entry->function();
    } else if (Cvar_HandleCommand()) {
        return;
    }
    // The hook gets the line as it was passed in, while the arguments still hold its words.
    com_hooks.unknownCommand(line);
}
