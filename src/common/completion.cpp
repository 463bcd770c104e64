// The completion key.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/path.h"
#include "base/print.h"
#include "base/text.h"
#include "common/command.h"
#include "common/cvar.h"
#include "common/edit_field.h"
#include "common/hooks.h"
#include "common/keys.h"

namespace {

struct candidate_t {
    std::string name;
    const cvar_t* variable = nullptr;  // listed with its value
};

// Valid during one completion.
struct completion_t {
    // Field_AutoComplete sets this, and every other step works through it, so the Field_Complete
    // functions need it set first.
    editField_t* field = nullptr;
    std::string word;  // what is typed of the word to complete
    // Field_CompleteWithMatch alone writes this, so the count can come from the previous key
    // press. After a press that completed a name to a single variable, the next press can
    // therefore append the value.
    size_t matchCount = 0;
} completion;

std::string_view Line() {
    return completion.field->buffer;
}

void SetLine(std::string_view line) {
    // The copy may cut a long line, so the cursor is taken from what the field then holds. `line`
    // should not be a view of the same buffer, which is why callers build a new string first.
    Y_strncpyz(completion.field->buffer, line);
    completion.field->cursor = static_cast<int>(Line().size());
}

void Field_AppendSpace() {
    if (!Line().empty() && !Line().ends_with(' ')) SetLine(std::string{Line()} + ' ');
}

// Appends a variable's value or a key's binding, if all of it fits.
void AppendValue(std::string line, std::string_view value) {
    // Without the quotes, a value such as a;b would be cut into two commands when the line runs.
    const char* quote = value.find(';') != std::string_view::npos ? "\"" : "";
    line.append(quote).append(value).append(quote);
    // The length is tested with the quotes included, and a line that is too long leaves the field
    // as it was.
    if (value.empty() || line.size() >= MAX_EDIT_LINE) return;

    SetLine(line);
    Field_AppendSpace();
}

void PrintMatch(const candidate_t& match) {
    if (match.variable) {
        Com_Printf("    %s = \"%s\"\n", match.name.c_str(), Str_TruncateMiddle(match.variable->text).c_str());
    } else {
        Com_Printf("    %s\n", match.name.c_str());
    }
}

// Completes the word as far as the matching candidates agree, and lists them when there are several.
void Field_CompleteWithMatch(std::vector<candidate_t> matches) {
    std::erase_if(matches, [](const candidate_t& match) { return !Str_StartsWithNoCase(match.name, completion.word); });
    completion.matchCount = matches.size();
    if (matches.empty()) return;

    // Starts as the whole first name and loses characters at the end until every match begins with
    // it: "sv_fps" and "sv_flood" leave "sv_f". Case is ignored, so the spelling is that of the
    // first match.
    std::string_view common = matches.front().name;
    for (const candidate_t& match : matches) {
        while (!Str_StartsWithNoCase(match.name, common)) common.remove_suffix(1);
    }
    // The typed word is taken to be the end of the line. In "\exec au" the line has 8 characters
    // and the word 2, so 6 are kept and the completed name follows "\exec ".
    const size_t kept = Line().size() - std::min(completion.word.size(), Line().size());
    SetLine(std::string{Line().substr(0, kept)}.append(common));

    if (matches.size() == 1) return Field_AppendSpace();
    Com_Printf("]%s\n", completion.field->buffer);
    std::ranges::for_each(matches, PrintMatch);
}

// A typed line is a command, not chat, only behind a backslash. False when there is no room for one.
bool MarkAsCommand() {
    editField_t& field = *completion.field;
    // A leading slash is exchanged in place, so the length and the cursor stay right; a backslash
    // put in front below moves the cursor by one.
    if (Line().starts_with('/')) field.buffer[0] = '\\';
    if (Line().empty() || Line().starts_with('\\')) return true;
    if (Line().size() + 1 >= MAX_EDIT_LINE) return false;

    Y_strncpyz(field.buffer, std::string{"\\"}.append(Line()));
    ++field.cursor;
    return true;
}

// The result points into `word` and lives no longer than it.
const char* WithoutSlash(const char* word) {
    return Path_IsSeparator(*word) ? word + 1 : word;
}

void CompleteFirstWord(bool doCommands, bool doVariables) {
    // The registered names carry no slash, so the word must lose its own before matching. It stays
    // on the line: "\ma" has 3 characters and the word "ma" has 2, so the first one is kept. A
    // slash alone lists nothing.
    completion.word = std::string{WithoutSlash(completion.word.c_str())};
    if (completion.word.empty()) return;

    std::vector<candidate_t> candidates;
    if (doCommands) Cmd_ForEachCommand([&](const char* name) { candidates.push_back({name}); });
    if (doVariables)
        Cvar_ForEachCompletable([&](const char* name) { candidates.push_back({name, Cvar_FindVar(name)}); });
    Field_CompleteWithMatch(std::move(candidates));
}

void CompleteVariableValue(const char* text) {
    // Tokenized again, because the command's own completion may have replaced the arguments. This
    // time quotes are honoured, so a quote just opened gives an empty argument and counts as no
    // value yet.
    Cmd_TokenizeString(WithoutSlash(text));
    if (Cmd_Argv(1)[0] != '\0') return;

    std::string line{Line()};
    // The opened quote is taken off, since AppendValue adds a pair itself where the value needs
    // one.
    if (line.ends_with(" \"")) line.pop_back();
    AppendValue(line, Cvar_GetStringValue(Cmd_Argv(0)));
}

// "runner/icon_red" is the model "runner/red", and "runner/icon_default" is "runner".
std::string ModelName(std::string_view path) {
    constexpr std::string_view ICON_PREFIX = "icon_";
    const size_t slash = path.rfind('/');
    const bool fits = path.size() >= ICON_PREFIX.size() && path.size() < MAX_GAME_PATH + ICON_PREFIX.size();
    if (slash == std::string_view::npos || !fits) return {};

    // The start is held to the path's length, because substr throws beyond it: "ab/cd" would ask
    // for position 8 of 5.
    const std::string_view skin = path.substr(std::min(slash + 1 + ICON_PREFIX.size(), path.size()));
    const std::string model{path.substr(0, slash)};
    return Str_StartsWithNoCase(skin, "default") ? model : (model + '/').append(skin);
}

}  // namespace

void Field_Clear(editField_t& field) {
    // Everything but the width goes back to its default.
    field = {.visibleWidth = field.visibleWidth};
}

void Field_AutoComplete(editField_t& field) {
    completion.field = &field;
    Field_CompleteCommand(field.buffer, true, true);
}

void Field_CompleteCommand(const char* text, bool doCommands, bool doVariables) {
    // A copy is needed, as `text` may point into the field's buffer, which is changed further
    // down.
    const std::string typed = Str_SkipChars(text, " \"");
    // Quotes are ignored, so that a word typed behind an open quote is still cut at blanks.
    Cmd_TokenizeStringIgnoreQuotes(typed.c_str());
    // A trailing blank begins a new word: "exec " has one argument but gives word 2, and the word
    // to complete is then empty. Empty text gives word 0, and Cmd_Argv(-1) is "".
    const int wordNumber = Cmd_Argc() + typed.ends_with(' ');
    completion.word = Cmd_Argv(wordNumber - 1);
    if (!MarkAsCommand()) return;

    if (wordNumber <= 1) return CompleteFirstWord(doCommands, doVariables);
    // What follows the first semicolon is completed as a command line of its own. `next` points
    // into `typed`, which outlives the nested call.
    if (const char* next = std::strchr(typed.c_str(), ';')) return Field_CompleteCommand(next + 1, true, true);

    // The command's completion may come back into this function, as Cvar_CompleteCvarName does,
    // and replace both the arguments and `completion.word`.
    const bool isCommand = Cmd_CompleteArgument(WithoutSlash(Cmd_Argv(0)), typed.c_str(), wordNumber);
    if (doVariables && (isCommand || completion.matchCount == 1)) CompleteVariableValue(typed.c_str());
}

void Field_CompleteFilename(const char* directory, const char* extension, bool stripExtension, uint32_t listFlags) {
    std::vector<candidate_t> candidates;
    for (std::string& name : com_hooks.listFiles(directory, extension, stripExtension, listFlags)) {
        candidates.push_back({std::move(name)});
    }
    Field_CompleteWithMatch(std::move(candidates));
}

void Field_CompleteKeyname() {
    std::vector<candidate_t> candidates;
    Key_ForEachKeyname([&](const char* name) { candidates.push_back({name}); });
    Field_CompleteWithMatch(std::move(candidates));
}

void Field_CompleteKeyBinding(int key) {
    AppendValue(std::string{Line()}, Key_GetBinding(key));
}

void Field_CompleteModelName() {
    std::vector<candidate_t> candidates;
    for (const std::string& path : com_hooks.listFiles("models/players", "", true, FS_LIST_ANY | FS_LIST_IGNORE_PURE)) {
        // Paths that yield no model name, such as those without a slash, are left out.
        if (std::string name = ModelName(path); !name.empty()) candidates.push_back({std::move(name)});
    }
    Field_CompleteWithMatch(std::move(candidates));
}

void Cvar_CompleteCvarName(const char* line, int wordNumber) {
    const char* argument = Str_SkipFields(line, 1, " ");
    // Completes the second word as if it stood alone, with variables offered and commands not. An
    // unmoved pointer means that there was no field to skip.
    if (wordNumber == 2 && argument != line) Field_CompleteCommand(argument, false, true);
}
