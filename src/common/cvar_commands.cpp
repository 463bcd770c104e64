// The console's commands for showing and changing variables.
#include <utility>
#include <vector>

#include "base/filter.h"
#include "base/print.h"
#include "base/text.h"
#include "common/cvar_table.h"
#include "common/edit_field.h"

namespace {

// Implements the console commands that print, set, toggle, list and remove variables, and the bare
// form where a line starts with a variable's name. Handlers read the tokenized command line and
// change values by unforced sets, so protection and latching apply to what is typed. The table of
// commands at the end ties names to handlers, and Cvar_AddCommands registers it. The set family
// shares SetWithFlag and differs only in the flag that it adds.
constexpr std::pair<uint32_t, char> FLAG_COLUMNS[] = {
    {CVAR_SERVERINFO, 'S'}, {CVAR_SYSTEMINFO, 's'}, {CVAR_USERINFO, 'U'},
    {CVAR_ROM, 'R'},        {CVAR_INIT_ONLY, 'I'},  {CVAR_ARCHIVE, 'A'},
    {CVAR_LATCHED, 'L'},    {CVAR_CHEAT, 'C'},      {CVAR_USER_CREATED, '?'},
};

std::string FlagColumns(const cvar_t& var) {
    std::string columns;
    // A missing flag leaves a space, so names line up in lists. A latched archive variable has A
    // and L in the sixth and seventh of nine places.
    for (const auto& [flag, letter] : FLAG_COLUMNS) columns += var.flags & flag ? letter : ' ';
    return columns;
}

void Print(const cvar_t& var) {
    Com_Printf("\"%s\" is:\"%s^7\"", var.name, var.text);
    if (!(var.flags & CVAR_ROM)) Com_Printf(" default:\"%s^7\"", var.defaultText);
    Com_Printf("\n");
    if (var.latchedText) Com_Printf("latched: \"%s\"\n", var.latchedText);
    if (var.description) Com_Printf("%s\n", var.description);
}

void Cvar_Print_f() {
    if (Cmd_Argc() != 2) {
        Com_Printf("usage: print <variable>\n");
    } else if (const cvar_t* var = Cvar_FindVar(Cmd_Argv(1))) {
        Print(*var);
    } else {
        Com_Printf("Cvar %s does not exist.\n", Cmd_Argv(1));
    }
}

void SetWithFlag(uint32_t flag) {
    if (Cmd_Argc() < 2) {
        Com_Printf("usage: %s <variable> <value>\n", Cmd_Argv(0));
        return;
    }
    // With two arguments Cvar_Print_f finds the name where it expects it, so "set name" shows the
    // variable.
    if (Cmd_Argc() == 2) return Cvar_Print_f();

    cvar_t* var = Cvar_SetInternal(Cmd_Argv(1), Cmd_ArgsFrom(2), false);
    if (!var) return;
    // Must come before the flag is added, since it marks just the bits that are new. A first seta
    // marks CVAR_ARCHIVE even if the value stays the same; a second one adds nothing here.
    Cvar_MarkModifiedFlags(flag & ~var->flags);
    var->flags |= flag;
}

void Cvar_Toggle_f() {
    constexpr int FIRST_VALUE = 2;
    const char* name = Cmd_Argv(1);
    const int valueCount = Cmd_Argc() - FIRST_VALUE;

    if (valueCount < 0) {
        Com_Printf("usage: toggle <variable> [value1, value2, ...]\n");
    } else if (valueCount == 0) {
        Cvar_SetUnforced(name, Cvar_GetFloatValue(name) == 0 ? "1" : "0");
    } else if (valueCount == 1) {
        Com_Printf("toggle: nothing to toggle to\n");
    } else {
        int current = 0;
        // The search stops at the last value even without a match, so an unlisted value leads to
        // the first. With 1 2 3, "2" goes to "3", while "3" and "7" go to "1".
        while (current < valueCount - 1 && !Str_Equal(Cmd_Argv(FIRST_VALUE + current), Cvar_GetStringValue(name)))
            ++current;
        Cvar_SetUnforced(name, Cmd_Argv(FIRST_VALUE + (current + 1) % valueCount));
    }
}

void Cvar_Reset_f() {
    if (Cmd_Argc() != 2) {
        Com_Printf("usage: reset <variable>\n");
        return;
    }
    Cvar_Reset(Cmd_Argv(1));
}

void Cvar_Unset_f() {
    if (Cmd_Argc() != 2) {
        Com_Printf("Usage: %s <varname>\n", Cmd_Argv(0));
        return;
    }

    cvar_t* var = Cvar_FindVar(Cmd_Argv(1));
    if (!var) return;
    // Variables of the engine or of modules stay, as their owners may hold the pointer.
    if (var->flags & CVAR_USER_CREATED) {
        Cvar_Unset(var);
    } else {
        Com_Printf("Error: %s: Variable %s is not user created.\n", Cmd_Argv(0), var->name);
    }
}

void Cvar_List_f() {
    for (const cvar_t* var : Cvar_Sorted()) {
        if (!Com_FilterMatch(Cmd_Argv(1), var->name)) continue;
        Com_Printf("%s %s \"%s\"\n", FlagColumns(*var).c_str(), var->name, var->text);
    }
    Com_Printf("\n%zu total cvars\n", Cvar_Sorted().size());
    // Counts records up to the highest one used, free ones among them, so it can exceed the total
    // above.
    Com_Printf("%zu cvar indexes\n", Cvar_Records().size());
}

void Cvar_ListModified_f() {
    int count = 0;
    for (const cvar_t* var : Cvar_Sorted()) {
        // Compares the pending value, so a variable whose change still waits for a restart is
        // listed too.
        const char* value = Cvar_PendingText(*var);
        if (Str_Equal(value, var->defaultText)) continue;

        // Counted before the filter, so the total covers every modified variable and not just
        // those printed.
        ++count;
        if (!Com_FilterMatch(Cmd_Argv(1), var->name)) continue;
        Com_Printf("%s %s \"%s\", default \"%s\"\n", FlagColumns(*var).c_str(), var->name, value, var->defaultText);
    }
    Com_Printf("\n%i total modified cvars\n", count);
}

bool HasOption(char letter) {
    for (int i = 1; i < Cmd_Argc(); ++i) {
        // Letters may be combined, so "-fs" gives both options, and they may stand in any
        // argument.
        if (Cmd_Argv(i)[0] == '-' && Str_CountChar(Cmd_Argv(i), letter) > 0) return true;
    }
    return false;
}

void Cvar_Trim_f() {
    // Without -f both cl_running and sv_running must be nonzero. A variable whose module is not
    // loaded may still be marked as user created, because Claim clears that mark only when an
    // owner asks for it.
    if (!HasOption('f') && !(Cvar_GetIntegerValue("cl_running") && Cvar_GetIntegerValue("sv_running"))) {
        Com_Printf("^3 You're not running a listen server, so not all subsystems/VMs are loaded.\n");
        Com_Printf("^3 This means you'd remove cvars that are probably best kept around.\n");
        Com_Printf("^3 If you don't care, you can force the call by running '\\%s -f'.\n", Cmd_Argv(0));
        Com_Printf("^3 You've been warned.\n");
        return;
    }

    // Walks a copy, because Cvar_Unset erases from the vector behind Cvar_Sorted.
    for (cvar_t* var : std::vector(Cvar_Sorted().begin(), Cvar_Sorted().end())) {
        if (!(var->flags & CVAR_USER_CREATED)) continue;
        if (!HasOption('s')) Com_Printf("unset cvar^3 %s\n", var->name);
        Cvar_Unset(var);
    }
}

constexpr commandDefinition_t COMMANDS[] = {
    {"print", Cvar_Print_f},
    {"toggle", Cvar_Toggle_f, Cvar_CompleteCvarName},
    {"set", [] { SetWithFlag(0); }, Cvar_CompleteCvarName},
    {"sets", [] { SetWithFlag(CVAR_SERVERINFO); }, Cvar_CompleteCvarName},
    {"setu", [] { SetWithFlag(CVAR_USERINFO); }, Cvar_CompleteCvarName},
    {"seta", [] { SetWithFlag(CVAR_ARCHIVE); }, Cvar_CompleteCvarName},
    {"reset", Cvar_Reset_f, Cvar_CompleteCvarName},
    {"unset", Cvar_Unset_f, Cvar_CompleteCvarName},
    {"varfunc", Cvar_Func_f},
    {"cvarlist", Cvar_List_f},
    {"cvar_modified", Cvar_ListModified_f},
    {"cvar_restart", [] { Cvar_Restart(false); }},
    {"cvar_trim", Cvar_Trim_f},
};

}  // namespace

void Cvar_AddCommands() {
    Cmd_AddCommands(COMMANDS);
}

bool Cvar_HandleCommand() {
    // False lets the caller treat the line as something other than a variable.
    const cvar_t* var = Cvar_FindVar(Cmd_Argv(0));
    if (!var) return false;

    if (Cmd_Argc() == 1) {
        Print(*var);
    } else {
        Cvar_SetUnforced(var->name, Cmd_ArgsFrom(1));
    }
    return true;
}
