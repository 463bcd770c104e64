/*
 * Keeps one table with the held state and the binding of each key number, and turns key events
 * into console commands. The bind and unbind commands change a binding through Key_SetBinding,
 * which checks the key number and marks archived variables as modified. On a key event
 * Key_ExecuteBinding cuts the binding at its semicolons and hands each piece to ExecuteCommand,
 * which adds text to the command buffer. Key_InitCommands empties the whole table, so it has to
 * run before bindings are set.
 */
#include "common/keys.h"

#include <array>

#include "base/print.h"
#include "base/text.h"
#include "common/cvar.h"
#include "common/edit_field.h"

namespace {

struct keyTable_t {
    std::array<keyState_t, MAX_KEYS> states;
    std::array<std::string, MAX_KEYS> bindings;
    bool overwriteMode = false;
} keys;

// A "+" command is queued on press and on release, others on press alone. With key 32 and time
// 5000, "+attack" gives "+attack 32 5000" when pressed and "-attack 32 5000" when let go.
void ExecuteCommand(std::string_view command, int key, bool down, int time) {
    while (!command.empty() && Char_IsBlank(command.front())) command.remove_prefix(1);

    if (command.starts_with('+')) {
        Cbuf_AddText(
            Str_FormatTemp("%c%s %d %d\n", down ? '+' : '-', std::string{command.substr(1)}.c_str(), key, time));
    } else if (down) {
        Cbuf_AddText(std::string{command} + '\n');
    }
}

// The key that the first argument names; a complaint is printed when there is none.
int KeyArgument() {
    const int key = Key_StringToKeynum(Cmd_Argv(1));
    if (key == KEY_NOT_FOUND) Com_Printf("\"%s\" isn't a valid key\n", Cmd_Argv(1));
    return key;
}

void Key_Bind_f() {
    if (Cmd_Argc() < 2) {
        Com_Printf("bind <key> [command] : attach a command to a key\n");
        return;
    }

    const int key = KeyArgument();
    if (key == KEY_NOT_FOUND) return;

    if (Cmd_Argc() > 2) {
        Key_SetBinding(key, Cmd_ArgsFrom(2));
    } else if (*Key_GetBinding(key) != '\0') {
        Com_Printf("\"%s\" = \"%s\"\n", Cmd_Argv(1), Key_GetBinding(key));
    } else {
        Com_Printf("\"%s\" is not bound\n", Cmd_Argv(1));
    }
}

void Key_Unbind_f() {
    if (Cmd_Argc() != 2) {
        Com_Printf("unbind <key> : remove commands from a key\n");
        return;
    }
    // An unknown name gives KEY_NOT_FOUND, which Key_SetBinding ignores, so no test is needed
    // here.
    Key_SetBinding(KeyArgument(), "");
}

void Key_Unbindall_f() {
    for (int key = 0; key < MAX_KEYS; ++key) {
        // Unbound keys are passed over, so that a table that is already empty doesn't mark the
        // archive as modified.
        if (!keys.bindings[key].empty()) Key_SetBinding(key, "");
    }
}

void Key_Bindlist_f() {
    for (int key = 0; key < MAX_KEYS; ++key) {
        if (!keys.bindings[key].empty()) Com_Printf("%s \"%s\"\n", Key_KeynumToString(key), Key_GetBinding(key));
    }
}

void Key_CompleteUnbind(const char*, int wordNumber) {
    if (wordNumber == 2) Field_CompleteKeyname();
}

void Key_CompleteBind(const char* line, int wordNumber) {
    if (wordNumber == 2) return Field_CompleteKeyname();

    const char* command = Str_SkipFields(line, 2, " ");
    const int key = Key_StringToKeynum(Cmd_Argv(1));
    // With nothing typed after the key name, the key's present binding is offered. Otherwise the
    // rest of the line is completed as a command of its own.
    if (*command == '\0' && key != KEY_NOT_FOUND) {
        Field_CompleteKeyBinding(key);
    } else if (command != line) {
        Field_CompleteCommand(command, true, true);
    }
}

constexpr commandDefinition_t COMMANDS[] = {
    {"bind", Key_Bind_f, Key_CompleteBind},
    {"unbind", Key_Unbind_f, Key_CompleteUnbind},
    {"unbindall", Key_Unbindall_f},
    {"bindlist", Key_Bindlist_f},
};

}  // namespace

void Key_InitCommands() {
    keys = {};
    Cmd_AddCommands(COMMANDS);
}

// Indexes without a range check, unlike Key_IsDown, because a reference has no value for "no such
// key".
keyState_t& Key_State(int key) {
    return keys.states[key];
}

bool Key_IsDown(int key) {
    return Key_IsValid(key) && keys.states[key].down;
}

void Key_SetBinding(int key, std::string_view binding) {
    if (!Key_IsValid(key)) return;
    keys.bindings[key] = binding;
    Cvar_MarkModifiedFlags(CVAR_ARCHIVE);
}

const char* Key_GetBinding(int key) {
    return Key_IsValid(key) ? keys.bindings[key].c_str() : "";
}

// Null skips the loop and unbound keys never match, so neither null nor "" finds a key.
int Key_KeyForBinding(const char* binding) {
    for (int key = 0; binding && key < MAX_KEYS; ++key) {
        if (!keys.bindings[key].empty() && Str_EqualNoCase(keys.bindings[key], binding)) return key;
    }
    return KEY_NOT_FOUND;
}

void Key_ExecuteBinding(int key, bool down, int time) {
    std::string_view rest = std::string_view{Key_GetBinding(key)}.substr(0, MAX_STRING_CHARS - 1);
    while (!rest.empty()) {
        const std::string_view command = rest.substr(0, rest.find(';'));
        ExecuteCommand(command, key, down, time);
        // Drops the command and its semicolon. For "+attack;wave" that is 8 characters, then
        // "wave" is left; it has no semicolon, so the minimum takes 4 instead of 5 and the loop
        // ends.
        rest.remove_prefix(std::min(command.size() + 1, rest.size()));
    }
}

void Key_WriteBindings(std::string& file) {
    // Comes first so that running the file replaces the bindings in force instead of adding to
    // them.
    file += "unbindall\r\n";
    for (int key = 0; key < MAX_KEYS; ++key) {
        const std::string& binding = keys.bindings[key];
        if (binding.empty()) continue;

        if (Cmd_IsQuotable(binding)) {
            file += Str_Format("bind %s \"%s\"\r\n", Key_KeynumToString(key), binding.c_str());
        } else {
            Com_Printf("^3WARNING: binding of key \"%s\" cannot be written to file\n", Key_KeynumToString(key));
        }
    }
}

bool Key_GetOverwriteMode() {
    return keys.overwriteMode;
}

void Key_SetOverwriteMode(bool overwrite) {
    keys.overwriteMode = overwrite;
}
