// The preprocessor: the tokens of a script after its includes, conditions and defines. An error is printed with file
// and line, and shows as a token that could not be read; the source stays usable.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "botlib/script/lexer.h"

struct precompDefine_t {
    std::vector<std::string> parameters;
    std::vector<parseToken_t> body;
};

struct nameHash_t {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

using defineTable_t = std::unordered_map<std::string, precompDefine_t, nameHash_t, std::equal_to<>>;

// An open #if.
struct precompIndent_t {
    bool isElse = false;
    bool skips = false;
    size_t scriptDepth = 0;  // it must end in the file that it began in
};

struct precompSource_t {
    std::string folder;       // what all its files are named from
    std::string includePath;  // where an include is looked for when it is not found beside the folder
    std::shared_ptr<const punctuationHash_t> punctuations;  // for every file it reads; none: the default
    std::vector<lexScript_t> scripts;                       // the file and its open includes; never empty
    std::vector<parseToken_t> unread;                       // read before any script, from the back
    defineTable_t defines;
    std::vector<precompIndent_t> indents;
    int skipDepth = 0;  // how many indents skip
    parseToken_t lastToken;

    // These keep the work in proportion to the text, whatever its defines and includes do.
    int64_t expansionCredit = 1 << 18;
    int includeCount = 0;
};

// Each starts with the global defines. None, without a message, when the file cannot be read. Without a folder the
// name is taken from the one that Precomp_SetBaseFolder set; either way, the source keeps it for its includes.
std::optional<precompSource_t> Precomp_LoadSource(std::string_view folder, std::string_view name);
std::optional<precompSource_t> Precomp_LoadSource(std::string_view name);
precompSource_t Precomp_LoadSourceMemory(std::string_view text, std::string_view name);

void Precomp_SetBaseFolder(std::string_view folder);

// The path gets a backslash at its end when it has no separator there.
void Precomp_SetIncludePath(precompSource_t& source, std::string_view path);

// For the files that the source reads from now on; the rows must outlive it. An empty table means the default one.
void Precomp_SetPunctuations(precompSource_t& source, std::span<const punctDef_t> rows);

// The text is a #define line without that word. A global define holds for the sources that are loaded from now on.
bool Precomp_AddGlobalDefine(const char* text);
bool Precomp_RemoveGlobalDefine(std::string_view name);
void Precomp_FreeGlobalDefines();
bool Precomp_AddDefine(precompSource_t& source, const char* text);

// None when no define has that name.
const precompDefine_t* Precomp_FindDefine(const defineTable_t& defines, std::string_view name);

// Writes the names to the library's log, a line for each of the 1024 buckets that scripts' defines were kept in.
void Precomp_PrintDefineHash(const defineTable_t& defines);

// False at the end and after an error.
bool Precomp_ReadToken(precompSource_t& source, parseToken_t& token);

// The token that was read last, or the one given, is read next.
void Precomp_UnreadToken(precompSource_t& source);
void Precomp_UnreadGivenToken(precompSource_t& source, const parseToken_t& token);

// Anything else than what is expected is an error. See Script_ExpectType for the subtype.
bool Precomp_ExpectAny(precompSource_t& source, parseToken_t& token);
bool Precomp_ExpectString(precompSource_t& source, const char* text);
bool Precomp_ExpectType(precompSource_t& source, tokenKind_t type, int32_t subtype, parseToken_t& token);

// Takes the next token only when it has this text, or this type and all bits of `subtype`.
bool Precomp_CheckString(precompSource_t& source, std::string_view text);
bool Precomp_CheckType(precompSource_t& source, tokenKind_t type, int32_t subtype, parseToken_t& token);

// Reads tokens up to one with this text; false when the source ends first.
bool Precomp_SkipUntilString(precompSource_t& source, std::string_view text);

// Reads the rest of a block whose "{" has been read, nested blocks and all; false when the source ends first.
bool Precomp_SkipBlock(precompSource_t& source);

// The error always returns false, so that a reader can return it.
[[gnu::format(NEMRA_PRINTF, 2, 3)]] bool Precomp_SourceError(const precompSource_t& source, const char* format, ...);
[[gnu::format(NEMRA_PRINTF, 2, 3)]] void Precomp_SourceWarning(const precompSource_t& source, const char* format, ...);
