// A module that makes the system call which a console line spells out, and prints what came of it:
//
//     ui 33 13 @t 64   prints   = 0 ENTER
//
// An argument is a number, a float such as 2f, floats such as 1,2,3, a 'text, or a zeroed buffer: @ alone, or with
// what to print of it afterwards, which is @t for its text, @i2 for two integers, @f3 for three floats.
#pragma once

#include "runtime/module.h"

constexpr int PROBE_ARGUMENTS = 9;

union probeBuffer_t {
    char text[0x10000];
    int32_t integers[0x4000];
    float floats[0x4000];
};

inline probeBuffer_t probe_buffers[PROBE_ARGUMENTS];

inline intptr_t Probe_Argument(const text_t& word, probeBuffer_t& buffer) {
    Mem_Fill(&buffer, 0, sizeof buffer);
    const char* text = word.chars;
    if (*text == '@') return Module_Word(&buffer);
    if (*text == '\'') return Module_Word(text + 1);

    int commas = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == 'f') return Module_Word(static_cast<float>(Text_ToInt(text)));
        if (*c == ',') buffer.floats[++commas] = static_cast<float>(Text_ToInt(c + 1));
    }
    buffer.floats[0] = static_cast<float>(Text_ToInt(text));
    return commas > 0 ? Module_Word(&buffer) : Text_ToInt(text);
}

inline void Probe_Show(const char* word, const probeBuffer_t& buffer, text_t& line) {
    if (word[0] != '@' || word[1] == '\0') return;
    if (word[1] == 't') line.Add(" ").Add(buffer.text);
    for (int i = 0; i < Text_ToInt(word + 2); ++i)
        line.Add(" ").Add(word[1] == 'i' ? buffer.integers[i] : static_cast<int32_t>(buffer.floats[i]));
}

template <class Call>
bool Probe_Command(const char* name) {
    text_t words[2 + PROBE_ARGUMENTS];
    for (int i = 0; i < 2 + PROBE_ARGUMENTS; ++i) SystemCall(Call::trap_Argv, i, words[i].chars, sizeof words[i].chars);
    if (!Text_Equal(words[0].chars, name)) return false;

    intptr_t a[PROBE_ARGUMENTS];
    for (int i = 0; i < PROBE_ARGUMENTS; ++i) a[i] = Probe_Argument(words[2 + i], probe_buffers[i]);
    const intptr_t number = Text_ToInt(words[1].chars);
    const intptr_t result = Module_CallEngine(number, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);

    text_t line;
    line.Add("= ").Add(static_cast<int32_t>(result));
    for (int i = 0; i < PROBE_ARGUMENTS; ++i) Probe_Show(words[2 + i].chars, probe_buffers[i], line);
    SystemCall(Call::trap_Print, line.Add("\n").chars);
    return true;
}

// Prints a call into the module.
template <class Call>
void Probe_Report(const char* entry, int32_t first, int32_t second) {
    SystemCall(Call::trap_Print, text_t{}.Add(entry).Add(" ").Add(first).Add(" ").Add(second).Add("\n").chars);
}
