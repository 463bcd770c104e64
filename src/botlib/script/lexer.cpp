/*
 * Splits script text into tokens. Reading hands out a token that was put back, or else skips
 * blanks and comments and picks a reader by the next character. All progress is kept in the script
 * itself: the cursor, the line, the state before the last read and one token that can be read
 * again. The expecting calls report a token that does not fit, while the checking calls quietly go
 * back to before it. Scripts come from memory or, through the bot services, from a file, and may
 * bring their own punctuation table.
 */
#include "botlib/script/lexer.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/bytes.h"
#include "base/path.h"
#include "base/scalar.h"
#include "base/text.h"

namespace {

// Leaves room for what is still added: a text of MAX_TOKEN - 4 characters may take one more and
// then the closing quote, which makes MAX_TOKEN - 2 and leaves space for a terminator.
constexpr size_t MAX_STRING_CONTENT = MAX_TOKEN - 4;
// 64 MiB, tested before memory is set aside for the text.
constexpr size_t MAX_SCRIPT_FILE = 64 << 20;

// In the order of punctuation_t, which puts longer texts before those that begin them.
constexpr std::string_view PUNCTUATIONS[] = {
    ">>=", "<<=", "...", "##", "&&", "||", ">=", "<=", "==", "!=", "*=", "/=", "%=", "+=", "-=", "++", "--", "&=",
    "|=",  "^=",  ">>",  "<<", "->", "::", ".*", "*",  "/",  "%",  "+",  "-",  "=",  "&",  "|",  "^",  "~",  "!",
    ">",   "<",   ".",   ",",  ";",  ":",  "?",  "(",  ")",  "{",  "}",  "[",  "]",  "\\", "#",  "$",
};
// Row n holds the punctuation with number n + 1, so the table and the enumeration have to grow
// together and in the same order.
static_assert(std::size(PUNCTUATIONS) == PUNCT_DOLLAR);

// The same table in the form that scripts supply. The texts are literals, so they end in a zero,
// which std::strlen in BuildHash needs.
constexpr auto DEFAULT_PUNCTUATIONS = [] {
    std::array<punctDef_t, std::size(PUNCTUATIONS)> rows = {};
    for (size_t row = 0; row < rows.size(); ++row)
        rows[row] = {PUNCTUATIONS[row].data(), static_cast<int32_t>(row + 1)};
    return rows;
}();

constexpr int16_t NO_ROW = -1;
// Rows are linked by int16_t indexes, and a table is cut to as many as these can reach.
constexpr size_t MAX_PUNCTUATIONS = INT16_MAX;

std::string baseFolder;

// Each chain keeps its longer texts first, and rows of one length in the table's order.
std::shared_ptr<const punctuationHash_t> BuildHash(std::span<const punctDef_t> rows) {
    // One chain for each first character. The rows hold pointers to their texts, so the texts must
    // outlive the hash.
    auto hash = std::make_shared<punctuationHash_t>();
    hash->rows = rows.first(std::min(rows.size(), MAX_PUNCTUATIONS));
    hash->first.fill(NO_ROW);
    hash->next.assign(hash->rows.size(), NO_ROW);

    for (size_t row = 0; row < hash->rows.size(); ++row) {
        const size_t length = std::strlen(rows[row].text);
        // The cast keeps characters above 127 from becoming negative indexes. The link points at
        // the place to change, be it the head of the chain or the next field of a row, so one
        // assignment inserts in either case. Going past texts of equal length keeps those in table
        // order.
        int16_t* link = &hash->first[static_cast<uint8_t>(rows[row].text[0])];
        while (*link != NO_ROW && std::strlen(rows[*link].text) >= length) link = &hash->next[*link];
        hash->next[row] = *link;
        *link = static_cast<int16_t>(row);
    }
    return hash;
}

const punctuationHash_t& PunctuationsOf(const lexScript_t& script) {
    // Built once, on first use, and shared by the scripts without a table of their own.
    static const std::shared_ptr<const punctuationHash_t> standard = BuildHash(DEFAULT_PUNCTUATIONS);
    return script.punctuations ? *script.punctuations : *standard;
}

// The terminator ends the text; looking one further is safe only before it.
char Peek(const lexScript_t& script, size_t ahead = 0) {
    return script.text[script.cursor + ahead];
}

std::string_view Rest(const lexScript_t& script) {
    return std::string_view{script.text}.substr(script.cursor);
}

template <class Predicate>
std::string_view TakeWhile(lexScript_t& script, Predicate belongs) {
    // Stops at the terminator even if the predicate would accept it. The returned view points into
    // the script's text, so it must not outlive that text.
    const size_t start = script.cursor;
    while (Peek(script) != '\0' && belongs(Peek(script))) ++script.cursor;
    return {&script.text[start], script.cursor - start};
}

void SkipBlanks(lexScript_t& script) {
    for (;;) {
        // Newlines are counted in what was skipped. The loop is needed because blanks and comments
        // may follow each other in any number.
        script.line += Str_CountChar(TakeWhile(script, Char_IsBlank), '\n');
        if (Peek(script) != '/') return;

        const std::string_view rest = Rest(script);
        if (rest.starts_with("//")) {
            // Stops before the newline, so that the next round counts it. In a last line without
            // one, find gives npos and the whole rest is skipped.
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
    // Expects a letter or a digit. Letters behind 'f' give 16 and more, which lets callers refuse
    // them by comparing with the base.
    return Char_IsDigit(c) ? c - '0' : Char_ToLower(c) - 'a' + 10;
}

bool IsAlphanumeric(char c) {
    return Char_IsAlpha(c) || Char_IsDigit(c);
}

char EscapedNumber(const lexScript_t& script, std::string_view digits, int base) {
    int value = 0;
    // Held at 256 after each digit, so a long run cannot overflow the int and 256 means too large.
    // "\300" goes 3, 30, 256, gives a warning and becomes 255.
    for (const char digit : digits) value = std::min(value * base + DigitValue(digit), UINT8_MAX + 1);
    if (value > UINT8_MAX) Script_Warning(script, "too large value in escape character");
    return static_cast<char>(std::min(value, UINT8_MAX));
}

// The cursor stands behind the backslash. Digits are decimal here, not octal.
char ReadEscape(lexScript_t& script) {
    // The two texts go together by position: the letter at an index here has its meaning at the
    // same index below.
    constexpr std::string_view LETTERS = "\\'\"?abfnrtv";
    constexpr std::string_view MEANINGS = "\\'\"?\a\b\f\n\r\t\v";

    const char c = Peek(script);
    if (Char_IsDigit(c)) return EscapedNumber(script, TakeWhile(script, Char_IsDigit), 10);
    // The end of the text is not among the letters either, so it ends up here and the cursor does
    // not move past the terminator.
    if (c != 'x' && LETTERS.find(c) == std::string_view::npos) {
        Script_Error(script, "unknown escape char");
        return '\0';
    }

    ++script.cursor;
    // All letters and digits behind the 'x' belong to the number, so "\x41b" is one value that is
    // too large, not an 'A' and a 'b'.
    return c == 'x' ? EscapedNumber(script, TakeWhile(script, IsAlphanumeric), 16) : MEANINGS[LETTERS.find(c)];
}

// Moves into the next string, if one follows.
bool ContinuesString(lexScript_t& script, char quote) {
    if (script.flags & SCRIPT_NOSTRINGCONCAT) return false;

    // Both are saved because skipping blanks moves both. When no string follows they are restored,
    // so the blanks and line breaks are counted for the next token instead.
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
    // The quotes stay part of the text, so whoever wants the bare content has to strip them.
    token.text = quote;

    for (;;) {
        const char c = Peek(script);
        if (c == '\0') return Script_Error(script, "missing trailing quote");
        if (c == '\n') return Script_Error(script, "newline inside string %s", token.text.c_str());

        ++script.cursor;
        if (c == quote) {
            // When another string follows, neither the closing nor the new opening quote is added:
            // "ab" "cd" becomes one token with the content abcd.
            if (!ContinuesString(script, quote)) break;
        } else if (token.text.size() > MAX_STRING_CONTENT) {
            return Script_Error(script, "string longer than MAX_TOKEN = %d", MAX_TOKEN);
        } else {
            // An escaped quote is consumed inside ReadEscape and so does not end the string. With
            // SCRIPT_NOESCAPECHARS the backslash is an ordinary character and the quote behind it
            // does end it.
            token.text += c == '\\' && !(script.flags & SCRIPT_NOESCAPECHARS) ? ReadEscape(script) : c;
        }
    }
    token.text += quote;
    // For strings and literals the subtype is the length with both quotes.
    token.subtype = static_cast<int32_t>(token.text.size());
    return true;
}

bool FitsToken(const lexScript_t& script, const parseToken_t& token, const char* what, size_t limit) {
    // The text has been taken from the script by now, so a token that is too long is consumed all
    // the same.
    return token.text.size() < limit || Script_Error(script, "%s longer than MAX_TOKEN = %d", what, MAX_TOKEN);
}

void SetIntegerValue(parseToken_t& token, std::string_view digits, uint32_t base) {
    // Adds to the value already in the token, so it relies on ReadFromText having cleared it.
    for (const char digit : digits) token.intValue = token.intValue * base + DigitValue(digit);
    token.floatValue = static_cast<float>(token.intValue);
    token.subtype |= NUMBER_INTEGER;
}

// Digit by digit in single precision, as the scripts that were tuned with it expect.
void SetFloatValue(parseToken_t& token) {
    token.subtype |= NUMBER_FLOAT;
    // 0 means that no point has been seen. For "1.25" the value goes 1, then 1 + 2 / 10, then 1.2
    // + 5 / 100.
    float divisor = 0;
    for (const char c : token.text) {
        // A second point ends the value but not the token: "1.2.3" keeps its whole text and has
        // the value 1.2.
        if (c == '.' && divisor != 0) return;

        const auto digit = static_cast<float>(c - '0');
        if (c == '.') {
            divisor = 1;
        } else {
            token.floatValue =
                divisor == 0 ? token.floatValue * 10 + digit : token.floatValue + digit / (divisor *= 10);
        }
    }
    // Converting a float that does not fit in an int64_t is undefined, so for such a number
    // intValue is left alone. Otherwise the fraction is cut off: 3.7 gives 3.
    if (token.floatValue < 0x1p63f) token.intValue = static_cast<uint32_t>(static_cast<int64_t>(token.floatValue));
}

bool ReadPrefixedNumber(lexScript_t& script, parseToken_t& token, bool hexadecimal) {
    const int base = hexadecimal ? 16 : 2;
    token.text = Rest(script).substr(0, 2);
    script.cursor += 2;

    // Stops at the first character that is no digit of the base: "0b102" is read as 0b10 with the
    // value 2, and the last 2 is left in the text.
    const std::string_view digits =
        TakeWhile(script, [base](char c) { return IsAlphanumeric(c) && DigitValue(c) < base; });
    token.text += digits;
    token.subtype = hexadecimal ? NUMBER_HEX : NUMBER_BINARY;
    SetIntegerValue(token, digits, base);
    return FitsToken(script, token, hexadecimal ? "hexadecimal number" : "binary number", MAX_TOKEN);
}

bool ReadPlainNumber(lexScript_t& script, parseToken_t& token) {
    token.text = TakeWhile(script, [](char c) { return Char_IsDigit(c) || c == '.'; });
    // "017" is octal and has the value 15, while "019" holds a 9 and is read as decimal 19. A
    // plain 0 counts as octal too.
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
    // The character behind is looked at only when the current one is a '0', which cannot be the
    // terminator.
    const char prefix = Peek(script) == '0' ? Char_ToLower(Peek(script, 1)) : '\0';
    const bool prefixed = prefix == 'x' || prefix == 'b';
    if (!(prefixed ? ReadPrefixedNumber(script, token, prefix == 'x') : ReadPlainNumber(script, token))) return false;

    // Takes one 'l' and one 'u' in either order and case, and no 'u' on a float. They go into the
    // subtype and not the text, so "10UL" has the text "10"; a repeated suffix is left for the
    // next token.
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
    // Punctuation and comment marks inside the run belong to the token, because comments are
    // skipped only before a token starts.
    token.text = TakeWhile(script, [](char c) { return !Char_IsBlank(c) && c != ';'; });
    if (token.text.empty()) token.text = script.text[script.cursor++];
    return FitsToken(script, token, "primitive token", MAX_TOKEN - 1);
}

bool ReadPunctuation(lexScript_t& script, parseToken_t& token) {
    const std::string_view rest = Rest(script);
    const punctuationHash_t& hash = PunctuationsOf(script);
    // The chain has its longer texts first, so the first match is the longest one: ">>=" is not
    // read as ">>" and "=". If no row matches, the cursor stays before the character.
    for (int16_t row = hash.first[static_cast<uint8_t>(rest[0])]; row != NO_ROW; row = hash.next[row]) {
        const std::string_view text = hash.rows[row].text;
        if (!rest.starts_with(text)) continue;
        token.type = TOKEN_PUNCTUATION;
        token.subtype = hash.rows[row].number;
        token.text = text;
        script.cursor += text.size();
        return true;
    }
    return Script_Error(script, "can't read token");
}

// Reads the next token of the text.
bool ReadFromText(lexScript_t& script, parseToken_t& token) {
    // Saved before the blanks are skipped, so that going back reads the same token with the same
    // line count and leading blank.
    script.lastCursor = script.whiteSpaceStart = script.cursor;
    script.lastLine = script.line;
    SkipBlanks(script);
    script.whiteSpaceEnd = script.cursor;
    // Clears all other fields, which the number readers build on.
    token = {.line = script.line,
             .linesCrossed = script.line - script.lastLine,
             .followsBlank = script.cursor != script.lastCursor};

    const char c = Peek(script);
    // The end of the text is no error, so nothing is reported; callers that need a token report it
    // themselves.
    if (c == '\0') return false;
    if (c == '"' || c == '\'') return ReadString(script, token);
    if (Char_IsDigit(c) || (c == '.' && Char_IsDigit(Peek(script, 1)))) return ReadNumber(script, token);
    // Strings and numbers have been dealt with above, so they are read in the usual way in
    // primitive mode too.
    if (script.flags & SCRIPT_PRIMITIVE) return ReadPrimitive(script, token);
    return Char_IsAlpha(c) || c == '_' ? ReadName(script, token) : ReadPunctuation(script, token);
}

bool Fits(const parseToken_t& token, tokenKind_t type, int32_t subtype) {
    // All the bits asked for must be set, so a subtype of 0 accepts any token of the type.
    return token.type == type && (token.subtype & subtype) == subtype;
}

// Goes back over one read from the text and no further, as only the state before the last one is
// kept.
void GoBack(lexScript_t& script) {
    script.cursor = script.lastCursor;
    script.line = script.lastLine;
}

// Reads an optional '-' and then a number. An error is reported and gives 0, so the result alone
// does not tell it from a 0 in the script.
template <class Number>
Number ReadSigned(lexScript_t& script, const char* what) {
    parseToken_t token;
    if (!Script_ReadToken(script, token)) Script_Error(script, "couldn't read expected token");

    Number sign = 1;
    if (token.type == TOKEN_PUNCTUATION && token.text == "-") {
        if (!Script_ExpectAny(script, token)) {
            Script_Error(script, "Missing %s value", what);
            return 0;
        }
        sign = -1;
    }
    // A float where an integer is asked for is refused: its fraction would be lost without a word.
    if (token.type != TOKEN_NUMBER || (std::is_integral_v<Number> && (token.subtype & NUMBER_FLOAT))) {
        Script_Error(script, "expected %s value, found %s", what, token.text.c_str());
        return 0;
    }
    if constexpr (std::is_integral_v<Number>) {
        // Wraps for the smallest integer: 2147483648 becomes -2147483648 in the cast, and
        // multiplying it by -1 leaves it as it is.
        return Math_WrapMultiply(sign, static_cast<int32_t>(token.intValue));
    } else {
        return sign * token.floatValue;
    }
}

std::string DescribeNumber(int32_t subtype) {
    constexpr std::pair<int32_t, const char*> BASES[] = {
        {NUMBER_DECIMAL, "decimal"}, {NUMBER_HEX, "hex"}, {NUMBER_OCTAL, "octal"}, {NUMBER_BINARY, "binary"}};
    constexpr std::pair<int32_t, const char*> TRAITS[] = {
        {NUMBER_LONG, " long"}, {NUMBER_UNSIGNED, " unsigned"}, {NUMBER_FLOAT, " float"}, {NUMBER_INTEGER, " integer"}};

    std::string description;
    // The base is one word, so a later match replaces an earlier one; the traits below are
    // appended, each with its own blank. Decimal and integer together give "decimal integer".
    for (const auto& [flag, word] : BASES) {
        if (subtype & flag) description = word;
    }
    for (const auto& [flag, word] : TRAITS) {
        if (subtype & flag) description += word;
    }
    return description;
}

std::string StripQuotes(std::string_view text, char quote) {
    // Each end is treated by itself and loses at most one quote, so a text with a quote at only
    // one end is accepted too.
    if (text.starts_with(quote)) text.remove_prefix(1);
    if (text.ends_with(quote)) text.remove_suffix(1);
    return std::string{text};
}

}  // namespace

void Script_SetBaseFolder(std::string_view folder) {
    baseFolder = folder.substr(0, MAX_GAME_PATH - 1);
}

const std::string& Script_BaseFolder() {
    return baseFolder;
}

lexScript_t Script_LoadMemory(std::string_view text, std::string_view name, uint32_t flags) {
    // The text is copied, so the caller's buffer need not outlive the script.
    return {std::string{name.substr(0, MAX_TOKEN - 1)}, std::string{Str_FromField(text)}, flags};
}

std::optional<lexScript_t> Script_LoadFile(std::string_view folder, std::string_view name) {
    char path[MAX_GAME_PATH];
    Com_sprintf(path, "%s",
                std::string{folder}.append(folder.empty() ? "" : "/").append(name.substr(0, MAX_TOKEN)).c_str());

    const File file = bot_services.fileOpen(path, FS_MODE_READ);
    if (!file || static_cast<size_t>(file.Length()) > MAX_SCRIPT_FILE) return std::nullopt;

    std::string text(file.Length(), '\0');
    // A short read counts as a failure, so a script is not returned with part of its text.
    if (bot_services.fileRead(Bytes_OfWritableArray(text), file) != file.Length()) return std::nullopt;
    // The script is named without the folder, and that is the name shown in messages and compared
    // when files are included.
    return Script_LoadMemory(text, name);
}

std::optional<lexScript_t> Script_LoadFile(std::string_view name) {
    return Script_LoadFile(baseFolder, name);
}

void Script_SetPunctuations(lexScript_t& script, std::span<const punctDef_t> rows) {
    // An empty table brings back the standard one, which PunctuationsOf uses when none is set.
    script.punctuations = rows.empty() ? nullptr : BuildHash(rows);
}

bool Script_ReadToken(lexScript_t& script, parseToken_t& token) {
    // A token that was put back is handed out first, and the cursor does not move for it.
    if (script.tokenAvailable) {
        script.tokenAvailable = false;
        token = script.lastToken;
        return true;
    }
    if (!ReadFromText(script, token)) return false;
    // Kept only after a successful read, so Script_UnreadLastToken gives back the last token that
    // was really read.
    script.lastToken = token;
    return true;
}

void Script_UnreadLastToken(lexScript_t& script) {
    script.tokenAvailable = true;
}

void Script_UnreadToken(lexScript_t& script, const parseToken_t& token) {
    // There is room for one token: putting back a second before the first is read replaces it.
    script.lastToken = token;
    script.tokenAvailable = true;
}

std::string Script_DescribeMismatch(const parseToken_t& token, tokenKind_t type, int32_t subtype) {
    // Indexed by tokenKind_t, so the order has to follow that enumeration.
    constexpr const char* TYPE_NAMES[] = {"", "string", "literal", "number", "name", "punctuation"};
    const char* found = token.text.c_str();

    if (token.type != type) return Str_Format("expected a %s, found %s", TYPE_NAMES[type], found);
    if (type == TOKEN_NUMBER && (token.subtype & subtype) != subtype) {
        return Str_Format("expected %s, found %s", DescribeNumber(subtype).c_str(), found);
    }
    if (type == TOKEN_PUNCTUATION && token.subtype != subtype) {
        return Str_Format("expected %s, found %s", Script_PunctuationText(subtype), found);
    }
    // An empty text means that the token fits.
    return {};
}

bool Script_ExpectType(lexScript_t& script, tokenKind_t type, int32_t subtype, parseToken_t& token) {
    if (!Script_ReadToken(script, token)) return Script_Error(script, "couldn't read expected token");
    // A punctuation of the wrong number is handled below, because its message needs the texts of
    // the script's own table, which Script_DescribeMismatch does not know.
    if (type != TOKEN_PUNCTUATION || token.type != type) {
        const std::string mismatch = Script_DescribeMismatch(token, type, subtype);
        return mismatch.empty() || Script_Error(script, "%s", mismatch.c_str());
    }

    if (subtype < 0) return Script_Error(script, "BUG: wrong punctuation subtype");
    return token.subtype == subtype ||
           Script_Error(script, "expected %s, found %s", Script_PunctuationText(script, subtype), token.text.c_str());
}

bool Script_ExpectString(lexScript_t& script, std::string_view text) {
    parseToken_t token;
    if (!Script_ReadToken(script, token))
        return Script_Error(script, "couldn't find expected %s", std::string{text}.c_str());
    // Compares the text as it is stored, so a quoted string matches only if the expected text has
    // the quotes as well.
    return token.text == text ||
           Script_Error(script, "expected %s, found %s", std::string{text}.c_str(), token.text.c_str());
}

bool Script_ExpectAny(lexScript_t& script, parseToken_t& token) {
    return Script_ReadToken(script, token) || Script_Error(script, "couldn't read expected token");
}

bool Script_CheckString(lexScript_t& script, std::string_view text) {
    parseToken_t token;
    if (!Script_ReadToken(script, token)) return false;
    if (token.text == text) return true;
    // Undoes the read, blanks included, so the caller can try something else at the same place.
    GoBack(script);
    return false;
}

bool Script_CheckType(lexScript_t& script, tokenKind_t type, int32_t subtype, parseToken_t& token) {
    // Read into a token of its own, so the caller's token is unchanged unless it fits.
    parseToken_t read;
    if (!Script_ReadToken(script, read)) return false;
    if (!Fits(read, type, subtype)) {
        GoBack(script);
        return false;
    }
    token = std::move(read);
    return true;
}

bool Script_SkipUntilString(lexScript_t& script, std::string_view text) {
    for (parseToken_t token; Script_ReadToken(script, token);) {
        // The matching token is consumed, whereas Script_SkipTo stops in front of what it finds.
        if (token.text == text) return true;
    }
    return false;
}

bool Script_SkipTo(lexScript_t& script, std::string_view text) {
    for (;;) {
        SkipBlanks(script);
        if (Peek(script) == '\0') return false;
        // Works on characters, not tokens, so it also finds the text in the middle of a word or a
        // string. Comments are passed over and not searched.
        if (Rest(script).starts_with(text)) return true;
        script.line += Peek(script) == '\n';
        ++script.cursor;
    }
}

int32_t Script_ReadSignedInt(lexScript_t& script) {
    return ReadSigned<int32_t>(script, "integer");
}

float Script_ReadSignedFloat(lexScript_t& script) {
    return ReadSigned<float>(script, "float");
}

bool Script_ReadCharacter(lexScript_t& script, parseToken_t& token) {
    script.lastCursor = script.whiteSpaceStart = script.cursor;
    script.lastLine = script.line;
    SkipBlanks(script);
    script.whiteSpaceEnd = script.cursor;
    token = {.type = TOKEN_LITERAL, .line = script.line, .linesCrossed = script.line - script.lastLine};
    if (Peek(script) == '\0') return false;
    if (Peek(script) != '\'') return Script_Error(script, "expected a literal, found %c", Peek(script));

    ++script.cursor;
    // Tested before the character is taken, so that the cursor does not move behind the
    // terminator.
    if (Peek(script) == '\0') return Script_Error(script, "end of file before trailing \'");
    const char c = script.text[script.cursor++];
    token.text = {'\'', c == '\\' && !(script.flags & SCRIPT_NOESCAPECHARS) ? ReadEscape(script) : c, '\''};

    if (Peek(script) != '\'') {
        // Only the first character counts: 'ab' gives 'a' and a warning. The rest is skipped up to
        // the quote, which must stand on the same line.
        Script_Warning(script, "too many characters in literal, ignored");
        while (Peek(script) != '\0' && Peek(script) != '\'' && Peek(script) != '\n') ++script.cursor;
        if (Peek(script) != '\'') return Script_Error(script, "end of file before trailing \'");
    }
    ++script.cursor;
    token.subtype = static_cast<int32_t>(token.text.size());
    // Lets Script_UnreadLastToken put this literal back like any other token.
    script.lastToken = token;
    return true;
}

char Script_NextWhiteSpaceChar(lexScript_t& script) {
    // Hands out what was skipped before the last token, comments included, one character at a
    // time. The start moves along, so each is given once, and then 0 follows.
    return script.whiteSpaceStart < script.whiteSpaceEnd ? script.text[script.whiteSpaceStart++] : '\0';
}

void Script_Reset(lexScript_t& script) {
    // Goes back to the start of the text; the text, the name, the flags and the punctuations are
    // kept.
    script.cursor = script.lastCursor = script.whiteSpaceStart = script.whiteSpaceEnd = 0;
    script.line = script.lastLine = 1;
    script.tokenAvailable = false;
    script.lastToken = {};
}

const char* Script_PunctuationText(int32_t punctuation) {
    return punctuation >= 1 && punctuation <= PUNCT_DOLLAR ? PUNCTUATIONS[punctuation - 1].data()
                                                           : "unknown punctuation";
}

const char* Script_PunctuationText(const lexScript_t& script, int32_t punctuation) {
    // Searched by number, because the rows of a script's own table need not be in the order of
    // their numbers.
    for (const punctDef_t& row : PunctuationsOf(script).rows) {
        if (row.number == punctuation) return row.text;
    }
    return "unknown punctuation";
}

std::string Script_StripDoubleQuotes(std::string_view text) {
    return StripQuotes(text, '"');
}

std::string Script_StripSingleQuotes(std::string_view text) {
    return StripQuotes(text, '\'');
}

void Script_Report(const lexScript_t& script, botlib_print_t type, const std::string& message) {
    // Warnings and errors are silenced by separate flags, and whatever is not a warning goes by
    // the one for errors.
    if (script.flags & (type == BOTPRINT_WARNING ? SCRIPT_NOWARNINGS : SCRIPT_NOERRORS)) return;
    // The line is where the script stands now, which may lie behind the start of the token
    // complained of. The message is cut to MAX_TOKEN - 1 characters.
    BotPrint(type, "file %s, line %d: %.*s\n", script.fileName.c_str(), script.line, MAX_TOKEN - 1, message.c_str());
}

bool Script_Error(const lexScript_t& script, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = Str_FormatList(format, arguments);
    va_end(arguments);
    Script_Report(script, BOTPRINT_ERROR, message);
    // False even when the message is silenced, so callers can return this call or put it behind an
    // "or", and the flags do not change what succeeds.
    return false;
}

void Script_Warning(const lexScript_t& script, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = Str_FormatList(format, arguments);
    va_end(arguments);
    Script_Report(script, BOTPRINT_WARNING, message);
}
