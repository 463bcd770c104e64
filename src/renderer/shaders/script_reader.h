// The words, numbers and waves of one shader's script.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>

#include "base/parse.h"
#include "base/text.h"
#include "renderer/shaders/building.h"

struct scriptReader_t {
    const char* cursor;
    bool isExtended;
    shaderWork_t& shader;
};

// A row of a table of keywords.
template <class T>
struct keyword_t {
    std::string_view word;
    T value;
};

template <class T, size_t COUNT>
std::optional<T> Script_LookUp(const keyword_t<T> (&table)[COUNT], std::string_view word) {
    for (const keyword_t<T>& row : table) {
        if (Str_EqualNoCase(row.word, word)) return row.value;
    }
    return std::nullopt;
}

// Prints "WARNING: ", the text, and " in shader '<name>'".
[[gnu::format(NEMRA_PRINTF, 2, 3)]] void Script_Warn(const scriptReader_t& script, const char* format, ...);

// The next word of the line. At its end it is empty, however often it is asked for.
std::string Script_NextArgument(scriptReader_t& script);

// Reads as many numbers as the line has; false, after the warning that `what` is missing, when those are too few.
bool Script_ReadNumbers(scriptReader_t& script, std::initializer_list<float*> numbers, const char* what);

// Function, base, amplitude, phase and frequency.
bool Shader_ReadWaveParms(scriptReader_t& script, waveParms_t& wave, const char* what = "waveform parm");

// "( x y z )"
bool Shader_ReadVec3(scriptReader_t& script, vector3_t& vector);

// From behind the opening brace to behind the closing one. False when the shader must fail.
bool Shader_ReadStage(scriptReader_t& script, stageRecord_t& stage);

// "( ... )" behind "if" or "elif"; none, after a warning, when it is malformed.
std::optional<bool> Shader_ReadCondition(scriptReader_t& script);
