// What the preprocessor's files share. Each step tells whether it succeeded, and has printed why not.
#pragma once

#include "botlib/script/source.h"

// A token as it is written: no directive runs and no define expands.
bool Precomp_ReadSourceToken(precompSource_t& source, parseToken_t& token);

// The same, but only from the current line, which a backslash continues.
bool Precomp_ReadLine(precompSource_t& source, parseToken_t& token);

inline void Precomp_UnreadSourceToken(precompSource_t& source, parseToken_t token) {
    source.unread.push_back(std::move(token));
}

// Runs the directive behind a '#' or a '$'.
bool Precomp_RunDirective(precompSource_t& source, char sign);

// Ends the innermost condition, if the current file has one.
std::optional<precompIndent_t> Precomp_PopIndent(precompSource_t& source);

// The directives that make and remove defines.
bool Precomp_Define(precompSource_t& source);
bool Precomp_Undefine(precompSource_t& source);

// Reads the define's arguments and puts its expansion in front of what is unread.
bool Precomp_Expand(precompSource_t& source, const std::string& name, const precompDefine_t& define);

// Only the part that was asked for means anything.
struct precompValue_t {
    int32_t intValue = 0;
    float floatValue = 0;
};

enum arithmetic_t { IN_INTEGERS, IN_FLOATS };

// The value of the tokens as an expression; defines must have been expanded.
bool Precomp_EvaluateTokens(precompSource_t& source, std::span<const parseToken_t> tokens, arithmetic_t arithmetic,
                            precompValue_t& result);

// The expression in the rest of the line, and the one in the parentheses that follow.
bool Precomp_Evaluate(precompSource_t& source, arithmetic_t arithmetic, precompValue_t& result);
bool Precomp_DollarEvaluate(precompSource_t& source, arithmetic_t arithmetic, precompValue_t& result);
