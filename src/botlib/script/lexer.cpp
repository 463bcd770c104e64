#include "botlib/script/lexer.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <tuple>
#include <utility>

#include "base/bytes.h"
#include "base/path.h"
#include "base/text.h"

namespace {

constexpr size_t MAX_STRING_CONTENT = MAX_TOKEN - 4;
constexpr size_t MAX_SCRIPT_FILE = 64 << 20;

// In the order of punctuation_t, which puts longer texts before those that begin them.
constexpr std::string_view PUNCTUATIONS[] = {
    ">>=", "<<=", "...", "##", "&&", "||", ">=", "<=", "==", "!=", "*=", "/=", "%=", "+=", "-=", "++", "--", "&=",
    "|=",  "^=",  ">>",  "<<", "->", "::", ".*", "*",  "/",  "%",  "+",  "-",  "=",  "&",  "|",  "^",  "~",  "!",
    ">",   "<",   ".",   ",",  ";",  ":",  "?",  "(",  ")",  "{",  "}",  "[",  "]",  "\\", "#",  "$",
};
static_assert(std::size(PUNCTUATIONS) == PUNCT_DOLLAR);

// For each byte, the first row that begins with it.
constexpr auto FIRST_PUNCTUATION = [] {
    std::array<uint8_t, 256> first = {};
    first.fill(std::size(PUNCTUATIONS));
    for (uint8_t row = std::size(PUNCTUATIONS); row-- > 0;) first[PUNCTUATIONS[row][0]] = row;
    return first;
}();

// The terminator ends the text; looking one further is safe only before it.
char Peek(const lexScript_t& script, size_t ahead = 0) {
    return script.text[script.cursor + ahead];
}

std::string_view Rest(const lexScript_t& script) {
    return std::string_view{script.text}.substr(script.cursor);
}

template <class Predicate>
std::string_view TakeWhile(lexScript_t& script, Predicate belongs) {
    const size_t start = script.cursor;
    while (Peek(script) != '\0' && belongs(Peek(script))) ++script.cursor;
    return {&script.text[start], script.cursor - start};
}

void SkipBlanks(lexScript_t& script) {
    for (;;) {
        script.line += Str_CountChar(TakeWhile(script, Char_IsBlank), '\n');
        if (Peek(script) != '/') return;

        const std::string_view rest = Rest(script);
        if (rest.starts_with("//")) {
            script.cursor += std::min(rest.find('\n'), rest.size());
        } else if (rest.starts_with("/*")) {
            const size_t length = std::min(rest.find("*/", 2), rest.size() - 2) + 2;
            script.line += Str_CountChar(rest.substr(0, length), '\n');
            script.cursor += length;
        } else {
            return;
        }
    }
}

int DigitValue(char c) {
    return Char_IsDigit(c) ? c - '0' : Char_ToLower(c) - 'a' + 10;
}

bool IsAlphanumeric(char c) {
    return Char_IsAlpha(c) || Char_IsDigit(c);
}

char EscapedNumber(const lexScript_t& script, std::string_view digits, int base) {
    int value = 0;
    for (const char digit : digits) value = std::min(value * base + DigitValue(digit), UINT8_MAX + 1);
    if (value > UINT8_MAX) Script_Report(script, BOTPRINT_WARNING, "too large value in escape character");
    return static_cast<char>(std::min(value, UINT8_MAX));
}

// The cursor stands behind the backslash. Digits are decimal here, not octal.
char ReadEscape(lexScript_t& script) {
    constexpr std::string_view LETTERS = "\\'\"?abfnrtv";
    constexpr std::string_view MEANINGS = "\\'\"?\a\b\f\n\r\t\v";

    const char c = Peek(script);
    if (Char_IsDigit(c)) return EscapedNumber(script, TakeWhile(script, Char_IsDigit), 10);
    if (c != 'x' && LETTERS.find(c) == std::string_view::npos) {
        Script_Error(script, "unknown escape char");
        return '\0';
    }

    ++script.cursor;
    return c == 'x' ? EscapedNumber(script, TakeWhile(script, IsAlphanumeric), 16) : MEANINGS[LETTERS.find(c)];
}

// Moves into the next string, if one follows.
bool ContinuesString(lexScript_t& script, char quote) {
    if (script.flags & SCRIPT_NOSTRINGCONCAT) return false;

    const auto behindQuote = std::pair{script.cursor, script.line};
    SkipBlanks(script);
    if (Peek(script) == quote) {
        ++script.cursor;
        return true;
    }
    std::tie(script.cursor, script.line) = behindQuote;
    return false;
}

bool ReadString(lexScript_t& script, parseToken_t& token) {
    const char quote = script.text[script.cursor++];
    token.type = quote == '"' ? TOKEN_STRING : TOKEN_LITERAL;
    token.text = quote;

    for (;;) {
        const char c = Peek(script);
        if (c == '\0') return Script_Error(script, "missing trailing quote");
        if (c == '\n') return Script_Error(script, "newline inside string %s", token.text.c_str());

        ++script.cursor;
        if (c == quote) {
            if (!ContinuesString(script, quote)) break;
        } else if (token.text.size() > MAX_STRING_CONTENT) {
            return Script_Error(script, "string longer than MAX_TOKEN = %d", MAX_TOKEN);
        } else {
            token.text += c == '\\' && !(script.flags & SCRIPT_NOESCAPECHARS) ? ReadEscape(script) : c;
        }
    }
    token.text += quote;
    token.subtype = static_cast<int32_t>(token.text.size());
    return true;
}

bool FitsToken(const lexScript_t& script, const parseToken_t& token, const char* what, size_t limit) {
    return token.text.size() < limit || Script_Error(script, "%s longer than MAX_TOKEN = %d", what, MAX_TOKEN);
}

void SetIntegerValue(parseToken_t& token, std::string_view digits, uint32_t base) {
    for (const char digit : digits) token.intValue = token.intValue * base + DigitValue(digit);
    token.floatValue = static_cast<float>(token.intValue);
    token.subtype |= NUMBER_INTEGER;
}

// Digit by digit in single precision, as the scripts that were tuned with it expect.
void SetFloatValue(parseToken_t& token) {
    token.subtype |= NUMBER_FLOAT;
    float divisor = 0;
    for (const char c : token.text) {
        if (c == '.' && divisor != 0) return;

        const auto digit = static_cast<float>(c - '0');
        if (c == '.') {
            divisor = 1;
        } else {
            token.floatValue =
                divisor == 0 ? token.floatValue * 10 + digit : token.floatValue + digit / (divisor *= 10);
        }
    }
    if (token.floatValue < 0x1p63f) token.intValue = static_cast<uint32_t>(static_cast<int64_t>(token.floatValue));
}

bool ReadPrefixedNumber(lexScript_t& script, parseToken_t& token, bool hexadecimal) {
    const int base = hexadecimal ? 16 : 2;
    token.text = Rest(script).substr(0, 2);
    script.cursor += 2;

    const std::string_view digits =
        TakeWhile(script, [base](char c) { return IsAlphanumeric(c) && DigitValue(c) < base; });
    token.text += digits;
    token.subtype = hexadecimal ? NUMBER_HEX : NUMBER_BINARY;
    SetIntegerValue(token, digits, base);
    return FitsToken(script, token, hexadecimal ? "hexadecimal number" : "binary number", MAX_TOKEN);
}

bool ReadPlainNumber(lexScript_t& script, parseToken_t& token) {
    token.text = TakeWhile(script, [](char c) { return Char_IsDigit(c) || c == '.'; });
    const bool octal = token.text[0] == '0' && token.text.find_first_of("89") == std::string::npos;
    token.subtype = octal ? NUMBER_OCTAL : NUMBER_DECIMAL;

    if (token.text.find('.') != std::string::npos) {
        SetFloatValue(token);
    } else {
        SetIntegerValue(token, token.text, octal ? 8 : 10);
    }
    return FitsToken(script, token, "number", MAX_TOKEN - 1);
}

bool ReadNumber(lexScript_t& script, parseToken_t& token) {
    token.type = TOKEN_NUMBER;
    const char prefix = Peek(script) == '0' ? Char_ToLower(Peek(script, 1)) : '\0';
    const bool prefixed = prefix == 'x' || prefix == 'b';
    if (!(prefixed ? ReadPrefixedNumber(script, token, prefix == 'x') : ReadPlainNumber(script, token))) return false;

    for (;; ++script.cursor) {
        const char suffix = Char_ToLower(Peek(script));
        if (suffix == 'l' && !(token.subtype & NUMBER_LONG)) {
            token.subtype |= NUMBER_LONG;
        } else if (suffix == 'u' && !(token.subtype & (NUMBER_UNSIGNED | NUMBER_FLOAT))) {
            token.subtype |= NUMBER_UNSIGNED;
        } else {
            return true;
        }
    }
}

bool ReadName(lexScript_t& script, parseToken_t& token) {
    token.type = TOKEN_NAME;
    token.text = TakeWhile(script, [](char c) { return IsAlphanumeric(c) || c == '_'; });
    token.subtype = static_cast<int32_t>(token.text.size());
    return FitsToken(script, token, "name", MAX_TOKEN);
}

// A ';' is a token by itself, so that reading always moves on.
bool ReadPrimitive(lexScript_t& script, parseToken_t& token) {
    token.text = TakeWhile(script, [](char c) { return !Char_IsBlank(c) && c != ';'; });
    if (token.text.empty()) token.text = script.text[script.cursor++];
    return FitsToken(script, token, "primitive token", MAX_TOKEN - 1);
}

bool ReadPunctuation(lexScript_t& script, parseToken_t& token) {
    const std::string_view rest = Rest(script);
    for (size_t row = FIRST_PUNCTUATION[static_cast<uint8_t>(rest[0])]; row < std::size(PUNCTUATIONS); ++row) {
        if (PUNCTUATIONS[row][0] != rest[0] || !rest.starts_with(PUNCTUATIONS[row])) continue;
        token.type = TOKEN_PUNCTUATION;
        token.subtype = static_cast<int32_t>(row + 1);
        token.text = PUNCTUATIONS[row];
        script.cursor += token.text.size();
        return true;
    }
    return Script_Error(script, "can't read token");
}

std::string DescribeNumber(int32_t subtype) {
    constexpr std::pair<int32_t, const char*> BASES[] = {
        {NUMBER_DECIMAL, "decimal"}, {NUMBER_HEX, "hex"}, {NUMBER_OCTAL, "octal"}, {NUMBER_BINARY, "binary"}};
    constexpr std::pair<int32_t, const char*> TRAITS[] = {
        {NUMBER_LONG, " long"}, {NUMBER_UNSIGNED, " unsigned"}, {NUMBER_FLOAT, " float"}, {NUMBER_INTEGER, " integer"}};

    std::string description;
    for (const auto& [flag, word] : BASES) {
        if (subtype & flag) description = word;
    }
    for (const auto& [flag, word] : TRAITS) {
        if (subtype & flag) description += word;
    }
    return description;
}

std::string StripQuotes(std::string_view text, char quote) {
    if (text.starts_with(quote)) text.remove_prefix(1);
    if (text.ends_with(quote)) text.remove_suffix(1);
    return std::string{text};
}

}  // namespace

lexScript_t Script_LoadMemory(std::string_view text, std::string_view name, uint32_t flags) {
    return {std::string{name.substr(0, MAX_TOKEN - 1)}, std::string{Str_FromField(text)}, flags};
}

std::optional<lexScript_t> Script_LoadFile(std::string_view folder, std::string_view name) {
    char path[MAX_GAME_PATH];
    Com_sprintf(path, "%s",
                std::string{folder}.append(folder.empty() ? "" : "/").append(name.substr(0, MAX_TOKEN)).c_str());

    const File file = bot_services.fileOpen(path, FS_MODE_READ);
    if (!file || static_cast<size_t>(file.Length()) > MAX_SCRIPT_FILE) return std::nullopt;

    std::string text(file.Length(), '\0');
    if (bot_services.fileRead(Bytes_OfWritableArray(text), file) != file.Length()) return std::nullopt;
    return Script_LoadMemory(text, name);
}

bool Script_ReadToken(lexScript_t& script, parseToken_t& token) {
    const auto [cursor, line] = std::pair{script.cursor, script.line};
    SkipBlanks(script);
    token = {.line = script.line, .linesCrossed = script.line - line, .followsBlank = script.cursor != cursor};

    const char c = Peek(script);
    if (c == '\0') return false;
    if (c == '"' || c == '\'') return ReadString(script, token);
    if (Char_IsDigit(c) || (c == '.' && Char_IsDigit(Peek(script, 1)))) return ReadNumber(script, token);
    if (script.flags & SCRIPT_PRIMITIVE) return ReadPrimitive(script, token);
    return Char_IsAlpha(c) || c == '_' ? ReadName(script, token) : ReadPunctuation(script, token);
}

std::string Script_DescribeMismatch(const parseToken_t& token, tokenKind_t type, int32_t subtype) {
    constexpr const char* TYPE_NAMES[] = {"", "string", "literal", "number", "name", "punctuation"};
    const char* found = token.text.c_str();

    if (token.type != type) return Str_Format("expected a %s, found %s", TYPE_NAMES[type], found);
    if (type == TOKEN_NUMBER && (token.subtype & subtype) != subtype) {
        return Str_Format("expected %s, found %s", DescribeNumber(subtype).c_str(), found);
    }
    if (type == TOKEN_PUNCTUATION && token.subtype != subtype) {
        return Str_Format("expected %s, found %s", Script_PunctuationText(subtype), found);
    }
    return {};
}

bool Script_ExpectType(lexScript_t& script, tokenKind_t type, int32_t subtype, parseToken_t& token) {
    if (!Script_ReadToken(script, token)) return Script_Error(script, "couldn't read expected token");

    const std::string mismatch = Script_DescribeMismatch(token, type, subtype);
    return mismatch.empty() || Script_Error(script, "%s", mismatch.c_str());
}

const char* Script_PunctuationText(int32_t punctuation) {
    return punctuation >= 1 && punctuation <= PUNCT_DOLLAR ? PUNCTUATIONS[punctuation - 1].data()
                                                           : "unknown punctuation";
}

std::string Script_StripDoubleQuotes(std::string_view text) {
    return StripQuotes(text, '"');
}

std::string Script_StripSingleQuotes(std::string_view text) {
    return StripQuotes(text, '\'');
}

void Script_Report(const lexScript_t& script, botlib_print_t type, const std::string& message) {
    if (script.flags & (type == BOTPRINT_WARNING ? SCRIPT_NOWARNINGS : SCRIPT_NOERRORS)) return;
    BotPrint(type, "file %s, line %d: %.*s\n", script.fileName.c_str(), script.line, MAX_TOKEN - 1, message.c_str());
}

bool Script_Error(const lexScript_t& script, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = Str_FormatList(format, arguments);
    va_end(arguments);
    Script_Report(script, BOTPRINT_ERROR, message);
    return false;
}
