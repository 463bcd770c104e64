/*
 * Joins the module to the engine and holds its small text helpers. The engine's calls enter
 * through vmMain. In a native build dllEntry must run before any system call, since the pointer
 * that those go through is null until then.
 */
#include "runtime/module.h"

extern "C" MODULE_EXPORT intptr_t vmMain(int32_t call, int32_t first, int32_t second, int32_t third) {
    return Module_Main(call, first, second, third);
}

#ifndef __wasm__
intptr_t (*Module_CallEngine)(intptr_t number, ...);

extern "C" MODULE_EXPORT void dllEntry(decltype(Module_CallEngine) systemCall) {
    Module_CallEngine = systemCall;
}
#endif

int Text_Length(const char* text) {
    int length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

bool Text_Equal(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

int32_t Text_ToInt(const char* text) {
    const bool isNegative = *text == '-';
    // Unsigned, so that a number with too many digits wraps round instead of overflowing.
    uint32_t value = 0;
    for (text += isNegative; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
    return static_cast<int32_t>(isNegative ? -value : value);
}

// One char is kept for the terminator, so at most 255 characters fit.
text_t& text_t::Add(const char* text) {
    while (*text != '\0' && length + 1 < int{sizeof chars}) chars[length++] = *text++;
    chars[length] = '\0';
    return *this;
}

text_t& text_t::Add(int32_t number, int minimumDigits) {
    char digits[sizeof "4294967295"] = {};
    char* first = digits + sizeof digits - 1;
    // Negated as unsigned, so that even -2147483648 yields its digits.
    uint32_t rest = number < 0 ? -static_cast<uint32_t>(number) : number;
    // Digits are filled in from the end backwards: 7 with a minimum of 2 gives "07". The sign is
    // not counted.
    for (; first > digits && (rest > 0 || minimumDigits > 0); rest /= 10, --minimumDigits)
        *--first = static_cast<char>('0' + rest % 10);
    return Add(number < 0 ? "-" : "").Add(first);
}
