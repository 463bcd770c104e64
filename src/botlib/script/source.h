// The preprocessor: the tokens of a script after its includes, conditions and defines. An error is printed with file
// and line, and shows as a token that could not be read; the source stays usable.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "botlib/script/lexer.h"

struct precompDefine_t {
    std::vector<std::string> parameters;
    std::vector<parseToken_t> body;
};

using defineTable_t = std::unordered_map<std::string, precompDefine_t>;

// An open #if.
struct precompIndent_t {
    bool isElse = false;
    bool skips = false;
    size_t scriptDepth = 0;  // it must end in the file that it began in
};

struct precompSource_t {
    std::string folder;                // what all its files are named from
    std::vector<lexScript_t> scripts;  // the file and its open includes; never empty
    std::vector<parseToken_t> unread;  // read before any script, from the back
    defineTable_t defines;
    std::vector<precompIndent_t> indents;
    int skipDepth = 0;  // how many indents skip
    parseToken_t lastToken;

    // These keep the work in proportion to the text, whatever its defines and includes do.
    int64_t expansionCredit = 1 << 18;
    int includeCount = 0;
};

// Each starts with the global defines. None, without a message, when the file cannot be read.
std::optional<precompSource_t> Precomp_LoadSource(std::string_view folder, std::string_view name);
precompSource_t Precomp_LoadSourceMemory(std::string_view text, std::string_view name);

// The text is a #define line without that word. It holds for the sources that are loaded from now on.
bool Precomp_AddGlobalDefine(const char* text);
void Precomp_FreeGlobalDefines();

// False at the end and after an error.
bool Precomp_ReadToken(precompSource_t& source, parseToken_t& token);

// The token that was read last will be read again.
void Precomp_UnreadToken(precompSource_t& source);

// Anything else than what is expected is an error. See Script_ExpectType for the subtype.
bool Precomp_ExpectAny(precompSource_t& source, parseToken_t& token);
bool Precomp_ExpectString(precompSource_t& source, const char* text);
bool Precomp_ExpectType(precompSource_t& source, tokenKind_t type, int32_t subtype, parseToken_t& token);

// Takes the next token only when it has this text.
bool Precomp_CheckString(precompSource_t& source, std::string_view text);

// The error always returns false, so that a reader can return it.
[[gnu::format(NEMRA_PRINTF, 2, 3)]] bool Precomp_SourceError(const precompSource_t& source, const char* format, ...);
[[gnu::format(NEMRA_PRINTF, 2, 3)]] void Precomp_SourceWarning(const precompSource_t& source, const char* format, ...);
