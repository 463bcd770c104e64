/*
 * Takes words from one line of a shader's script and turns them into numbers, waves and vectors.
 * All of it rests on Script_NextArgument, which does not leave the line, so a short line shows up
 * as an empty word and not as the next line's keyword.
 */
#include "renderer/shaders/script_reader.h"

#include "renderer/imports.h"

namespace {

constexpr keyword_t<waveFunc_t> WAVE_FUNCTIONS[] = {
    {"sin", WAVE_SIN},           {"square", WAVE_SQUARE}, {"triangle", WAVE_TRIANGLE},
    {"sawtooth", WAVE_SAWTOOTH}, {"noise", WAVE_NOISE},   {"inversesawtooth", WAVE_INVERSE_SAWTOOTH},
};

// An unknown name gives a warning and a sine.
waveFunc_t Shader_WaveFuncByName(const scriptReader_t& script, const std::string& name) {
    const std::optional<waveFunc_t> function = Script_LookUp(WAVE_FUNCTIONS, name);
    if (!function) Script_Warn(script, "invalid genfunc name '%s'", name.c_str());
    return function.value_or(WAVE_SIN);
}

bool ReadParenthesis(scriptReader_t& script, std::string_view parenthesis) {
    if (Script_NextArgument(script) == parenthesis) return true;
    Script_Warn(script, "missing parenthesis");
    return false;
}

}  // namespace

void Script_Warn(const scriptReader_t& script, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Formatted first and then passed on as an argument, so a percent sign in a script's word is
    // not taken for a format.
    const std::string text = Str_FormatList(format, arguments);
    va_end(arguments);
    ri.Printf(PRINTLEVEL_WARNING, "WARNING: %s in shader '%s'\n", text.c_str(), script.shader.name);
}

std::string Script_NextArgument(scriptReader_t& script) {
    const char* cursor = script.cursor;
    const char* word = Parse_NextTokenExt(cursor, false);
    // The parser moved a copy of the cursor. Dropping that copy when there was no word is what
    // holds the reader at the line's end.
    if (*word) script.cursor = cursor;
    return word;
}

// Numbers before the missing one are already stored, and the rest keep their values: "1 2" for a
// vector sets x and y and leaves z.
bool Script_ReadNumbers(scriptReader_t& script, std::initializer_list<float*> numbers, const char* what) {
    for (float* number : numbers) {
        const std::string word = Script_NextArgument(script);
        if (word.empty()) {
            Script_Warn(script, "missing %s", what);
            return false;
        }
        *number = Str_ToFloatFinite(word.c_str());
    }
    return true;
}

bool Shader_ReadWaveParms(scriptReader_t& script, waveParms_t& wave, const char* what) {
    const std::string function = Script_NextArgument(script);
    if (!function.empty()) wave.function = Shader_WaveFuncByName(script, function);
    return Script_ReadNumbers(script, {&wave.base, &wave.amplitude, &wave.phase, &wave.frequency}, what);
}

bool Shader_ReadVec3(scriptReader_t& script, vector3_t& vector) {
    return ReadParenthesis(script, "(") &&
           Script_ReadNumbers(script, {&vector.x, &vector.y, &vector.z}, "vector element") &&
           ReadParenthesis(script, ")");
}
