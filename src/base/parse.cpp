/*
 * Splits script text into tokens by moving the caller's cursor, and counts lines for messages on
 * the way. Two readers share the state in `parse`: the plain one splits at blanks and serves
 * MatchToken, Parse_SkipBlock and the matrix readers, while the typed one also splits at operators
 * and punctuation. Both skip blanks and comments, note the line, then copy the token into the
 * shared buffer. Parse_BeginText has to come before each text, or messages would carry the name
 * and line count of the last one.
 */
#include "base/parse.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string_view>

#include "base/error.h"
#include "base/print.h"
#include "base/text.h"

namespace {

constexpr size_t MAX_PARSE_MESSAGE = 4096;
// Slash, minus, dot and backslash are not listed, so a/b.c stays one word.
constexpr const char* WORD_DELIMITERS = "\t\n\r \"`!#$%&'()*+,:;<=>?[]^{|}~@\x7f";
constexpr std::string_view PUNCTUATION = "%+,:;?[]^{}~`!&=|/";

// Two-character operators come before their first halves.
constexpr typedToken_t OPERATORS[] = {
    {TK_EQ, "=="}, {TK_NE, "!="}, {TK_GE, ">="},  {TK_LE, "<="},    {TK_ANDAND, "&&"}, {TK_OROR, "||"},
    {TK_GT, ">"},  {TK_LT, "<"},  {TK_STAR, "*"}, {TK_LPAREN, "("}, {TK_RPAREN, ")"},
};

struct parseState_t {
    char textName[MAX_STRING_CHARS] = {};
    int line = 1;
    int tokenLine = 0;
    char token[PARSE_TOKEN_SIZE] = {};
} parse;

bool StartsWith(const char* text, std::string_view prefix) {
    return std::strncmp(text, prefix.data(), prefix.size()) == 0;
}

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// Moves the cursor to `stop`, or to the end of the text, and returns what it passed.
std::string_view TakeUntil(const char*& cursor, const char* stop) {
    const char* found = std::strstr(cursor, stop);
    const std::string_view passed = found ? std::string_view{cursor, found} : cursor;
    cursor += passed.size();
    return passed;
}

// Takes what lies between `open`, on which the cursor stands, and `close`, which may be missing.
std::string_view TakeEnclosed(const char*& cursor, std::string_view open, const char* close) {
    cursor += open.size();
    const std::string_view inside = TakeUntil(cursor, close);
    // Without `close` the cursor is already on the terminator and must not step past it.
    if (*cursor != '\0') cursor += std::strlen(close);
    return inside;
}

const char* SetToken(std::string_view text) {
    Y_strncpyz(parse.token, text);
    return parse.token;
}

const char* TakeToken(const char*& cursor, size_t length) {
    cursor += length;
    return SetToken({cursor - length, length});
}

// "\r\n" is one break.
int CountLineBreaks(std::string_view text) {
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsLineBreak(text[i]) && !text.substr(i).starts_with("\r\n")) ++count;
    }
    return count;
}

// Leaves the cursor on the next token of the plain reader; false when the text or the line ends first.
bool SkipToPlainToken(const char*& cursor, bool allowLineBreaks) {
    for (;;) {
        bool passedLineBreak = false;
        for (; *cursor != '\0' && Char_IsBlank(*cursor); ++cursor) {
            if (*cursor != '\n') continue;
            ++parse.line;
            passedLineBreak = true;
        }

        if (*cursor == '\0') {
            // The null cursor tells the end of the text from the end of a line or an empty quoted
            // text, which also give an empty token.
            cursor = nullptr;
            return false;
        }
        // The cursor already stands on the text behind the break, so the next call starts there
        // and nothing is lost.
        if (passedLineBreak && !allowLineBreaks) return false;

        if (StartsWith(cursor, "//")) {
            // The line break is left for the blank loop, which counts it and notices that the line
            // has ended.
            TakeUntil(cursor, "\n");
        } else if (StartsWith(cursor, "/*")) {
            parse.line += Str_CountChar(TakeEnclosed(cursor, "/*", "*/"), '\n');
        } else {
            return true;
        }
    }
}

// The same for the typed reader; false only behind a line break that is not allowed.
bool SkipToTypedToken(const char*& cursor, bool allowLineBreaks) {
    for (;;) {
        cursor = Str_SkipChars(cursor, " \t");
        if (IsLineBreak(*cursor)) {
            cursor += StartsWith(cursor, "\r\n") ? 2 : 1;
            ++parse.line;
            // Breaks are taken one at a time, so an empty line gives a TK_NEWLINE of its own,
            // whereas the plain reader passes a run of them at once.
            if (!allowLineBreaks) return false;
        } else if (StartsWith(cursor, "//")) {
            cursor += std::strcspn(cursor, "\r\n");
        } else if (StartsWith(cursor, "/*")) {
            parse.line += CountLineBreaks(TakeEnclosed(cursor, "/*", "*/"));
        } else {
            return true;
        }
    }
}

[[gnu::format(NEMRA_PRINTF, 2, 0)]] void Report(const char* kind, const char* format, va_list arguments) {
    char message[MAX_PARSE_MESSAGE];
    Com_vsnprintf(message, format, arguments);
    Com_Printf("%s: %s, line %d: %s\n", kind, parse.textName, Parse_CurrentLine(), message);
}

}  // namespace

void Parse_BeginText(const char* name) {
    parse.line = 1;
    parse.tokenLine = 0;
    Com_sprintf(parse.textName, "%s", name);
}

const char* Parse_NextTokenExt(const char*& cursor, bool allowLineBreaks) {
    parse.tokenLine = 0;
    if (!cursor || !SkipToPlainToken(cursor, allowLineBreaks)) return SetToken("");

    // This is set before a quoted text moves `line` on, so that messages name the line where the
    // token starts.
    parse.tokenLine = parse.line;
    if (*cursor == '"') {
        const std::string_view quoted = TakeEnclosed(cursor, "\"", "\"");
        parse.line += Str_CountChar(quoted, '\n');
        return SetToken(quoted);
    }

    // Only a blank ends the word, so a{ is one token and braces need blanks round them.
    // Char_IsBlank has to hold for the terminator too, as nothing else stops the loop.
    size_t length = 0;
    while (!Char_IsBlank(cursor[length])) ++length;
    return TakeToken(cursor, length);
}

const char* Parse_NextToken(const char*& cursor) {
    return Parse_NextTokenExt(cursor, true);
}

typedToken_t Parse_NextTypedToken(const char*& cursor, bool allowLineBreaks) {
    // Both early returns leave `tokenLine` at the token before, while the plain reader clears it
    // first.
    if (cursor && !SkipToTypedToken(cursor, allowLineBreaks)) return {TK_NEWLINE, SetToken("")};
    if (!cursor || *cursor == '\0') return {TK_EOF, SetToken("")};

    parse.tokenLine = parse.line;
    if (*cursor == '"') {
        const std::string_view quoted = TakeEnclosed(cursor, "\"", "\"");
        parse.line += static_cast<int>(std::ranges::count_if(quoted, IsLineBreak));
        return {TK_STRING, SetToken(quoted)};
    }

    // >=5 gives TK_GE and then the word 5. A lone = matches nothing here and goes on to TK_PUNCT.
    for (const auto& [type, text] : OPERATORS) {
        if (StartsWith(cursor, text)) return {type, TakeToken(cursor, std::strlen(text))};
    }
    if (PUNCTUATION.find(*cursor) != std::string_view::npos) return {TK_PUNCT, TakeToken(cursor, 1)};
    // The first character is taken whatever it is, so a delimiter that is not punctuation, such as
    // #, begins a word: #if is one token.
    return {TK_WORD, TakeToken(cursor, 1 + std::strcspn(cursor + 1, WORD_DELIMITERS))};
}

int Parse_CurrentLine() {
    return parse.tokenLine != 0 ? parse.tokenLine : parse.line;
}

void Parse_Error(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Report("ERROR", format, arguments);
    va_end(arguments);
}

void Parse_Warning(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Report("WARNING", format, arguments);
    va_end(arguments);
}

void MatchToken(const char*& cursor, const char* expected) {
    const char* token = Parse_NextToken(cursor);
    if (!Str_Equal(token, expected)) Com_Error(ERROR_DROP, "MatchToken: %s != %s", token, expected);
}

bool Parse_SkipBlock(const char*& cursor, int depth) {
    do {
        const std::string_view token = Parse_NextToken(cursor);
        if (!cursor) return false;
        // From depth 1, the tokens a { b } } give 1, 2, 2, 1, 0. With depth 0 one token is still
        // read, so the opening brace may be the first.
        depth += (token == "{") - (token == "}");
    } while (depth != 0);
    return true;
}

void Parse_SkipLine(const char*& cursor) {
    if (!cursor) return;
    TakeUntil(cursor, "\n");
    if (*cursor == '\0') return;
    ++cursor;
    ++parse.line;
}

size_t Parse_CompressText(char* text) {
    char* out = text;
    char pendingBlank = '\0';

    for (const char* in = text; *in != '\0';) {
        if (*in == '/' && in[1] == '/') {
            TakeUntil(in, "\n");
        } else if (*in == '/' && in[1] == '*') {
            TakeEnclosed(in, "/*", "*/");
        } else if (IsLineBreak(*in) || *in == ' ' || *in == '\t') {
            // A run of blanks shrinks to one line break if it holds any, else to one space. It is
            // written only when more text follows, so blanks at the end vanish.
            pendingBlank = IsLineBreak(*in++) || pendingBlank == '\n' ? '\n' : ' ';
        } else {
            const char* kept = in;
            if (*in == '"') {
                TakeEnclosed(in, "\"", "\"");
            } else {
                ++in;
            }
            // `out` cannot overtake `kept`, since a pending blank stands for at least one
            // character already passed. Quoted text is copied whole, with its blanks and slashes.
            if (pendingBlank != '\0') *out++ = pendingBlank;
            pendingBlank = '\0';
            while (kept != in) *out++ = *kept++;
        }
    }
    *out = '\0';
    return out - text;
}

void Parse_Matrix1D(const char*& cursor, std::span<float> values) {
    MatchToken(cursor, "(");
    for (float& value : values) value = Str_ToFloatFinite(Parse_NextToken(cursor));
    MatchToken(cursor, ")");
}

void Parse_Matrix2D(const char*& cursor, size_t rows, std::span<float> values) {
    MatchToken(cursor, "(");
    for (size_t row = 0; row < rows; ++row) {
        // `rows` should divide the size evenly: 6 values in 2 rows give parts of 3, starting at 0
        // and 3.
        Parse_Matrix1D(cursor, values.subspan(row * values.size() / rows, values.size() / rows));
    }
    MatchToken(cursor, ")");
}

void Parse_Matrix3D(const char*& cursor, size_t blocks, size_t rows, std::span<float> values) {
    MatchToken(cursor, "(");
    for (size_t block = 0; block < blocks; ++block) {
        // 12 values in 2 blocks of 2 rows are cut into sixes here and into threes by
        // Parse_Matrix2D.
        Parse_Matrix2D(cursor, rows, values.subspan(block * values.size() / blocks, values.size() / blocks));
    }
    MatchToken(cursor, ")");
}
