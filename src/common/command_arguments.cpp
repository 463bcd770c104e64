// Cutting a console line into its arguments.
#include <algorithm>
#include <array>
#include <cstring>

#include "base/info.h"
#include "base/text.h"
#include "common/command.h"

namespace {

// The first `count` values point into `storage`, so tokenizing again overwrites the text behind
// every pointer that Cmd_Argv gave out before.
struct {
    int count = 0;
    std::array<char*, MAX_COMMAND_ARGUMENTS> values = {};
    char rawText[BIG_INFO_STRING_SIZE] = {};
    char storage[BIG_INFO_STRING_SIZE + MAX_COMMAND_ARGUMENTS] = {};  // the text and a terminator for each argument
} arguments;

// The slashes of a URL, as in "http://", start no comment.
bool StartsLineComment(const char* at, const char* text) {
    if (at[0] != '/' || at[1] != '/') return false;
    return !(at - text >= 3 && at[-1] == ':' && Char_IsLower(at[-2]));
}

bool StartsBlockComment(const char* at) {
    return at[0] == '/' && at[1] == '*';
}

// Null when no argument follows.
const char* SkipToArgument(const char* at, const char* text) {
    for (;;) {
        while (*at != '\0' && Char_IsBlank(*at)) ++at;
        if (*at == '\0' || StartsLineComment(at, text)) return nullptr;
        if (!StartsBlockComment(at)) return at;

        at = std::strstr(at, "*/");
        // A block comment that is never closed swallows the rest of the text. Cutting a line at
        // the end of a block comment relies on this, since TakeLine leaves off the final slash.
        if (!at) return nullptr;
        at += 2;
    }
}

// Moves `at` behind the argument and returns a view into the text. With quotes honoured, a"b c"
// gives two arguments, a and b c; a pair of quotes with nothing between gives an empty argument,
// and a missing closing quote lets the argument run to the end.
std::string_view TakeArgument(const char*& at, const char* text, bool honourQuotes) {
    if (honourQuotes && *at == '"') {
        const std::string_view quoted{at + 1, std::strcspn(at + 1, "\"")};
        at = quoted.data() + quoted.size();
        if (*at == '"') ++at;
        return quoted;
    }

    const char* start = at;
    // There is no separate test for the end of the text, so the loop relies on Char_IsBlank being
    // true for the terminator.
    while (!Char_IsBlank(*at) && !(honourQuotes && *at == '"') && !StartsLineComment(at, text) &&
           !StartsBlockComment(at))
        ++at;
    return {start, at};
}

// The text is copied first: it may be one of the arguments that it replaces.
void Tokenize(const char* text, bool honourQuotes) {
    Y_strncpyz(arguments.rawText, text ? text : "");
    arguments.count = 0;

    char* out = arguments.storage;
    const char* at = arguments.rawText;
    // Text beyond the last permitted argument is ignored.
    while (arguments.count < MAX_COMMAND_ARGUMENTS && (at = SkipToArgument(at, arguments.rawText))) {
        arguments.values[arguments.count++] = out;
        // The words are packed one behind the other: say "a b" becomes say, a terminator, a b, and
        // another terminator, with a count of 2.
        out = std::ranges::copy(TakeArgument(at, arguments.rawText, honourQuotes), out).out;
        *out++ = '\0';
    }
}

}  // namespace

std::string Cmd_FirstArgument(const char* text) {
    const char* at = SkipToArgument(text, text);
    return at ? std::string{TakeArgument(at, text, true)} : std::string{};
}

void Cmd_TokenizeString(const char* text) {
    Tokenize(text, true);
}

void Cmd_TokenizeStringIgnoreQuotes(const char* text) {
    Tokenize(text, false);
}

void Cmd_ClearArgs() {
    Cmd_TokenizeString("");
}

int Cmd_Argc() {
    return arguments.count;
}

const char* Cmd_Argv(int index) {
    return index >= 0 && index < arguments.count ? arguments.values[index] : "";
}

// Quotes and the original spacing between arguments are lost. A negative start counts as 0, and a
// start beyond the last argument gives "".
const char* Cmd_ArgsFrom(int start) {
    static char joined[BIG_INFO_STRING_SIZE];
    joined[0] = '\0';
    for (int i = std::max(start, 0); i < arguments.count; ++i) {
        Y_strcat(joined, arguments.values[i]);
        if (i + 1 < arguments.count) Y_strcat(joined, " ");
    }
    return joined;
}

void Cmd_ArgvToBuffer(int index, std::span<char> buffer) {
    if (!buffer.empty()) Y_strncpyz(buffer, Cmd_Argv(index));
}

void Cmd_ArgsToBuffer(std::span<char> buffer) {
    if (!buffer.empty()) Y_strncpyz(buffer, Cmd_ArgsFrom(1));
}

const char* Cmd_RawText() {
    return arguments.rawText;
}

void Cmd_SanitizeArgs(std::string_view characters) {
    for (int i = 1; i < arguments.count; ++i) {
        // Characters are replaced one for one, so no argument changes its length and the pointers
        // in `values` stay right. The raw text keeps the original characters.
        for (char* c = arguments.values[i]; *c != '\0'; ++c) {
            if (characters.find(*c) != std::string_view::npos) *c = ' ';
        }
    }
}
