// The text that waits to be executed, and the commands that work on it.
#include "common/command_buffer.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/path.h"
#include "base/print.h"
#include "base/text.h"
#include "common/command.h"
#include "common/cvar.h"
#include "common/edit_field.h"
#include "common/hooks.h"
#include "common/state.h"

namespace {

constexpr size_t COMMAND_BUFFER_SIZE = 0x10000;

struct commandBuffer_t {
    std::string text;
    // How many more calls of Cbuf_Execute are to return without running the waiting text.
    int waitCount = 0;
    bool saveWhenDone = false;  // the configuration file is among the text
} buffer;

// The position of the character that ends the first line, or the text's length.
size_t FindLineEnd(std::string_view text) {
    // A line break ends the line even inside quotes, but not inside a block comment. A semicolon
    // counts outside quotes and comments: a;b ends at 1, while say "a;b" runs to its full length
    // of 9.
    bool inQuotes = false;
    bool inLineComment = false;
    bool inBlockComment = false;

    for (size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        if (text[i] == '"') inQuotes = !inQuotes;

        if (inBlockComment) {
            // The end of a block comment also ends the line, at the closing slash, so text behind
            // the comment becomes a line of its own.
            if (!inQuotes && rest.starts_with("*/")) return i + 1;
        } else if (text[i] == '\n' || text[i] == '\r') {
            return i;
        } else if (!inQuotes && !inLineComment) {
            if (text[i] == ';') return i;
            inLineComment = rest.starts_with("//");
            inBlockComment = rest.starts_with("/*");
        }
    }
    return text.size();
}

// All of a long line is taken, so that its tail cannot run as a command.
void TakeLine(std::span<char> line) {
    const size_t end = FindLineEnd(buffer.text);
    Y_strncpyz(line, std::string_view{buffer.text}.substr(0, end));
    // A run of separators goes in one step: for "a;;b" the end is 1, the search from 2 finds 'b'
    // at 3, and "b" is left. When nothing but separators follows, the search gives npos and the
    // erase empties the buffer.
    buffer.text.erase(0, buffer.text.find_first_not_of("\n\r;", end + 1));
}

void Cmd_Exec_f() {
    const bool quiet = Str_EqualNoCase(Cmd_Argv(0), "execq");
    if (Cmd_Argc() != 2) {
        Com_Printf("exec%s <filename> : execute a script file%s\n", quiet ? "q" : "",
                   quiet ? " without notification" : "");
        return;
    }

    char name[MAX_GAME_PATH];
    Y_strncpyz(name, Cmd_Argv(1));
    Path_AddDefaultExtension(name, ".cfg");

    const auto script = com_hooks.readScript(name);
    if (!script) {
        Com_Printf("couldn't exec %s\n", name);
        return;
    }
    if (!quiet) Com_Printf("execing %s\n", name);
    // The script goes in front, so in "exec a;echo b" it runs before the echo.
    Cbuf_InsertText(Str_FromField(*script));
    // Compared after the extension was added, so the name matches with or without it. The flag
    // makes Cbuf_Execute call the save hook once the buffer has run empty.
    if (Str_EqualNoCase(name, CONFIG_FILE)) buffer.saveWhenDone = true;
}

void Cmd_CompleteCfgName(const char*, int wordNumber) {
    if (wordNumber == 2) Field_CompleteFilename("", ".cfg", false, FS_LIST_ANY | FS_LIST_IGNORE_PURE);
}

void Cmd_Vstr_f() {
    if (Cmd_Argc() != 2) {
        Com_Printf("vstr <variablename> : execute a variable command\n");
        return;
    }
    // The value is queued rather than run directly, so that one holding several commands is cut
    // into lines like any other text.
    Cbuf_InsertText(Cvar_GetStringValue(Cmd_Argv(1)));
}

void Cmd_Wait_f() {
    const int count = Cmd_Argc() == 2 ? Str_ToInt(Cmd_Argv(1)) : 1;
    // "wait 0" does not wait, and a negative count is taken as 1.
    buffer.waitCount = count < 0 ? 1 : count;
}

void Cmd_Echo_f() {
    Com_Printf("%s\n", Cmd_ArgsFrom(1));
}

constexpr commandDefinition_t COMMANDS[] = {
    {"exec", Cmd_Exec_f, Cmd_CompleteCfgName},
    {"execq", Cmd_Exec_f, Cmd_CompleteCfgName},
    {"vstr", Cmd_Vstr_f, Cvar_CompleteCvarName},
    {"echo", Cmd_Echo_f},
    {"wait", Cmd_Wait_f},
};

}  // namespace

void Cbuf_AddScriptCommands() {
    Cmd_AddCommands(COMMANDS);
}

void Cbuf_Reset() {
    // This also cancels a pending wait and a pending save of the configuration.
    buffer = {};
}

bool Cbuf_IsEmpty() {
    return buffer.text.empty();
}

void Cbuf_AddText(std::string_view text) {
    if (buffer.text.size() + text.size() >= COMMAND_BUFFER_SIZE) {
        Com_Printf("Cbuf_AddText: overflow\n");
        return;
    }
    buffer.text += text;
}

void Cbuf_InsertText(std::string_view text) {
    if (buffer.text.size() + text.size() + 1 > COMMAND_BUFFER_SIZE) {
        Com_Printf("Cbuf_InsertText overflowed\n");
        return;
    }
    buffer.text.insert(0, 1, '\n').insert(0, text);
}

void Cbuf_ExecuteText(execWhen_t when, const char* text) {
    if (!text) text = "";

    switch (when) {
    case EXEC_INSERT: return Cbuf_InsertText(text);
    case EXEC_APPEND: return Cbuf_AddText(text);
    case EXEC_NOW:
        Com_DevPrintf("^3EXEC_NOW %s\n", text);
        return *text != '\0' ? Cmd_ExecuteString(text) : Cbuf_Execute();
    }
    // Reached for an unknown `when` alone, as each case above returns.
    Com_Error(ERROR_FATAL, "Cbuf_ExecuteText: bad exec_when");
}

void Cbuf_Execute() {
    while (!buffer.text.empty()) {
        // With "wait 2;echo hi", the first call runs the wait and stops with 1 left, the second
        // stops with 0 left, and the third echoes. A wait at the very end of the buffer keeps its
        // count for text added later.
        if (buffer.waitCount > 0) {
            --buffer.waitCount;
            return;
        }
        char line[MAX_STRING_CHARS];
        // The line is copied out and removed before it runs, because the command may insert text
        // in front or reset the buffer.
        TakeLine(line);
        Cmd_ExecuteString(line);
    }
    // A return because of a wait skips this, so the save happens after the rest of the script. The
    // flag is cleared before the hook is called.
    if (std::exchange(buffer.saveWhenDone, false)) com_hooks.saveConfigIfModified();
}

void Cbuf_ExecuteFirst(const char* line) {
    // Setting the whole buffer aside lets Cbuf_Execute below see nothing but what this line
    // queues.
    const commandBuffer_t waiting = std::exchange(buffer, {});
    Cbuf_ExecuteText(EXEC_NOW, line);
    Cbuf_Execute();

    // If a wait stopped the line's own text, the rest of it stays ahead of the older text. The
    // longer of the two waits then holds for both.
    Cbuf_AddText(waiting.text);
    buffer.waitCount = std::max(buffer.waitCount, waiting.waitCount);
    buffer.saveWhenDone |= waiting.saveWhenDone;
}
