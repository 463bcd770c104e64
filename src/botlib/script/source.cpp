#include "botlib/script/source.h"

#include <cstdarg>

#include "base/text.h"
#include "botlib/script/preprocessor.h"

namespace {

// How many tokens of expansions each token of the text pays for.
constexpr int CREDIT_PER_TOKEN = 256;

defineTable_t globalDefines;

precompSource_t MakeSource(std::string_view folder, lexScript_t script) {
    precompSource_t source = {.folder = std::string{folder}, .defines = globalDefines};
    source.scripts.push_back(std::move(script));
    return source;
}

bool ReadExpandedToken(precompSource_t& source, parseToken_t& token) {
    while (Precomp_ReadSourceToken(source, token)) {
        if (token.Is(PUNCT_HASH) || token.Is(PUNCT_MERGE) || token.Is(PUNCT_DOLLAR)) {
            if (!Precomp_RunDirective(source, token.text[0])) return false;
            continue;
        }
        if (source.skipDepth > 0) continue;

        const auto define = token.type == TOKEN_NAME ? source.defines.find(token.text) : source.defines.end();
        if (define == source.defines.end()) return true;
        if (!Precomp_Expand(source, define->first, define->second)) return false;
    }
    return false;
}

// Joins the strings that directives or defines had kept apart.
bool JoinFollowingStrings(precompSource_t& source, parseToken_t& string) {
    parseToken_t next;
    while (ReadExpandedToken(source, next)) {
        if (next.type != TOKEN_STRING) {
            Precomp_UnreadSourceToken(source, std::move(next));
            break;
        }
        if (string.text.size() + next.text.size() > MAX_TOKEN) {
            return Precomp_SourceError(source, "string longer than MAX_TOKEN %d", MAX_TOKEN);
        }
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

precompSource_t Precomp_LoadSourceMemory(std::string_view text, std::string_view name) {
    return MakeSource({}, Script_LoadMemory(text, name));
}

bool Precomp_AddGlobalDefine(const char* text) {
    precompSource_t source = {.scripts = {Script_LoadMemory(text, "*extern")}};
    if (!Precomp_Define(source)) return false;

    for (auto& [name, define] : source.defines) globalDefines[name] = std::move(define);
    return true;
}

void Precomp_FreeGlobalDefines() {
    globalDefines.clear();
}

bool Precomp_ReadSourceToken(precompSource_t& source, parseToken_t& token) {
    if (!source.unread.empty()) {
        token = std::move(source.unread.back());
        source.unread.pop_back();
        return true;
    }

    while (!Script_ReadToken(source.scripts.back(), token)) {
        const bool isIncluded = source.scripts.size() > 1;
        if (!isIncluded && !Script_AtEnd(source.scripts.back())) return false;

        while (Precomp_PopIndent(source)) Precomp_SourceWarning(source, "missing #endif");
        if (!isIncluded) return false;
        source.scripts.pop_back();
    }
    source.expansionCredit += CREDIT_PER_TOKEN;
    return true;
}

bool Precomp_ReadLine(precompSource_t& source, parseToken_t& token) {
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

void Precomp_UnreadToken(precompSource_t& source) {
    Precomp_UnreadSourceToken(source, source.lastToken);
}

bool Precomp_ExpectAny(precompSource_t& source, parseToken_t& token) {
    return Precomp_ReadToken(source, token) || Precomp_SourceError(source, "couldn't read expected token");
}

bool Precomp_ExpectString(precompSource_t& source, const char* text) {
    parseToken_t token;
    if (!Precomp_ReadToken(source, token)) return Precomp_SourceError(source, "couldn't find expected %s", text);
    return token.text == text || Precomp_SourceError(source, "expected %s, found %s", text, token.text.c_str());
}

bool Precomp_ExpectType(precompSource_t& source, tokenKind_t type, int32_t subtype, parseToken_t& token) {
    if (!Precomp_ExpectAny(source, token)) return false;

    const std::string mismatch = Script_DescribeMismatch(token, type, subtype);
    if (mismatch.empty()) return true;
    if (token.type == TOKEN_PUNCTUATION && type == token.type)
        return Precomp_SourceError(source, "found %s", token.text.c_str());
    return Precomp_SourceError(source, "%s", mismatch.c_str());
}

bool Precomp_CheckString(precompSource_t& source, std::string_view text) {
    parseToken_t token;
    if (!Precomp_ReadToken(source, token)) return false;
    if (token.text == text) return true;

    Precomp_UnreadToken(source);
    return false;
}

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
