// Conditions, includes and the other directives.
#include <algorithm>
#include <cmath>
#include <span>

#include "base/path.h"
#include "base/scalar.h"
#include "base/text.h"
#include "botlib/script/preprocessor.h"

namespace {

// Counts the scripts open at one time, the outermost included: with 64 on the stack, PushScript
// refuses the next.
constexpr size_t MAX_INCLUDE_DEPTH = 64;
// Counts includes over the whole life of a source, so files that include others one after another
// are bounded as well as deep nesting.
constexpr int MAX_INCLUDES = 4096;

// Notes the size of the script stack, by which Precomp_PopIndent tells the file that opened the
// conditional. skipDepth rises only for an indent that skips, so it is the number of open branches
// that are being skipped.
bool PushIndent(precompSource_t& source, bool skips, bool isElse = false) {
    source.indents.push_back({isElse, skips, source.scripts.size()});
    source.skipDepth += skips;
    return true;
}

bool If(precompSource_t& source) {
    precompValue_t condition;
    // The indent is pushed only after the condition has been worked out; a condition that cannot
    // be evaluated leaves none behind.
    return Precomp_Evaluate(source, IN_INTEGERS, condition) && PushIndent(source, condition.intValue == 0);
}

bool IfDefined(precompSource_t& source, bool wanted) {
    parseToken_t name;
    if (!Precomp_ReadLine(source, name)) return Precomp_SourceError(source, "#ifdef without name");
    // Skips when what was found differs from what was wanted: "#ifndef X" with X defined compares
    // true with false, so its block is skipped.
    if (name.type == TOKEN_NAME) return PushIndent(source, source.defines.contains(name.text) != wanted);

    Precomp_UnreadSourceToken(source, name);
    return Precomp_SourceError(source, "expected name after #ifdef, found %s", name.text.c_str());
}

// Unlike in C, a branch that was taken does not rule the later ones out; scripts have been written against that.
bool Elif(precompSource_t& source) {
    // Popping first takes the skip of the branch before out of skipDepth; If then pushes an indent
    // for the new condition in its place.
    const auto indent = Precomp_PopIndent(source);
    return indent && !indent->isElse ? If(source) : Precomp_SourceError(source, "misplaced #elif");
}

bool Else(precompSource_t& source) {
    const auto indent = Precomp_PopIndent(source);
    if (!indent) return Precomp_SourceError(source, "misplaced #else");
    if (indent->isElse) return Precomp_SourceError(source, "#else after #else");
    // Looks only at the branch just before it: after "#if 1" and "#elif 0" the last indent skips,
    // so the #else block is read. Marking the new indent as an else makes a second #else or a
    // later #elif an error.
    return PushIndent(source, !indent->skips, true);
}

bool Endif(precompSource_t& source) {
    return Precomp_PopIndent(source) || Precomp_SourceError(source, "misplaced #endif");
}

// One backslash for each run of separators.
std::string ConvertPath(std::string_view path) {
    std::string converted;
    for (const char c : path) {
        if (!Path_IsSeparator(c)) {
            converted += c;
        } else if (!converted.ends_with('\\')) {
            // The test is on the output, so "a//b" gives a\b, and a separator at the start is kept
            // as one backslash.
            converted += '\\';
        }
    }
    return converted;
}

std::string ReadAngledPath(precompSource_t& source) {
    // The include path comes first, so Include can tell an empty pair of brackets by the result
    // being equal to it.
    std::string path = source.includePath.substr(0, MAX_GAME_PATH - 1);
    parseToken_t token;
    bool closed = false;
    while (!closed && Precomp_ReadLine(source, token)) {
        closed = token.Is(PUNCT_GREATER);
        if (closed) break;
        // Token texts are joined without the blanks between them, and the result is cut to fit a
        // game path after each one. When the line ends before the '>', what was gathered is still
        // used, with a warning.
        path += token.text;
        path = path.substr(0, MAX_GAME_PATH - 1);
    }
    if (!closed) Precomp_SourceWarning(source, "#include missing trailing >");
    return path;
}

// A quoted name is also looked for along the include path; an angled one starts with it.
bool PushScript(precompSource_t& source, std::string name, bool alongIncludePath) {
    if (source.scripts.size() >= MAX_INCLUDE_DEPTH || source.includeCount >= MAX_INCLUDES) {
        return Precomp_SourceError(source, "too many includes at %s", name.c_str());
    }
    // Counted before loading, so a file that is not found uses up one of the allowed includes too.
    ++source.includeCount;

    auto script = Script_LoadFile(source.folder, name);
    if (!script && alongIncludePath && !source.includePath.empty()) {
        // The name is replaced by the longer one, so the messages and the test for recursion below
        // speak of the file that was actually tried last.
        name = (source.includePath + name).substr(0, MAX_GAME_PATH - 1);
        script = Script_LoadFile(source.folder, name);
    }
    if (!script) return Precomp_SourceError(source, "file %s not found", name.c_str());
    // Without this the included text would be split by the standard punctuations even when the
    // source has a table of its own.
    script->punctuations = source.punctuations;

    const auto isSameFile = [&name](const lexScript_t& open) {
        return Str_EqualNoCase(ConvertPath(open.fileName), name);
    };
    // Only scripts still open are compared, so the same file may be included twice in a row. A
    // recursive include is reported and its text dropped, but the directive still counts as done
    // and reading goes on behind it.
    if (std::ranges::any_of(source.scripts, isSameFile)) {
        Precomp_SourceError(source, "%s recursively included", name.c_str());
    } else {
        source.scripts.push_back(std::move(*script));
    }
    return true;
}

bool Include(precompSource_t& source) {
    parseToken_t token;
    if (!Precomp_ReadLine(source, token) || (token.type != TOKEN_STRING && !token.Is(PUNCT_LESS))) {
        return Precomp_SourceError(source, "#include without file name");
    }
    if (token.type == TOKEN_STRING) return PushScript(source, ConvertPath(Script_StripDoubleQuotes(token.text)), true);

    const std::string path = ReadAngledPath(source);
    // A path equal to the include path means that nothing stood between the brackets.
    if (path.empty() || path == source.includePath)
        return Precomp_SourceError(source, "#include without file name between < >");
    // The include path is already part of this name, so PushScript must not put it in front again.
    return PushScript(source, ConvertPath(path), false);
}

bool SkipLine(precompSource_t& source) {
    parseToken_t token;
    while (Precomp_ReadLine(source, token)) continue;
    // Succeeds even on an empty line, so a directive that is passed over does not stop the
    // reading.
    return true;
}

bool Line(precompSource_t& source) {
    return Precomp_SourceError(source, "#line directive not supported");
}

bool Error(precompSource_t& source) {
    parseToken_t token;
    // Only one token goes into the message, so a text of several words has to be quoted to be
    // shown whole.
    Precomp_ReadSourceToken(source, token);
    return Precomp_SourceError(source, "#error directive: %s", token.text.c_str());
}

bool Pragma(precompSource_t& source) {
    Precomp_SourceWarning(source, "#pragma directive not supported");
    return SkipLine(source);
}

// The value goes back into the stream as a script would write it: a sign, then the magnitude.
template <auto evaluate, arithmetic_t arithmetic>
bool Eval(precompSource_t& source) {
    precompValue_t value;
    if (!evaluate(source, arithmetic, value)) return false;

    const int line = source.scripts.back().line;
    parseToken_t number = {.type = TOKEN_NUMBER, .subtype = NUMBER_DECIMAL | NUMBER_LONG, .line = line};
    if (arithmetic == IN_INTEGERS) {
        number.subtype |= NUMBER_INTEGER;
        // Widened to 64 bits first because the magnitude of -2147483648 does not fit in an
        // int32_t; as 2147483648 it fits in the unsigned result.
        number.intValue = static_cast<uint32_t>(std::abs(int64_t{value.intValue}));
        number.floatValue = static_cast<float>(number.intValue);
        number.text = std::to_string(number.intValue);
    } else {
        number.subtype |= NUMBER_FLOAT;
        number.floatValue = std::fabs(value.floatValue);
        number.intValue = Math_FloatToInt(number.floatValue);
        // Only the text is rounded: 1.234 is written as "1.23", while floatValue keeps the full
        // value.
        number.text = Str_Format("%1.2f", number.floatValue);
    }
    // The number goes back before the sign, so that the sign is the first of the two to be read
    // again.
    Precomp_UnreadSourceToken(source, number);

    if (arithmetic == IN_INTEGERS ? value.intValue < 0 : value.floatValue < 0) {
        Precomp_UnreadSourceToken(source,
                                  {.text = "-", .type = TOKEN_PUNCTUATION, .subtype = PUNCT_MINUS, .line = line});
    }
    return true;
}

// A row of the table that Precomp_RunDirective searches by sign and name together.
struct directive_t {
    std::string_view name;
    bool (*run)(precompSource_t& source);
    char sign;
    // Conditionals must run inside a skipped block too, or the #endif of a nested #if would close
    // the outer one.
    bool runsWhileSkipping;
};

// "evalfloat" stands here twice and is told apart by its sign: after '#' the expression runs to
// the end of the line, after '$' to the closing parenthesis.
constexpr directive_t DIRECTIVES[] = {
    {"if", If, '#', true},
    {"ifdef", [](precompSource_t& source) { return IfDefined(source, true); }, '#', true},
    {"ifndef", [](precompSource_t& source) { return IfDefined(source, false); }, '#', true},
    {"elif", Elif, '#', true},
    {"else", Else, '#', true},
    {"endif", Endif, '#', true},
    {"include", Include, '#', false},
    {"define", Precomp_Define, '#', false},
    {"undef", Precomp_Undefine, '#', false},
    {"line", Line, '#', false},
    {"error", Error, '#', false},
    {"pragma", Pragma, '#', true},
    {"eval", Eval<Precomp_Evaluate, IN_INTEGERS>, '#', true},
    {"evalfloat", Eval<Precomp_Evaluate, IN_FLOATS>, '#', true},
    {"evalint", Eval<Precomp_DollarEvaluate, IN_INTEGERS>, '$', true},
    {"evalfloat", Eval<Precomp_DollarEvaluate, IN_FLOATS>, '$', true},
};

}  // namespace

std::optional<precompIndent_t> Precomp_PopIndent(precompSource_t& source) {
    // A conditional can be continued or closed only in the file that opened it: an #if opened with
    // one script on the stack is out of reach of an #endif in a file it includes, where the stack
    // holds two.
    if (source.indents.empty() || source.indents.back().scriptDepth != source.scripts.size()) return std::nullopt;

    const precompIndent_t indent = source.indents.back();
    source.indents.pop_back();
    // Takes back just what PushIndent added, which keeps skipDepth in step with the open indents.
    source.skipDepth -= indent.skips;
    return indent;
}

bool Precomp_RunDirective(precompSource_t& source, char sign) {
    parseToken_t name;
    if (!Precomp_ReadSourceToken(source, name)) return Precomp_SourceError(source, "found %c without name", sign);
    // The name must stand on the line of its sign. One from a later line belongs to the text
    // there, so it is put back before the error.
    if (name.linesCrossed > 0) {
        Precomp_UnreadSourceToken(source, name);
        return Precomp_SourceError(source, "found %c at end of line", sign);
    }

    for (const directive_t& directive : DIRECTIVES) {
        if (directive.sign != sign || directive.name != name.text) continue;
        // In a skipped block, a directive that does not run there still has its line consumed, so
        // that its arguments are not taken for script text.
        return source.skipDepth > 0 && !directive.runsWhileSkipping ? SkipLine(source) : directive.run(source);
    }
    if (sign == '$') Precomp_UnreadSourceToken(source, name);
    return Precomp_SourceError(source, "unknown precompiler directive %s", name.text.c_str());
}
