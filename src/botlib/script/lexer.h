// Turns one text into tokens. An error is printed with file and line, and shows as a token that could not be read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "abi/script.h"
#include "botlib/services.h"

enum scriptFlags_t : uint32_t {
    SCRIPT_NOERRORS = 1,
    SCRIPT_NOWARNINGS = 2,
    SCRIPT_NOSTRINGCONCAT = 4,  // strings that follow one another stay apart
    SCRIPT_NOESCAPECHARS = 8,   // a backslash in a string is itself
    SCRIPT_PRIMITIVE = 16,      // what is no string or number runs to the next blank or ';'
};

struct parseToken_t {
    std::string text;  // strings and literals keep their quotes
    tokenKind_t type = TOKEN_PRIMITIVE;
    int32_t subtype = 0;  // numberFlags_t, punctuation_t, or else the length
    uint32_t intValue = 0;
    float floatValue = 0;
    int line = 0;
    int linesCrossed = 0;  // since the token before
    bool followsBlank = false;

    bool Is(punctuation_t punctuation) const { return type == TOKEN_PUNCTUATION && subtype == punctuation; }
};

// A row of a punctuation table: its text and the number that becomes the token's subtype.
struct punctDef_t {
    const char* text;
    int32_t number;
};

// A table's rows chained by their first character, the longer texts first.
struct punctuationHash_t {
    std::span<const punctDef_t> rows;
    std::array<int16_t, 256> first;  // the chain's head, or -1
    std::vector<int16_t> next;       // for each row
};

struct lexScript_t {
    std::string fileName;
    std::string text;
    uint32_t flags = 0;  // scriptFlags_t
    size_t cursor = 0;
    int line = 1;

    // Where the last read began, and the blanks and comments it passed.
    size_t lastCursor = 0;
    int lastLine = 1;
    size_t whiteSpaceStart = 0;
    size_t whiteSpaceEnd = 0;

    bool tokenAvailable = false;  // lastToken is read again
    parseToken_t lastToken;
    std::shared_ptr<const punctuationHash_t> punctuations;  // none: the default table
};

// The folder that Script_LoadFile takes names from (empty: none). It is cut to 63 characters.
void Script_SetBaseFolder(std::string_view folder);
const std::string& Script_BaseFolder();

// The file below `folder`, which may be empty; none, without a message, when it cannot be read.
std::optional<lexScript_t> Script_LoadFile(std::string_view folder, std::string_view name);
std::optional<lexScript_t> Script_LoadFile(std::string_view name);
lexScript_t Script_LoadMemory(std::string_view text, std::string_view name, uint32_t flags = 0);

inline void Script_SetFlags(lexScript_t& script, uint32_t flags) {
    script.flags = flags;
}
inline uint32_t Script_GetFlags(const lexScript_t& script) {
    return script.flags;
}

// The rows must outlive the script. An empty table means the default one.
void Script_SetPunctuations(lexScript_t& script, std::span<const punctDef_t> rows);

// False at the end and after an error. A token that was given back comes first.
bool Script_ReadToken(lexScript_t& script, parseToken_t& token);

// The next read gives the last token again, or this one.
void Script_UnreadLastToken(lexScript_t& script);
void Script_UnreadToken(lexScript_t& script, const parseToken_t& token);

// Reads a token of the type: a number with all bits of `subtype`, or that very punctuation. Any other is an error.
bool Script_ExpectType(lexScript_t& script, tokenKind_t type, int32_t subtype, parseToken_t& token);
bool Script_ExpectString(lexScript_t& script, std::string_view text);
bool Script_ExpectAny(lexScript_t& script, parseToken_t& token);

// Takes the next token only when it fits; otherwise reading goes back to where it was.
bool Script_CheckString(lexScript_t& script, std::string_view text);
bool Script_CheckType(lexScript_t& script, tokenKind_t type, int32_t subtype, parseToken_t& token);

// Reads tokens up to one with this text; false when the script ends first.
bool Script_SkipUntilString(lexScript_t& script, std::string_view text);

// Moves the cursor to the next place outside comments where the text begins; false at the end.
bool Script_SkipTo(lexScript_t& script, std::string_view text);

// A number with an optional minus sign in front; 0, with an error, for anything else.
int32_t Script_ReadSignedInt(lexScript_t& script);
float Script_ReadSignedFloat(lexScript_t& script);

// A character literal: one character or escape between single quotes. More characters are skipped with a warning.
bool Script_ReadCharacter(lexScript_t& script, parseToken_t& token);

// The blanks and comments before the last token, a character at each call; 0 at their end.
char Script_NextWhiteSpaceChar(lexScript_t& script);

// Back to the start of the text, as it was loaded.
void Script_Reset(lexScript_t& script);

// Lines between the last token and the one before it.
inline int Script_LinesCrossed(const lexScript_t& script) {
    return script.line - script.lastLine;
}

// Why the token is not what Script_ExpectType asks for; empty when it is.
std::string Script_DescribeMismatch(const parseToken_t& token, tokenKind_t type, int32_t subtype);

inline bool Script_AtEnd(const lexScript_t& script) {
    return script.cursor >= script.text.size();
}

// The text of a punctuation number, in the default table or the script's own; "unknown punctuation" for none.
const char* Script_PunctuationText(int32_t punctuation);
const char* Script_PunctuationText(const lexScript_t& script, int32_t punctuation);

// The text without one quote at each end.
std::string Script_StripDoubleQuotes(std::string_view text);
std::string Script_StripSingleQuotes(std::string_view text);

// Prints "file ..., line ...: message", unless the script's flags silence that type.
void Script_Report(const lexScript_t& script, botlib_print_t type, const std::string& message);

// The error always returns false, so that a reader can return it.
[[gnu::format(NEMRA_PRINTF, 2, 3)]] bool Script_Error(const lexScript_t& script, const char* format, ...);
[[gnu::format(NEMRA_PRINTF, 2, 3)]] void Script_Warning(const lexScript_t& script, const char* format, ...);
