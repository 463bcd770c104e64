/*
 * Cuts the program's command line into console lines and hands them out in several passes.
 * Com_ParseCommandLine fills the shared list and has to run first; the other functions walk that
 * list. Nearly all of them tokenize the lines again, which replaces the current command arguments.
 * Lines that a pass uses up are blanked, so that later passes find nothing in them. The "set"
 * lines go to the variables, and the remaining ones end up in the command buffer.
 */
#include "common/command_line.h"

#include <vector>

#include "base/text.h"
#include "common/command.h"
#include "common/cvar.h"
#include "common/state.h"

namespace {

constexpr size_t MAX_CONSOLE_LINES = 32;
constexpr size_t MAX_SETTING_LENGTH = 255;

// A line that has been used up is empty.
std::vector<std::string> consoleLines;

bool WordIs(int index, std::string_view word) {
    return Str_EqualNoCase(Cmd_Argv(index), word);
}

// Whether the tokenized line gives the setting by set, seta, sets or setu.
bool IsSetForm(std::string_view name) {
    return Str_StartsWithNoCase(Cmd_Argv(0), "set") && WordIs(1, name);
}

// The value that the tokenized line gives the setting, in either form.
std::optional<std::string> ValueOf(std::string_view name) {
    if (!IsSetForm(name) && !WordIs(0, name)) return std::nullopt;
    // The value starts behind the name, at word 2 in "set vid_xpos 10" and at word 1 in "vid_xpos
    // 10". A name without a value gives an empty string, which still counts as given.
    return std::string{Cmd_ArgsFrom(IsSetForm(name) ? 2 : 1)}.substr(0, MAX_SETTING_LENGTH);
}

}  // namespace

void Com_ParseCommandLine(std::string_view commandLine) {
    consoleLines.clear();
    com.secondRconPassword.clear();

    bool inQuotes = false;
    for (const char c : commandLine.substr(0, MAX_COMMAND_LINE - 1)) {
        // Quotes stay in the line, as tokenizing needs them later. They protect a '+' but not a
        // line break: `game +say "a+b" +map x` gives `say "a+b" ` and `map x`.
        if (c == '"') inQuotes = !inQuotes;

        if ((c == '+' && !inQuotes) || c == '\n' || c == '\r') {
            if (consoleLines.size() == MAX_CONSOLE_LINES) return;
            consoleLines.emplace_back();
        } else if (!consoleLines.empty()) {
            consoleLines.back() += c;
        }
    }
}

windowSettings_t Com_ScanWindowSettings() {
    windowSettings_t settings;
    for (std::string& line : consoleLines) {
        Cmd_TokenizeString(line.c_str());
        if (const auto title = ValueOf("cl_title")) {
            com.windowTitle = *title;
            line.clear();
        } else if (const auto consoleTitle = ValueOf("con_title")) {
            settings.consoleTitle = *consoleTitle;
            line.clear();
        } else if (const auto x = ValueOf("vid_xpos")) {
            // The position lines are not blanked, so the later passes still see them.
            settings.x = Str_ToInt(*x);
        } else if (const auto y = ValueOf("vid_ypos")) {
            settings.y = Str_ToInt(*y);
        } else if (IsSetForm("rconPassword2")) {
            // Unlike the settings above, this takes a single argument rather than the joined rest,
            // and the form without a set command is not recognised.
            com.secondRconPassword = std::string_view{Cmd_Argv(2)}.substr(0, MAX_SETTING_LENGTH);
            line.clear();
        }
    }
    return settings;
}

void Com_ApplyStartupSets(const char* name) {
    for (const std::string& line : consoleLines) {
        Cmd_TokenizeString(line.c_str());
        // The first word must be exactly "set". Lines with seta, sets or setu are left to
        // Com_QueueStartupCommands.
        if (WordIs(0, "set") && (!name || WordIs(1, name))) Cvar_SetUnforced(Cmd_Argv(1), Cmd_ArgsFrom(2));
    }
}

void Com_ReapplyStartupSets() {
    for (const std::string& line : consoleLines) {
        Cmd_TokenizeString(line.c_str());
        if (!WordIs(0, "set")) continue;
        // Null for a variable that does not exist yet; its line is then applied below.
        const cvar_t* var = Cvar_FindVar(Cmd_Argv(1));
        const char* value = Cmd_ArgsFrom(2);
        // A write-protected variable took the line's value when it was created, and no script can have changed it.
        if (var && ((var->flags & CVAR_INIT_ONLY) || (Str_Equal(var->text, value) && !var->latchedText))) continue;
        Cvar_SetUnforced(Cmd_Argv(1), value);
    }
}

bool Com_SafeMode() {
    for (std::string& line : consoleLines) {
        Cmd_TokenizeString(line.c_str());
        if (WordIs(0, "safe") || WordIs(0, "cvar_restart")) {
            // The scan ends at the first such line, so a second one stays in the list and is
            // queued later.
            line.clear();
            return true;
        }
    }
    return false;
}

bool Com_QueueStartupCommands() {
    bool queued = false;
    for (const std::string& line : consoleLines) {
        // The blank in "set " matters: "seta x 1" does not match it and is queued.
        if (line.empty() || Str_StartsWithNoCase(line, "set ")) continue;
        Cbuf_AddText(line + '\n');
        queued = true;
    }
    return queued;
}
