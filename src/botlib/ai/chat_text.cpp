/*
 * Loads the synonym, random string and match template files into tables and does the text work
 * that rests on them. Chat_LoadTables fills the tables, which are then only read until they are
 * loaded anew or freed; an empty one makes its lookups find nothing. A line from a chat file is
 * read into one string, with names and numbers as escaped parts that are resolved when the message
 * is made. Heard text is held against the templates, which mark where each variable lies in the
 * match's text. Synonym groups apply when their context shares a bit with the one asked for.
 */
#include "botlib/ai/chat_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/text.h"
#include "botlib/ai/weights.h"
#include "botlib/log.h"
#include "botlib/variables.h"

namespace {

// One more opened context is an error.
constexpr int MAX_CONTEXT_LEVELS = 31;

// Words start after a byte of the first set and end before one of the second. Both hold the same
// bytes, unlike IsWordByte, which counts punctuation as part of a word: "hi,bob" is one word there
// and two here.
constexpr std::string_view WORD_SEPARATORS = " ,.!";
constexpr std::string_view WORD_ENDS = " !,.";

struct synonym_t {
    std::string text;
    float weight = 0;
};

// The first entry is the normal form.
struct synonymGroup_t {
    // The bits of the contexts that were open around the group. With 0 it shares no bit with any
    // context and is not used.
    int context = 0;
    std::vector<synonym_t> entries;
    float totalWeight = 0;
};

struct randomString_t {
    std::string name;
    std::vector<std::string> strings;  // in reverse order of the file
};

struct matchTemplate_t {
    int context = 0;
    int type = 0;
    int subtype = 0;
    matchPieces_t pieces;
};

std::vector<synonymGroup_t> synonyms;
std::vector<randomString_t> randomStrings;
// Kept in file order, as BotMatchMessage takes the first one that fits.
std::vector<matchTemplate_t> matchTemplates;

bool IsInteger(const parseToken_t& token) {
    return token.type == TOKEN_NUMBER && (token.subtype & NUMBER_INTEGER);
}

bool SharesContext(int mask, int context) {
    return (mask & context) != 0;
}

// Random draws over a count: 0 to count - 1.
size_t RandomIndex(size_t count) {
    return std::min(static_cast<size_t>(Bot_Random() * static_cast<float>(count)), count - 1);
}

// Reads a group from behind its "[", as in [("hi", 1), ("hello", 0.5)], which gives a total weight
// of 1.5.
bool ReadSynonymGroup(precompSource_t& source, synonymGroup_t& group) {
    do {
        parseToken_t token;
        if (!Precomp_ExpectString(source, "(") || !Precomp_ExpectType(source, TOKEN_STRING, 0, token)) return false;
        synonym_t& entry = group.entries.emplace_back();
        entry.text = Script_StripDoubleQuotes(token.text);
        // An empty normal form would pass for no replacement in Synonyms_ReplaceAtWordStarts,
        // where a size of 0 means that.
        if (entry.text.empty()) return Precomp_SourceError(source, "empty string");
        if (!Precomp_ExpectString(source, ",") || !Precomp_ExpectType(source, TOKEN_NUMBER, 0, token) ||
            !Precomp_ExpectString(source, ")"))
            return false;
        entry.weight = token.floatValue;
        group.totalWeight += entry.weight;
    } while (Precomp_CheckString(source, ","));

    if (!Precomp_ExpectString(source, "]")) return false;
    if (group.entries.size() < 2) return Precomp_SourceError(source, "synonym must have at least two entries");
    return true;
}

// Contexts nest, and a group gets the bits of those open around it. In 1 { 2 { [...] } } the group
// gets 3, and closing the inner context brings the mask back to 1. The list of open contexts tells
// which bits to take out and shows up unbalanced braces.
bool ReadSynonyms(precompSource_t& source, std::vector<synonymGroup_t>& groups) {
    std::vector<int> contexts;
    int mask = 0;
    for (parseToken_t token; Precomp_ReadToken(source, token);) {
        if (token.type == TOKEN_NUMBER) {
            if (!Precomp_ExpectString(source, "{")) return false;
            if (contexts.size() == MAX_CONTEXT_LEVELS)
                return Precomp_SourceError(source, "more than %d context levels", MAX_CONTEXT_LEVELS + 1);
            contexts.push_back(static_cast<int>(token.intValue));
            mask |= contexts.back();
        } else if (token.Is(PUNCT_CLOSE_BRACE)) {
            if (contexts.empty()) return Precomp_SourceError(source, "too many }");
            mask &= ~contexts.back();
            contexts.pop_back();
        } else if (token.Is(PUNCT_OPEN_BRACKET)) {
            synonymGroup_t& group = groups.emplace_back();
            group.context = mask;
            if (!ReadSynonymGroup(source, group)) return false;
        } else if (token.type == TOKEN_PUNCTUATION) {
            return Precomp_SourceError(source, "unexpected %s", token.text.c_str());
        }
    }
    if (!contexts.empty()) return Precomp_SourceError(source, "missing }");
    return true;
}

// A name given twice stays in the table twice, and RandomStrings_Pick finds the first.
bool ReadRandomStrings(precompSource_t& source, std::vector<randomString_t>& table) {
    for (parseToken_t token; Precomp_ReadToken(source, token);) {
        if (token.type != TOKEN_NAME) return Precomp_SourceError(source, "unknown random %s", token.text.c_str());
        randomString_t& random = table.emplace_back();
        random.name = token.text;
        if (!Precomp_ExpectString(source, "=") || !Precomp_ExpectString(source, "{")) return false;
        while (!Precomp_CheckString(source, "}")) {
            std::string message;
            if (!ChatMessage_Read(source, message)) return false;
            random.strings.insert(random.strings.begin(), std::move(message));
        }
    }
    return true;
}

bool ReadMatchTemplate(precompSource_t& source, matchTemplate_t& match) {
    std::optional<matchPieces_t> pieces = MatchPieces_Read(source, "=");
    if (!pieces) return false;
    match.pieces = std::move(*pieces);

    parseToken_t type;
    parseToken_t subtype;
    if (!Precomp_ExpectString(source, "(") || !Precomp_ExpectType(source, TOKEN_NUMBER, NUMBER_INTEGER, type) ||
        !Precomp_ExpectString(source, ",") || !Precomp_ExpectType(source, TOKEN_NUMBER, NUMBER_INTEGER, subtype) ||
        !Precomp_ExpectString(source, ")") || !Precomp_ExpectString(source, ";"))
        return false;
    match.type = static_cast<int>(type.intValue);
    match.subtype = static_cast<int>(subtype.intValue);
    return true;
}

bool ReadMatchTemplates(precompSource_t& source, std::vector<matchTemplate_t>& table) {
    for (parseToken_t token; Precomp_ReadToken(source, token);) {
        if (!IsInteger(token)) return Precomp_SourceError(source, "expected integer, found %s", token.text.c_str());
        const int context = static_cast<int>(token.intValue);
        if (!Precomp_ExpectString(source, "{")) return false;
        while (!Precomp_CheckString(source, "}")) {
            matchTemplate_t& match = table.emplace_back();
            match.context = context;
            if (!ReadMatchTemplate(source, match)) return false;
        }
    }
    return true;
}

// Reads the file that the variable names into the table, which stays empty on failure.
template <class Table>
void LoadTable(const char* variable, const char* defaultName, Table& table, bool (*read)(precompSource_t&, Table&)) {
    // Emptied first, so that a file that cannot be loaded does not leave the entries of an earlier
    // load.
    table.clear();
    const char* fileName = BotLibVarDeclareString(variable, defaultName);
    std::optional<precompSource_t> source = Precomp_LoadSource("botfiles", fileName);
    if (!source) {
        BotPrint(BOTPRINT_ERROR, "counldn't load %s\n", fileName);
        return;
    }
    if (!read(*source, table)) {
        // Entries read before the error go too, as the last may be half filled.
        table.clear();
        return;
    }
    BotPrint(BOTPRINT_MESSAGE, "loaded %s\n", fileName);
}

bool EqualsAt(std::string_view text, size_t at, std::string_view part, bool caseSensitive) {
    // The place must not lie past the end of the text, or the subtraction would wrap.
    if (text.size() - at < part.size()) return false;
    const std::string_view here = text.substr(at, part.size());
    return caseSensitive ? here == part : Str_EqualNoCase(here, part);
}

size_t FindSubstring(std::string_view text, std::string_view part, bool caseSensitive) {
    if (part.size() > text.size()) return std::string_view::npos;
    for (size_t at = 0; at + part.size() <= text.size(); ++at)
        if (EqualsAt(text, at, part, caseSensitive)) return at;
    return std::string_view::npos;
}

// Cuts what a replacement pushed beyond the room of a message.
void Cut(std::string& text) {
    if (text.size() > MAX_MESSAGE_LENGTH) text.resize(MAX_MESSAGE_LENGTH);
}

// Replaces whole words and goes on behind the new text, so a replacement that holds the word is
// not replaced again: with "flag" to "red flag", "get flag now" becomes "get red flag now" and the
// search goes on at 12. Neither view may point into the text, which changes under them.
void Chat_ReplaceWords(std::string& text, std::string_view word, std::string_view replacement) {
    size_t found = Chat_FindWord(text, word, false);
    while (found != std::string::npos && found < text.size()) {
        // A word that is part of the replacement already stays.
        bool insideReplacement = false;
        // Goes through the places of the replacement that start at or before the word. In "red
        // flag", "flag" at 4 lies within the replacement that starts at 0 and is 8 long, so it
        // stays.
        for (size_t at = Chat_FindWord(text, replacement, false); at != std::string::npos && at <= found;) {
            if (found < at + replacement.size()) {
                insideReplacement = true;
                break;
            }
            const size_t next = Chat_FindWord(std::string_view{text}.substr(at + 1), replacement, false);
            at = next == std::string::npos ? next : at + 1 + next;
        }
        if (!insideReplacement) {
            text.replace(found, word.size(), replacement);
            Cut(text);
        }

        const size_t from = found + replacement.size();
        if (from >= text.size()) break;
        const size_t next = Chat_FindWord(std::string_view{text}.substr(from), word, false);
        found = next == std::string::npos ? next : from + next;
    }
}

bool IsWordByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 33 && byte <= 127;
}

}  // namespace

void Chat_LoadTables() {
    LoadTable("synfile", "syn.c", synonyms, ReadSynonyms);
    LoadTable("rndfile", "rnd.c", randomStrings, ReadRandomStrings);
    LoadTable("matchfile", "match.c", matchTemplates, ReadMatchTemplates);
}

void Chat_FreeTables() {
    synonyms.clear();
    randomStrings.clear();
    matchTemplates.clear();
}

bool Chat_IsBlank(char c) {
    constexpr std::string_view signs = "'()+,-./:=?[]_";
    // Anything but a letter, a digit or one of these signs is a blank, so "!" is one as well as a
    // space.
    return !Char_IsAlpha(c) && !Char_IsDigit(c) && signs.find(c) == std::string_view::npos;
}

// Works in place: a space is written only before a kept byte and after at least one dropped byte,
// so the write position never passes the read position. Blanks at either end vanish, and "
// hi!!you " becomes "hi you".
void BotCollapseWhiteSpace(char* text) {
    char* out = text;
    bool blankPending = false;
    for (const char* in = text; *in; ++in) {
        if (Chat_IsBlank(*in)) {
            blankPending = out != text;
            continue;
        }
        if (blankPending) *out++ = ' ';
        blankPending = false;
        *out++ = *in;
    }
    *out = '\0';
}

int BotFindSubstring(const char* text, const char* part, bool caseSensitive) {
    if (!text || !part) return -1;
    const size_t found = FindSubstring(text, part, caseSensitive);
    return found == std::string_view::npos ? -1 : static_cast<int>(found);
}

// Compares only at the start of the text and after separators, and a hit must end at the end of
// the text or before a separator, so "flag" is not found in "flags". In "take the flag" it tries
// 0, 5 and 9 and returns 9. The word may hold spaces itself.
size_t Chat_FindWord(std::string_view text, std::string_view word, bool caseSensitive) {
    // Each try moves on by at least 2 bytes, so this many never stop short of a place where the
    // word would still fit.
    const size_t tries = text.size() > word.size() ? text.size() - word.size() : 0;
    size_t at = 0;
    for (size_t attempt = 0; attempt <= tries; ++attempt) {
        if (EqualsAt(text, at, word, caseSensitive)) {
            const size_t end = at + word.size();
            if (end == text.size() || WORD_ENDS.find(text[end]) != std::string_view::npos) return at;
        }
        // A separator and a space together are a separator before an empty word, which never matches a real one.
        const size_t separator = text.find_first_of(WORD_SEPARATORS, at + 1);
        if (separator == std::string_view::npos) return std::string_view::npos;
        at = separator + 1;
    }
    return std::string_view::npos;
}

void Chat_StripTildes(std::string& text) {
    std::erase(text, '~');
}

// Turns the other entries of a group into its first. Groups run in file order on the same text, so
// a later one also sees what an earlier one put in.
void Chat_NormalizeSynonyms(std::string& text, int context) {
    for (const synonymGroup_t& group : synonyms) {
        if (!SharesContext(group.context, context)) continue;
        for (size_t i = 1; i < group.entries.size(); ++i)
            Chat_ReplaceWords(text, group.entries[i].text, group.entries[0].text);
    }
}

void BotNormalizeSynonyms(std::span<char> text, int context) {
    if (text.empty()) return;
    // Works on a string because a normal form may be longer than the word it replaces; the result
    // is cut to the buffer on the way back.
    std::string normal{Str_FromField(text)};
    Chat_NormalizeSynonyms(normal, context);
    Y_strncpyz(text, normal);
}

void Synonyms_ReplaceWeighted(std::string& text, int context) {
    for (const synonymGroup_t& group : synonyms) {
        if (!SharesContext(group.context, context)) continue;
        // One draw decides for the whole group, so its words in the text all become the same
        // entry. With weights 1 and 0.5 a draw of 0.8 gives 1.2: the sum reaches 1, then 1.5, and
        // the second entry is chosen.
        const float chosenWeight = Bot_Random() * group.totalWeight;
        if (chosenWeight == 0) continue;

        float sum = 0;
        const synonym_t* chosen = nullptr;
        for (const synonym_t& entry : group.entries) {
            sum += entry.weight;
            if (sum > chosenWeight) {
                chosen = &entry;
                break;
            }
        }
        // A draw of the full weight chooses nothing, as no sum goes above it, and the text keeps
        // its words.
        if (!chosen) continue;
        for (const synonym_t& entry : group.entries)
            if (&entry != chosen) Chat_ReplaceWords(text, entry.text, chosen->text);
    }
}

// Goes from word to word and replaces at most one synonym at each start, by the first group and
// entry that fit. With "gimme" to "give me", "gimme flag" becomes "give me flag" and the walk goes
// on at 7.
void Synonyms_ReplaceAtWordStarts(std::string& text, int context) {
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && !IsWordByte(text[at])) ++at;
        if (at == text.size()) break;

        // A view into the text, which the replacement below makes invalid; the loops end once
        // something was replaced, before it is read again.
        const std::string_view word = std::string_view{text}.substr(at);
        size_t replaced = 0;
        for (const synonymGroup_t& group : synonyms) {
            if (!SharesContext(group.context, context)) continue;
            const std::string& normal = group.entries[0].text;
            for (size_t i = 1; i < group.entries.size() && !replaced; ++i) {
                const std::string& entry = group.entries[i].text;
                // The entry must stand right at this start. Where the normal form stands there
                // already nothing is done, so with "red" to "red flag" the text "red flag" does
                // not grow.
                if (Chat_FindWord(word, entry, false) != 0 || Chat_FindWord(word, normal, false) == 0) continue;
                text.replace(at, entry.size(), normal);
                Cut(text);
                replaced = normal.size();
            }
            if (replaced) break;
        }
        at += replaced;
        while (at < text.size() && IsWordByte(text[at])) ++at;
    }
}

// The pointer goes into the table and holds until the tables are loaded again or freed. A name
// without strings counts as unknown.
const std::string* RandomStrings_Pick(std::string_view name) {
    const auto random = std::ranges::find(randomStrings, name, &randomString_t::name);
    if (random == randomStrings.end() || random->strings.empty()) return nullptr;
    return &random->strings[RandomIndex(random->strings.size())];
}

// Joins components parted by commas, up to ";". A string goes in as it is, a name as the escape of
// a random string and an integer as the escape of a variable; BotConstructChat takes them apart
// again.
bool ChatMessage_Read(precompSource_t& source, std::string& message) {
    message.clear();
    do {
        parseToken_t token;
        if (!Precomp_ExpectAny(source, token)) return false;

        std::string component;
        if (token.type == TOKEN_STRING)
            component = Script_StripDoubleQuotes(token.text);
        else if (token.type == TOKEN_NAME)
            component = std::string{ESCAPE_CHAR, ESCAPE_RANDOM} + token.text + ESCAPE_CHAR;
        else if (IsInteger(token))
            component = std::string{ESCAPE_CHAR, ESCAPE_VARIABLE} + std::to_string(token.intValue) + ESCAPE_CHAR;
        else
            return Precomp_SourceError(source, "unknown message component %s", token.text.c_str());

        if (message.size() + component.size() > MAX_MESSAGE_LENGTH)
            return Precomp_SourceError(source, "chat message too long");
        message += component;
    } while (Precomp_CheckString(source, ","));
    return Precomp_ExpectString(source, ";");
}

// Reads the pieces of a template up to the end token. Two variables need a string between them
// that cannot be empty, since MatchPieces_Match ends a variable where the next string is found.
std::optional<matchPieces_t> MatchPieces_Read(precompSource_t& source, const char* endToken) {
    matchPieces_t pieces;
    bool afterVariable = false;
    do {
        parseToken_t token;
        if (!Precomp_ExpectAny(source, token)) return std::nullopt;

        matchPiece_t& piece = pieces.emplace_back();
        if (IsInteger(token)) {
            if (token.intValue >= MAX_MATCH_VARIABLES) {
                Precomp_SourceError(source, "can't have more than %d match variables", MAX_MATCH_VARIABLES);
                return std::nullopt;
            }
            if (afterVariable) {
                Precomp_SourceError(source, "not allowed to have adjacent variables");
                return std::nullopt;
            }
            piece.variable = static_cast<int>(token.intValue);
            afterVariable = true;
        } else if (token.type == TOKEN_STRING) {
            piece.alternatives.push_back(Script_StripDoubleQuotes(token.text));
            while (Precomp_CheckString(source, "|")) {
                if (!Precomp_ExpectType(source, TOKEN_STRING, 0, token)) return std::nullopt;
                piece.alternatives.push_back(Script_StripDoubleQuotes(token.text));
            }
            // A string that may be empty does not keep two variables apart.
            if (std::ranges::none_of(piece.alternatives, &std::string::empty)) afterVariable = false;
        } else {
            Precomp_SourceError(source, "invalid token %s", token.text.c_str());
            return std::nullopt;
        }
    } while (Precomp_CheckString(source, ","));

    if (!Precomp_ExpectString(source, endToken)) return std::nullopt;
    return pieces;
}

// Walks the pieces with a cursor: a variable starts there and lasts to where the next string is
// found, and a string with no variable waiting must start right there. With 0, " has the ", 1 and
// the text "bob has the flag", variable 0 gets offset 0 and length 3, the cursor goes to 12, and
// variable 1 gets offset 12 and length 4. The match is written only when all pieces fit.
bool MatchPieces_Match(const matchPieces_t& pieces, bot_match_t& match) {
    const std::string_view text = Str_FromField(match.matchText);
    std::array<size_t, MAX_MATCH_VARIABLES> offsets = {};
    std::array<int, MAX_MATCH_VARIABLES> lengths = {};
    uint32_t found = 0;  // a bit for each variable that the pieces met
    size_t cursor = 0;
    int pending = -1;

    for (const matchPiece_t& piece : pieces) {
        if (piece.IsVariable()) {
            offsets[piece.variable] = cursor;
            found |= 1u << piece.variable;
            pending = piece.variable;
            continue;
        }
        bool matched = false;
        for (const std::string& alternative : piece.alternatives) {
            // An empty alternative fits without moving the cursor and leaves a waiting variable
            // open for the next string. Those listed after it are not tried.
            if (alternative.empty()) {
                matched = true;
                break;
            }
            // The first alternative that fits is final: when a later piece fails, the walk does
            // not come back for another place.
            const size_t at = FindSubstring(text.substr(cursor), alternative, false);
            if (at == std::string_view::npos) continue;
            if (pending >= 0) {
                lengths[pending] = static_cast<int>(at);
                pending = -1;
            } else if (at != 0) {
                continue;
            }
            cursor += at + alternative.size();
            matched = true;
            break;
        }
        if (!matched) return false;
    }
    // A variable still waiting takes the rest of the text; otherwise the pieces must have used all
    // of it.
    if (pending >= 0)
        lengths[pending] = static_cast<int>(text.size() - offsets[pending]);
    else if (cursor != text.size())
        return false;

    // Offsets are stored in a signed byte: a variable that starts later stays unset.
    for (int i = 0; i < MAX_MATCH_VARIABLES; ++i) {
        if (!(found & (1u << i)) || offsets[i] > INT8_MAX) continue;
        match.variables[i].varOffset = static_cast<int8_t>(offsets[i]);
        match.variables[i].varLength = lengths[i];
    }
    return true;
}

bool BotMatchMessage(const char* text, bot_match_t& match, int context) {
    Y_strncpyz(match.matchText, text);
    // A newline left at the end would go into a last variable, or keep a last string from ending
    // the text.
    for (size_t length = std::strlen(match.matchText); length > 0 && match.matchText[length - 1] == '\n';)
        match.matchText[--length] = '\0';

    for (const matchTemplate_t& candidate : matchTemplates) {
        if (!SharesContext(candidate.context, context)) continue;
        // A negative offset marks a variable as unset, so one that the fitting template lacks
        // reads as empty instead of keeping a place from an earlier use of the record.
        for (bot_matchvariable_t& variable : match.variables) variable.varOffset = -1;
        if (!MatchPieces_Match(candidate.pieces, match)) continue;
        match.matchType = candidate.type;
        match.matchSubtype = candidate.subtype;
        return true;
    }
    return false;
}

std::string_view Chat_VariableText(const bot_match_t& match, int variable) {
    // The variable must be in range here; BotMatchVariable and BotConstructChat check it first.
    const bot_matchvariable_t& place = match.variables[variable];
    const std::string_view text = Str_FromField(match.matchText);
    // The game module may have written anything into the record.
    if (place.varOffset < 0 || place.varLength < 1 || static_cast<size_t>(place.varOffset) > text.size()) return {};
    // A length that reaches past the end is cut by substr. The view points into the match and must
    // not outlive it.
    return text.substr(place.varOffset, place.varLength);
}

void BotMatchVariable(const bot_match_t& match, int variable, std::span<char> buffer) {
    if (buffer.empty()) return;
    if (variable < 0 || variable >= MAX_MATCH_VARIABLES) {
        BotPrint(BOTPRINT_FATAL, "BotMatchVariable: variable out of range\n");
        buffer[0] = '\0';
        return;
    }
    Y_strncpyz(buffer, Chat_VariableText(match, variable));
}

// Puts the text right behind what the match holds, with nothing between: "bob" and then "flag" in
// an empty match get offsets 0 and 3 and lengths 3 and 4.
void Chat_AppendVariable(bot_match_t& match, int variable, std::string_view text) {
    const size_t offset = std::strlen(match.matchText);
    Y_strcat(match.matchText, text);
    bot_matchvariable_t& place = match.variables[variable];
    // An offset above 127 does not fit the signed byte, so the variable keeps its old place
    // although its text was appended.
    if (offset > INT8_MAX) return;
    place.varOffset = static_cast<int8_t>(offset);
    // Measured after the append, so it counts just what found room.
    place.varLength = static_cast<int>(std::strlen(match.matchText) - offset);
}

// Walks the escapes of a message without putting anything in. The caller passes the same list of
// reported names for a whole run of messages, so a name missing from several is logged once.
void BotCheckChatMessageIntegrety(std::string_view message, std::vector<std::string>& reported) {
    for (size_t at = message.find(ESCAPE_CHAR); at != std::string_view::npos && at + 1 < message.size();
         at = message.find(ESCAPE_CHAR, at + 1)) {
        const char letter = message[at + 1];
        const size_t end = std::min(message.find(ESCAPE_CHAR, at + 2), message.size());
        const std::string_view payload = message.substr(at + 2, end - (at + 2));
        if (letter == ESCAPE_RANDOM) {
            const bool known = std::ranges::find(randomStrings, payload, &randomString_t::name) != randomStrings.end();
            if (!known && std::ranges::find(reported, payload) == reported.end()) {
                const std::string name{payload};
                BotLogPrintf("%s = {\"%s\"} //MISSING RANDOM\r\n", name.c_str(), name.c_str());
                reported.push_back(name);
            }
        } else if (letter != ESCAPE_VARIABLE) {
            BotPrint(BOTPRINT_FATAL, "BotCheckChatMessageIntegrety: message \"%.*s\" invalid escape char\n",
                     static_cast<int>(message.size()), message.data());
        }
        // Moves to the closing escape, so that the search from the next byte does not take it for
        // an opening one.
        at = end;
    }
}
