/*
 * Reads and edits info strings as flat text, without an index. Info_ReadPair is the shared scanner
 * with which lookup, removal, splitting and printing walk the string, and setting a key is a
 * removal followed by an append. Pairs are views, so they hold only while the text stays in place
 * unchanged.
 */
#include "base/info.h"

#include <cstring>

#include "base/error.h"
#include "base/print.h"
#include "base/text.h"

namespace {

// Takes one backslash, if it is there, and the text up to the next.
std::string_view TakeField(std::string_view& rest) {
    if (rest.starts_with('\\')) rest.remove_prefix(1);
    const std::string_view field = rest.substr(0, rest.find('\\'));
    // The next backslash stays in `rest`. Each call on text that is not empty takes at least one
    // character, so the loops over pairs end.
    rest.remove_prefix(field.size());
    return field;
}

}  // namespace

infoPair_t Info_ReadPair(std::string_view& rest) {
    const std::string_view key = TakeField(rest);
    return {key, TakeField(rest)};
}

const char* Info_ValueForKey(const char* info, std::string_view key) {
    static char values[2][BIG_INFO_STRING_SIZE];
    static int turn;
    if (!info || key.empty()) return "";

    for (std::string_view rest = info; !rest.empty();) {
        const infoPair_t pair = Info_ReadPair(rest);
        if (!Str_EqualNoCase(pair.key, key)) continue;
        if (pair.value.size() >= BIG_INFO_STRING_SIZE) Com_Error(ERROR_DROP, "Info_ValueForKey: oversize infostring");

        // Only a hit takes a buffer, so a result lasts until the second hit after it.
        turn ^= 1;
        Y_strncpyz(values[turn], pair.value);
        return values[turn];
    }
    return "";
}

size_t Info_DeleteKey(char* info, std::string_view key) {
    char* out = info;
    std::string_view rest = info;
    while (!rest.empty()) {
        const char* start = rest.data();
        if (Str_EqualNoCase(Info_ReadPair(rest).key, key)) continue;

        const size_t length = rest.data() - start;
        // `out` never gets ahead of `start`, so the unread text stays whole. Removing a from
        // \a\1\b\2 moves the last four characters to the front and returns 4.
        std::memmove(out, start, length);
        out += length;
    }
    *out = '\0';
    return rest.data() - out;
}

bool Info_SetValueForKey(std::span<char> info, const char* key, const char* value) {
    if (!key) key = "";
    if (!value) value = "";

    if (Str_FromField(info).size() >= info.size()) {
        Com_Printf("^3Info_SetValueForKey(%s): oversize infostring\n", key);
        return false;
    }
    if (*key == '\0' || !Info_IsValidToken(key)) {
        Com_Printf("^3Invalid key name: '%s'\n", key);
        return false;
    }
    if (!Info_IsValidToken(value)) {
        Com_Printf("^3Invalid value name: '%s'\n", value);
        return false;
    }

    // Both texts have passed their checks by now, so a refused key or value leaves the string as
    // it was.
    Info_DeleteKey(info.data(), key);
    if (*value == '\0') return true;

    // Behind a last key that has no value, the new key would be read as that value.
    const std::string_view text = info.data();
    // Leaving out the first character makes the count work with or without a leading backslash.
    // \a\1 has one more and is complete; \a has none, so b is added as \\b\2 and a reads as empty.
    const bool endsInKey = !text.empty() && Str_CountChar(text.substr(1), '\\') % 2 == 0;
    const std::string pair = Str_Format("%s\\%s\\%s", endsInKey ? "\\" : "", key, value);
    if (text.size() + pair.size() >= info.size()) {
        Com_Printf("^3Info string length exceeded for key '%s'\n", key);
        return false;
    }
    Y_strcat(info, pair);
    return true;
}

std::vector<infoPair_t> Info_Tokenize(std::string_view info) {
    std::vector<infoPair_t> pairs;
    for (size_t key; (key = info.find_first_not_of('\\')) != std::string_view::npos;) {
        info.remove_prefix(key);
        pairs.push_back(Info_ReadPair(info));
    }
    return pairs;
}

std::string_view Info_TokenizedValue(std::span<const infoPair_t> pairs, std::string_view key) {
    for (const infoPair_t& pair : pairs) {
        if (Str_EqualNoCase(pair.key, key)) return pair.value;
    }
    return "";
}

bool Info_IsValidText(std::string_view text) {
    return text.find_first_of("\";") == std::string_view::npos;
}

bool Info_IsValidToken(std::string_view text) {
    return text.find_first_of("\";\\") == std::string_view::npos;
}

void Info_Print(std::string_view info) {
    // An empty key ends the listing, even when more pairs follow it.
    for (infoPair_t pair; !(pair = Info_ReadPair(info)).key.empty();) {
        const std::string value{pair.value.empty() ? "MISSING VALUE" : pair.value};
        Com_Printf("%-20s %s\n", std::string{pair.key}.c_str(), value.c_str());
    }
}
