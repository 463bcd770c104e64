// Turns one text into tokens. An error is printed with file and line, and shows as a token that could not be read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

struct lexScript_t {
    std::string fileName;
    std::string text;
    uint32_t flags = 0;  // scriptFlags_t
    size_t cursor = 0;
    int line = 1;
};

// The file below `folder`, which may be empty; none, without a message, when it cannot be read.
std::optional<lexScript_t> Script_LoadFile(std::string_view folder, std::string_view name);
lexScript_t Script_LoadMemory(std::string_view text, std::string_view name, uint32_t flags = 0);

// False at the end and after an error.
bool Script_ReadToken(lexScript_t& script, parseToken_t& token);

// Reads a token of the type: a number with all bits of `subtype`, or that very punctuation. Any other is an error.
bool Script_ExpectType(lexScript_t& script, tokenKind_t type, int32_t subtype, parseToken_t& token);

// Why the token is not what Script_ExpectType asks for; empty when it is.
std::string Script_DescribeMismatch(const parseToken_t& token, tokenKind_t type, int32_t subtype);

inline bool Script_AtEnd(const lexScript_t& script) {
    return script.cursor >= script.text.size();
}

const char* Script_PunctuationText(int32_t punctuation);

// The text without one quote at each end.
std::string Script_StripDoubleQuotes(std::string_view text);
std::string Script_StripSingleQuotes(std::string_view text);

// Prints "file ..., line ...: message", unless the script's flags silence that type.
void Script_Report(const lexScript_t& script, botlib_print_t type, const std::string& message);

// The error always returns false, so that a reader can return it.
[[gnu::format(NEMRA_PRINTF, 2, 3)]] bool Script_Error(const lexScript_t& script, const char* format, ...);
