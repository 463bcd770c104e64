#pragma once

#include <string>

#include "botlib/script/source.h"

// All tokens of a text, each followed by a blank.
inline std::string TokensOf(std::string_view text) {
    precompSource_t source = Precomp_LoadSourceMemory(text, "test");
    std::string tokens;
    for (parseToken_t token; Precomp_ReadToken(source, token);) tokens += token.text + ' ';
    return tokens;
}
