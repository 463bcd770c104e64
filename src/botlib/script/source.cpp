/*
 * Reads script text as a stream of tokens in which directives have already run, defines are
 * expanded and neighbouring strings are joined. A read takes given-back and expanded tokens first,
 * then the innermost script on the stack, and falls back to the including script when an included
 * one ends. The expect, check and skip functions are all built on that read and differ in what
 * they do with a token that does not fit. Defines set globally are copied into a source when it is
 * loaded.
 */
#include "botlib/script/source.h"

#include <algorithm>
#include <cstdarg>

#include "base/path.h"
#include "base/scalar.h"
#include "base/text.h"
#include "botlib/log.h"
#include "botlib/script/preprocessor.h"

namespace {

// How many tokens of expansions each token of the text pays for.
constexpr int CREDIT_PER_TOKEN = 256;

defineTable_t globalDefines;

// The listing of defines groups them in the buckets that script authors have always seen.
constexpr int DEFINE_HASH_SIZE = 1024;

// The source gets its own copy of the global defines, so adding or removing a global define later
// does not change a source that already exists.
precompSource_t MakeSource(std::string_view folder, lexScript_t script) {
    precompSource_t source = {.folder = std::string{folder}, .defines = globalDefines};
    source.scripts.push_back(std::move(script));
    return source;
}

// Characters count as signed, and the sum wraps in 32 bits.
int DefineBucket(std::string_view name) {
    int32_t hash = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        hash = Math_WrapAdd(hash, Math_WrapMultiply(static_cast<signed char>(name[i]), static_cast<int32_t>(119 + i)));
    }
    // The mask keeps the result within 0 to 1023 even when the sum has wrapped to a negative
    // number. For "A", the sum is 65 * 119 = 7735; 7735 ^ 7 ^ 0 = 7728, and its low ten bits give
    // bucket 560.
    return (hash ^ (hash >> 10) ^ (hash >> 20)) & (DEFINE_HASH_SIZE - 1);
}

// The define that a #define line without that word makes.
std::optional<std::pair<std::string, precompDefine_t>> DefineFromText(const char* text) {
    // Built without MakeSource so that the table starts empty. With the global defines in it,
    // begin() below could be one of them instead of the new define.
    precompSource_t source = {.scripts = {Script_LoadMemory(text, "*extern")}};
    if (!Precomp_Define(source) || source.defines.empty()) return std::nullopt;
    return std::move(*source.defines.begin());
}

bool ReadExpandedToken(precompSource_t& source, parseToken_t& token) {
    while (Precomp_ReadSourceToken(source, token)) {
        // Directives are looked at before skipDepth, because the ones that end a skipped part
        // stand inside that part and must still run.
        if (token.type == TOKEN_PUNCTUATION && (token.text[0] == '#' || token.text[0] == '$')) {
            if (!Precomp_RunDirective(source, token.text[0])) return false;
            continue;
        }
        if (source.skipDepth > 0) continue;

        const precompDefine_t* define =
            token.type == TOKEN_NAME ? Precomp_FindDefine(source.defines, token.text) : nullptr;
        if (!define) return true;
        // The expansion lands in the unread tokens and the loop goes round again, so defines and
        // directives inside it are handled like those in the text.
        if (!Precomp_Expand(source, token.text, *define)) return false;
    }
    return false;
}

// Joins the strings that directives or defines had kept apart.
bool JoinFollowingStrings(precompSource_t& source, parseToken_t& string) {
    parseToken_t next;
    while (ReadExpandedToken(source, next)) {
        if (next.type != TOKEN_STRING) {
            // The token that ended the run of strings goes back. If the caller later gives back
            // the joined string too, that one lies on top and is read first, which keeps the
            // order.
            Precomp_UnreadSourceToken(source, std::move(next));
            break;
        }
        if (string.text.size() + next.text.size() > MAX_TOKEN) {
            return Precomp_SourceError(source, "string longer than MAX_TOKEN %d", MAX_TOKEN);
        }
        // Both texts carry their quotes, so the closing one of the first and the opening one of
        // the second go: "ab" and "cd", four characters each, become "abcd" with six.
        string.text.pop_back();
        string.text.append(next.text, 1);
    }
    return true;
}

}  // namespace

std::optional<precompSource_t> Precomp_LoadSource(std::string_view folder, std::string_view name) {
    auto script = Script_LoadFile(folder, name);
    if (!script) return std::nullopt;
    return MakeSource(folder, std::move(*script));
}

std::optional<precompSource_t> Precomp_LoadSource(std::string_view name) {
    return Precomp_LoadSource(Script_BaseFolder(), name);
}

precompSource_t Precomp_LoadSourceMemory(std::string_view text, std::string_view name) {
    return MakeSource({}, Script_LoadMemory(text, name));
}

void Precomp_SetBaseFolder(std::string_view folder) {
    Script_SetBaseFolder(folder);
}

void Precomp_SetIncludePath(precompSource_t& source, std::string_view path) {
    // Two characters less than MAX_TOKEN, so that the path stays below that length after a
    // separator is added.
    source.includePath = path.substr(0, MAX_TOKEN - 2);
    if (!source.includePath.empty() && !Path_IsSeparator(source.includePath.back())) source.includePath += '\\';
}

void Precomp_SetPunctuations(precompSource_t& source, std::span<const punctDef_t> rows) {
    Script_SetPunctuations(source.scripts.back(), rows);
    // Scripts further down the stack keep their own table; the source holds on to this one even
    // after the current script is popped.
    source.punctuations = source.scripts.back().punctuations;
}

// The text is what follows #define, such as "FOO 1". A global define of the same name is replaced,
// and only sources made afterwards see the change.
bool Precomp_AddGlobalDefine(const char* text) {
    auto define = DefineFromText(text);
    if (!define) return false;
    globalDefines.insert_or_assign(std::move(define->first), std::move(define->second));
    return true;
}

bool Precomp_RemoveGlobalDefine(std::string_view name) {
    const auto define = globalDefines.find(name);
    if (define == globalDefines.end()) return false;
    globalDefines.erase(define);
    return true;
}

void Precomp_FreeGlobalDefines() {
    globalDefines.clear();
}

bool Precomp_AddDefine(precompSource_t& source, const char* text) {
    auto define = DefineFromText(text);
    if (!define) return false;
    source.defines.insert_or_assign(std::move(define->first), std::move(define->second));
    return true;
}

// The pointer leads into the table and is good only as long as the entry stays there.
const precompDefine_t* Precomp_FindDefine(const defineTable_t& defines, std::string_view name) {
    const auto define = defines.find(name);
    return define == defines.end() ? nullptr : &define->second;
}

void Precomp_PrintDefineHash(const defineTable_t& defines) {
    std::vector<std::vector<std::string_view>> buckets(DEFINE_HASH_SIZE);
    for (const auto& [name, define] : defines) buckets[DefineBucket(name)].push_back(name);

    for (int bucket = 0; bucket < DEFINE_HASH_SIZE; ++bucket) {
        // Sorting makes the listing independent of the order in which the table yields its names.
        std::ranges::sort(buckets[bucket]);
        BotLogPrintf("%4d:", bucket);
        for (const std::string_view name : buckets[bucket]) BotLogPrintf(" %s", std::string{name}.c_str());
        BotLogPrintf("\n");
    }
}

// Unread tokens form a stack: the last one put back comes out first. They earn no expansion
// credit; only tokens taken from a script do.
bool Precomp_ReadSourceToken(precompSource_t& source, parseToken_t& token) {
    if (!source.unread.empty()) {
        token = std::move(source.unread.back());
        source.unread.pop_back();
        return true;
    }

    while (!Script_ReadToken(source.scripts.back(), token)) {
        const bool isIncluded = source.scripts.size() > 1;
        // At the outermost level, an error stops here and leaves open conditions alone; only the
        // real end closes them. In an included script, an error ends that script just as its end
        // does.
        if (!isIncluded && !Script_AtEnd(source.scripts.back())) return false;

        while (Precomp_PopIndent(source)) Precomp_SourceWarning(source, "missing #endif");
        if (!isIncluded) return false;
        // Popped only after its conditions are closed, since both Precomp_PopIndent and the
        // warning work on the script on top.
        source.scripts.pop_back();
    }
    source.expansionCredit += CREDIT_PER_TOKEN;
    return true;
}

bool Precomp_ReadLine(precompSource_t& source, parseToken_t& token) {
    // The first token must stand on the current line. The loop goes on only after a backslash, and
    // the token behind that may be one line further down, but not two.
    for (int linesAllowed = 0; Precomp_ReadSourceToken(source, token); linesAllowed = 1) {
        if (token.linesCrossed > linesAllowed) {
            Precomp_UnreadSourceToken(source, token);
            return false;
        }
        if (!token.Is(PUNCT_BACKSLASH)) return true;
    }
    return false;
}

bool Precomp_ReadToken(precompSource_t& source, parseToken_t& token) {
    if (!ReadExpandedToken(source, token)) return false;
    if (token.type == TOKEN_STRING && !JoinFollowingStrings(source, token)) return false;
    source.lastToken = token;
    return true;
}

// The token passes through expansion again when it is reread, so a name that has been defined in
// the meantime now expands. A joined string comes back as one token.
void Precomp_UnreadToken(precompSource_t& source) {
    Precomp_UnreadSourceToken(source, source.lastToken);
}

void Precomp_UnreadGivenToken(precompSource_t& source, const parseToken_t& token) {
    Precomp_UnreadSourceToken(source, token);
}

bool Precomp_ExpectAny(precompSource_t& source, parseToken_t& token) {
    return Precomp_ReadToken(source, token) || Precomp_SourceError(source, "couldn't read expected token");
}

bool Precomp_ExpectString(precompSource_t& source, const char* text) {
    parseToken_t token;
    if (!Precomp_ReadToken(source, token)) return Precomp_SourceError(source, "couldn't find expected %s", text);
    return token.text == text || Precomp_SourceError(source, "expected %s, found %s", text, token.text.c_str());
}

// A token that does not fit is not given back; it stays in `token`, and reading goes on behind it.
bool Precomp_ExpectType(precompSource_t& source, tokenKind_t type, int32_t subtype, parseToken_t& token) {
    if (!Precomp_ExpectAny(source, token)) return false;

    const std::string mismatch = Script_DescribeMismatch(token, type, subtype);
    if (mismatch.empty()) return true;
    if (token.type == TOKEN_PUNCTUATION && type == token.type)
        return Precomp_SourceError(source, "found %s", token.text.c_str());
    // Passed as an argument and not as the format, so a percent sign in the message is printed as
    // it is.
    return Precomp_SourceError(source, "%s", mismatch.c_str());
}

bool Precomp_CheckString(precompSource_t& source, std::string_view text) {
    parseToken_t token;
    if (!Precomp_ReadToken(source, token)) return false;
    if (token.text == text) return true;

    Precomp_UnreadToken(source);
    return false;
}

// `token` is written only on success. Bits beyond those asked for do no harm: asking for 3 accepts
// 7, but not 5, since 5 & 3 is 1. A subtype of 0 accepts every token of the type.
bool Precomp_CheckType(precompSource_t& source, tokenKind_t type, int32_t subtype, parseToken_t& token) {
    parseToken_t read;
    if (!Precomp_ReadToken(source, read)) return false;
    if (read.type != type || (read.subtype & subtype) != subtype) {
        Precomp_UnreadToken(source);
        return false;
    }
    token = std::move(read);
    return true;
}

// The matching token is consumed as well. Strings keep their quotes, so a bare word does not match
// the same word in a string.
bool Precomp_SkipUntilString(precompSource_t& source, std::string_view text) {
    for (parseToken_t token; Precomp_ReadToken(source, token);) {
        if (token.text == text) return true;
    }
    return false;
}

// The opening brace must have been read already, hence the depth of 1. For "a { b } }" the depth
// goes 1, 2, 1, 0, and reading continues behind the last brace. Braces that come from defines
// count, while those inside strings do not.
bool Precomp_SkipBlock(precompSource_t& source) {
    parseToken_t token;
    for (int depth = 1; depth > 0;) {
        if (!Precomp_ReadToken(source, token)) return false;
        if (token.Is(PUNCT_OPEN_BRACE)) ++depth;
        if (token.Is(PUNCT_CLOSE_BRACE)) --depth;
    }
    return true;
}

// The message is reported against the innermost script, so an error met in an included file names
// that file. Returning false lets callers write it behind `||` or return it directly.
bool Precomp_SourceError(const precompSource_t& source, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = Str_FormatList(format, arguments);
    va_end(arguments);
    Script_Report(source.scripts.back(), BOTPRINT_ERROR, message);
    return false;
}

void Precomp_SourceWarning(const precompSource_t& source, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = Str_FormatList(format, arguments);
    va_end(arguments);
    Script_Report(source.scripts.back(), BOTPRINT_WARNING, message);
}
