/*
 * Copies, formats, compares and splits byte strings within the sizes that callers state. The copy
 * from a terminated text and the append both end in the copy from a view, which does the cutting
 * and terminating. The three ordered comparisons share one loop and differ in how they weigh a
 * byte and how far they look.
 */
#include "base/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/error.h"
#include "base/print.h"

namespace {

// Orders two terminated texts by the values that `weigh` gives their bytes.
template <class Weigh>
int Compare(const char* a, const char* b, size_t count, Weigh weigh) {
    // Two nulls are equal; a lone null gives -1 as `a` and 1 as `b`.
    if (!a || !b) return (a != nullptr) - (b != nullptr);
    for (size_t i = 0; i < count; ++i) {
        const int difference = weigh(a[i]) - weigh(b[i]);
        if (difference != 0) return difference < 0 ? -1 : 1;
        // Equal weights mean that `b` ends here as well, so neither text is read past its
        // terminator.
        if (a[i] == '\0') break;
    }
    return 0;
}

bool IsOneOf(char c, std::string_view set) {
    // The terminator never matches, so scans over a set stop at the end of the text.
    return c != '\0' && set.find(c) != std::string_view::npos;
}

}  // namespace

void Y_strncpyz(std::span<char> dest, const char* source) {
    if (!dest.data()) Com_Error(ERROR_FATAL, "Y_strncpyz: NULL dest");
    if (!source) Com_Error(ERROR_FATAL, "Y_strncpyz: NULL src");

    // Looks no further than `dest` can hold, so a longer source need not be terminated.
    size_t length = 0;
    while (length + 1 < dest.size() && source[length] != '\0') ++length;
    Y_strncpyz(dest, std::string_view{source, length});
}

void Y_strncpyz(std::span<char> dest, std::string_view source) {
    if (dest.empty()) Com_Error(ERROR_FATAL, "Y_strncpyz: destsize < 1");

    const size_t length = std::min(source.size(), dest.size() - 1);
    // An empty view may hold a null pointer, which memmove must not get even for zero bytes.
    if (length > 0) std::memmove(dest.data(), source.data(), length);
    dest[length] = '\0';
}

void Y_strcat(std::span<char> dest, std::string_view source) {
    const size_t length = Str_FromField(dest).size();
    // Without a terminator the length equals the size of the field. An empty `dest` is caught here
    // too, as 0 >= 0.
    if (length >= dest.size()) Com_Error(ERROR_FATAL, "Y_strcat: already overflowed");
    Y_strncpyz(dest.subspan(length), source);
}

std::string_view Str_FromField(std::span<const char> field) {
    const std::string_view whole{field.data(), field.size()};
    return whole.substr(0, whole.find('\0'));
}

int Com_vsnprintf(std::span<char> buffer, const char* format, va_list arguments) {
    const int size = static_cast<int>(buffer.size());
    const int length = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    if (length >= 0 && length < size) return length;

    // A formatting error leaves an empty text and a cut one keeps its start. Both return the size,
    // so a caller needs just one test, `>= size`.
    if (size > 0) buffer[length < 0 ? 0 : size - 1] = '\0';
    return size;
}

int Com_sprintf(std::span<char> dest, const char* format, ...) {
    if (!dest.data()) Com_Error(ERROR_FATAL, "Com_sprintf: NULL dest");

    // Formatting elsewhere first lets `dest` be one of the arguments.
    char text[MAX_FORMATTED_TEXT];
    va_list arguments;
    va_start(arguments, format);
    const size_t length = Com_vsnprintf(text, format, arguments);
    va_end(arguments);

    if (length >= sizeof text) Com_Error(ERROR_FATAL, "Com_sprintf: overflowed bigbuffer");
    if (length >= dest.size()) Com_Printf("^3Com_sprintf: overflow of %zu in %zu\n", length, dest.size());
    Y_strncpyz(dest, std::string_view{text, length});
    return static_cast<int>(std::min(length, dest.size() - 1));
}

const char* Str_FormatTemp(const char* format, ...) {
    static char buffers[2][MAX_FORMATTED_TEXT];
    static int turn;
    turn ^= 1;

    va_list arguments;
    va_start(arguments, format);
    Com_vsnprintf(buffers[turn], format, arguments);
    va_end(arguments);
    return buffers[turn];
}

std::string Str_Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = Str_FormatList(format, arguments);
    va_end(arguments);
    return text;
}

std::string Str_FormatList(const char* format, va_list arguments) {
    va_list measured;
    // Measuring uses up its argument list, so it gets a copy and the second pass still finds the
    // original at its start.
    va_copy(measured, arguments);
    std::string text(std::max(std::vsnprintf(nullptr, 0, format, measured), 0), '\0');
    va_end(measured);
    // The extra byte is the string's own terminator, which is overwritten with the same '\0'.
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

std::string Str_TruncateMiddle(std::string_view text) {
    constexpr size_t HEAD = 28;
    constexpr size_t TAIL = 29;
    if (text.size() < TRUNCATED_TEXT_SIZE) return std::string{text};
    // 28 + 5 + 29 gives 62 bytes, which fits TRUNCATED_TEXT_SIZE with its terminator.
    return std::string{text.substr(0, HEAD)}.append(" ... ").append(text.substr(text.size() - TAIL));
}

int Str_CaseCompare(const char* a, const char* b) {
    return Compare(a, b, SIZE_MAX, [](char c) { return static_cast<unsigned char>(Char_ToLower(c)); });
}

int Str_CaseCompareN(const char* a, const char* b, size_t count) {
    // The direction of folding decides where the bytes between 'Z' and 'a' sort: '_' (95) comes
    // after 'A' (65) here, but before 'a' (97) in Str_CaseCompare. Lists sorted by one must not be
    // searched with the other.
    return Compare(a, b, count, [](char c) { return static_cast<signed char>(Char_ToUpper(c)); });
}

int Str_CompareN(const char* a, const char* b, size_t count) {
    return Compare(a, b, count, [](char c) { return static_cast<signed char>(c); });
}

bool Str_EqualNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return x == y || Char_ToLower(x) == Char_ToLower(y); });
}

bool Str_StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return Str_EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool Str_EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && Str_EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

const char* Str_CaseFind(const char* text, std::string_view pattern) {
    for (std::string_view rest = text;; rest.remove_prefix(1)) {
        // Tried before the test for the end, so an empty pattern is found even in an empty text.
        if (Str_StartsWithNoCase(rest, pattern)) return rest.data();
        if (rest.empty()) return nullptr;
    }
}

int Str_CountChar(std::string_view text, char c) {
    return static_cast<int>(std::ranges::count(text, c));
}

char* Str_ToLower(char* text) {
    for (char* c = text; *c; ++c) *c = Char_ToLower(*c);
    return text;
}

char* Str_ToUpper(char* text) {
    for (char* c = text; *c; ++c) *c = Char_ToUpper(*c);
    return text;
}

std::string Str_Lowered(std::string_view text) {
    std::string lowered{text};
    for (char& c : lowered) c = Char_ToLower(c);
    return lowered;
}

int Str_SplitFields(char* text, std::span<char*> fields, char separator) {
    // The end must be found before the loop below writes terminators into the text.
    std::ranges::fill(fields, text + std::strlen(text));

    size_t count = 0;
    // With a space as separator a run of spaces parts two fields only once, because the blanks
    // before a field are skipped.
    for (char* next = text; next && count < fields.size();) {
        while (separator >= ' ' && *next != '\0' && Char_IsBlank(*next)) ++next;
        fields[count++] = next;
        next = std::strchr(next, separator);
        if (next) *next++ = '\0';
    }
    // "a,b," is cut into "a", "b" and "", and counts 2. Just one empty field is taken off, so
    // "a,,," counts 3.
    if (count > 0 && *fields[count - 1] == '\0') --count;
    return static_cast<int>(count);
}

const char* Str_SkipFields(const char* text, int count, std::string_view delimiters) {
    const char* next = text;
    for (; count > 0; --count) {
        while (*next != '\0' && !IsOneOf(*next, delimiters)) ++next;
        // A text that ends before the wanted run gives its start, not its end. With a space as
        // delimiter and a count of 2, "a b c" gives "c", but "a b" gives "a b".
        if (*next == '\0') return text;
        next = Str_SkipChars(next, delimiters);
    }
    return next;
}

const char* Str_SkipChars(const char* text, std::string_view set) {
    while (text && IsOneOf(*text, set)) ++text;
    return text;
}

int Str_ReplaceAll(std::string_view pattern, std::string_view replacement, std::span<char> buffer) {
    if (pattern.empty()) return 0;

    std::string text{Str_FromField(buffer)};
    int count = 0;
    // The search goes on behind the inserted text, so a replacement that contains the pattern is
    // not replaced again and the loop ends.
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + replacement.size())) {
        // `>=` keeps one byte for the terminator: a buffer of 8 takes results of up to 7 bytes.
        if (text.size() - pattern.size() + replacement.size() >= buffer.size()) break;
        text.replace(at, pattern.size(), replacement);
        ++count;
    }
    Y_strncpyz(buffer, text);
    return count;
}

int32_t Str_ToInt(std::string_view text) {
    // For a text of white space alone the search gives npos, which min turns into the whole
    // length.
    text.remove_prefix(std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size()));
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);

    // Unsigned, because overflow must wrap: "4294967297" gives 1, and "-2147483648" gives
    // INT32_MIN.
    uint32_t value = 0;
    for (const char c : text) {
        if (!Char_IsDigit(c)) break;
        value = value * 10 + (c - '0');
    }
    return static_cast<int32_t>(negative ? 0 - value : value);
}

float Str_ToFloatFinite(const char* text) {
    const double value = std::strtod(text, nullptr);
    // NaN fails every comparison and so gives 0, as does a finite double too large for a float,
    // such as 1e39.
    return std::fabs(value) <= std::numeric_limits<float>::max() ? static_cast<float>(value) : 0;
}

int Str_HexToInt(const char* text) {
    if (!text || text[0] != '0' || text[1] != 'x' || text[2] == '\0') return -1;

    uint32_t value = 0;
    for (const char c : std::string_view{text + 2}) {
        if (Char_HexValue(c) < 0) return -1;
        // Beyond eight digits the upper ones are shifted out, and values from 0x80000000 up are
        // returned as negative numbers.
        value = value * 16 + Char_HexValue(c);
    }
    return static_cast<int>(value);
}

bool Str_IsFloat(const char* text) {
    char* end = nullptr;
    std::strtod(text, &end);
    // The first test is needed for an empty text, where strtod leaves `end` on the terminator.
    return *text != '\0' && *end == '\0';
}
