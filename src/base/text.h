// Bounded copying, formatting, comparing and splitting of byte strings. Only ASCII letters have a case.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

constexpr size_t MAX_STRING_CHARS = 1024;  // the usual line, terminator included
constexpr size_t MAX_FORMATTED_TEXT = 32000;
constexpr size_t TRUNCATED_TEXT_SIZE = 64;

constexpr bool Char_IsPrintable(int c) {
    return c >= ' ' && c <= '~';
}
constexpr bool Char_IsLower(int c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool Char_IsUpper(int c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool Char_IsAlpha(int c) {
    return Char_IsLower(c) || Char_IsUpper(c);
}
constexpr bool Char_IsDigit(int c) {
    return c >= '0' && c <= '9';
}
constexpr char Char_ToLower(char c) {
    return Char_IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char Char_ToUpper(char c) {
    return Char_IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

// What separates tokens: control bytes (the terminator too), the space, and bytes above 0x7F.
constexpr bool Char_IsBlank(char c) {
    return static_cast<signed char>(c) <= ' ';
}

// The value of a hexadecimal digit of either case; -1 for any other byte.
constexpr int Char_HexValue(char c) {
    if (Char_IsDigit(c)) return c - '0';
    const char lower = Char_ToLower(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// Copies what fits and always terminates; the texts may overlap. A null or empty destination or a null source is fatal.
void Y_strncpyz(std::span<char> dest, const char* source);
void Y_strncpyz(std::span<char> dest, std::string_view source);

// Appends what fits. An unterminated destination is fatal.
void Y_strcat(std::span<char> dest, std::string_view source);

// The text in a fixed field that need not be terminated, as in a file's record.
std::string_view Str_FromField(std::span<const char> field);

// Formats and always terminates. Returns the length, or the buffer's size when the text was cut.
[[gnu::format(NEMRA_PRINTF, 2, 0)]] int Com_vsnprintf(std::span<char> buffer, const char* format, va_list arguments);

// Formats into `dest`, cutting with a warning, and returns the stored length. A result of MAX_FORMATTED_TEXT is fatal.
[[gnu::format(NEMRA_PRINTF, 2, 3)]] int Com_sprintf(std::span<char> dest, const char* format, ...);

// Formats into one of two buffers that are used in turn: at most two results may be used together.
[[gnu::format(NEMRA_PRINTF, 1, 2)]] const char* Str_FormatTemp(const char* format, ...);

// Formats into a string of any length.
[[gnu::format(NEMRA_PRINTF, 1, 2)]] std::string Str_Format(const char* format, ...);
[[gnu::format(NEMRA_PRINTF, 1, 0)]] std::string Str_FormatList(const char* format, va_list arguments);

// The text itself when it fits TRUNCATED_TEXT_SIZE, else its two ends around " ... ".
std::string Str_TruncateMiddle(std::string_view text);

// -1, 0 or 1; null sorts first. Letters fold to lower case and bytes are unsigned.
int Str_CaseCompare(const char* a, const char* b);

// The same over at most `count` bytes, but letters fold to upper case and bytes are signed.
int Str_CaseCompareN(const char* a, const char* b, size_t count);

// With case, over at most `count` signed bytes.
int Str_CompareN(const char* a, const char* b, size_t count);

constexpr bool Str_Equal(std::string_view a, std::string_view b) {
    return a == b;
}
bool Str_EqualNoCase(std::string_view a, std::string_view b);
bool Str_StartsWithNoCase(std::string_view text, std::string_view prefix);
bool Str_EndsWithNoCase(std::string_view text, std::string_view suffix);

// Where `pattern` first occurs, without case; null when it does not.
const char* Str_CaseFind(const char* text, std::string_view pattern);

int Str_CountChar(std::string_view text, char c);

// Change the text in place and return it.
char* Str_ToLower(char* text);
char* Str_ToUpper(char* text);

// A copy in lower case.
std::string Str_Lowered(std::string_view text);

// Splits in place at `separator`; what lies beyond the last slot is dropped, and spare slots point at an empty text.
// Blanks before a field are skipped when the separator is printable. Returns the count, less an empty last field.
int Str_SplitFields(char* text, std::span<char*> fields, char separator);

// The byte behind the `count`-th run of delimiters; `text` itself when there are fewer.
const char* Str_SkipFields(const char* text, int count, std::string_view delimiters);

// The first byte that is not in `set`; null for null.
const char* Str_SkipChars(const char* text, std::string_view set);

// Replaces from left to right until the buffer is full. Returns the number of replacements.
int Str_ReplaceAll(std::string_view pattern, std::string_view replacement, std::span<char> buffer);

// The leading decimal integer behind any white space, wrapped to 32 bits; 0 without one. Use it in place of atoi.
int32_t Str_ToInt(std::string_view text);

// The leading number; 0 without one, and for infinities and NaN. Use it in place of atof.
float Str_ToFloatFinite(const char* text);

// The value of "0x" and hexadecimal digits; -1 for anything else.
int Str_HexToInt(const char* text);

// Whether the whole text is one number.
bool Str_IsFloat(const char* text);
