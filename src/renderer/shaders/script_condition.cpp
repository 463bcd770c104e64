/*
 * Decides whether the condition behind an if or elif holds. Shader_ReadCondition takes the opening
 * parenthesis, then reads comparisons and joins their results until one ends at the closing
 * parenthesis. Each comparison also reports the token that ended it, which is how the loop learns
 * whether to go on. A malformed condition prints a warning and gives nothing, which the caller
 * must not take for false.
 */
#include <compare>

#include "renderer/imports.h"
#include "renderer/shaders/script_reader.h"
#include "renderer/state.h"

namespace {

struct operand_t {
    std::string text;
    bool isQuoted;
};

std::string Shader_VariableValue(const char* name) {
    if (Str_EqualNoCase(name, "vid_width")) return std::to_string(video.config.render_width);
    if (Str_EqualNoCase(name, "vid_height")) return std::to_string(video.config.render_height);
    return ri.Cvar_GetStringValue(name);
}

// Keeps the whole condition on one line.
typedToken_t NextOnLine(scriptReader_t& script) {
    return Parse_NextTypedToken(script.cursor, false);
}

// An unquoted word that starts with $ gives the variable's value, still as an unquoted operand; in
// quotes the $ is plain text.
std::optional<operand_t> ReadOperand(scriptReader_t& script, const char* side) {
    const typedToken_t token = NextOnLine(script);
    if (token.type == TK_STRING) return operand_t{token.text, true};
    if (token.type == TK_WORD)
        return operand_t{token.text[0] == '$' ? Shader_VariableValue(token.text + 1) : token.text, false};

    ri.Printf(PRINTLEVEL_WARNING, "WARNING: expecting %s for condition in shader %s\n", side, script.shader.name);
    return std::nullopt;
}

// One quoted side is enough to compare as text: "10" > 9 is false, as the character 1 comes before
// 9, while 10 > 9 is true.
bool Compare(const operand_t& left, tokenType_t relation, const operand_t& right) {
    const std::strong_ordering order = left.isQuoted || right.isQuoted ? left.text.compare(right.text) <=> 0
                                                                       : Str_ToInt(left.text) <=> Str_ToInt(right.text);
    switch (relation) {
    case TK_EQ: return std::is_eq(order);
    case TK_NE: return std::is_neq(order);
    case TK_GT: return std::is_gt(order);
    case TK_GE: return std::is_gteq(order);
    case TK_LT: return std::is_lt(order);
    default: return std::is_lteq(order);
    }
}

bool IsRelation(tokenType_t type) {
    return type >= TK_EQ && type <= TK_LE;
}

bool EndsComparison(tokenType_t type) {
    return type == TK_OROR || type == TK_ANDAND || type == TK_RPAREN;
}

struct comparison_t {
    bool holds;
    tokenType_t end;  // the token that followed it
};

std::optional<comparison_t> ReadComparison(scriptReader_t& script) {
    const std::optional<operand_t> left = ReadOperand(script, "lvalue");
    if (!left) return std::nullopt;

    const typedToken_t relation = NextOnLine(script);
    // An operand alone holds when its text, if quoted, is not empty, or else when its number is
    // not zero.
    if (EndsComparison(relation.type))
        return comparison_t{left->isQuoted ? !left->text.empty() : Str_ToInt(left->text) != 0, relation.type};
    if (!IsRelation(relation.type)) {
        ri.Printf(PRINTLEVEL_WARNING, "WARNING: unexpected operator '%s' for comparison in shader %s\n", relation.text,
                  script.shader.name);
        return std::nullopt;
    }

    const std::optional<operand_t> right = ReadOperand(script, "rvalue");
    if (!right) return std::nullopt;
    const tokenType_t end = NextOnLine(script).type;
    if (EndsComparison(end)) return comparison_t{Compare(*left, relation.type, *right), end};

    ri.Printf(PRINTLEVEL_WARNING, "WARNING: expecting ')' in shader %s\n", script.shader.name);
    return std::nullopt;
}

}  // namespace

std::optional<bool> Shader_ReadCondition(scriptReader_t& script) {
    if (NextOnLine(script).type != TK_LPAREN) {
        ri.Printf(PRINTLEVEL_WARNING, "WARNING: expecting '(' in '%s'\n", script.shader.name);
        return std::nullopt;
    }

    // Strictly from left to right: "&&" binds no tighter than "||".
    bool holds = false;
    // Starting from false joined by "||" lets the first comparison decide alone.
    for (tokenType_t joint = TK_OROR; joint != TK_RPAREN;) {
        const std::optional<comparison_t> comparison = ReadComparison(script);
        if (!comparison) {
            ri.Printf(PRINTLEVEL_WARNING, "WARNING: error parsing condition in '%s'\n", script.shader.name);
            return std::nullopt;
        }
        // So 1 || 0 && 0 is false here, where C would give true. Each comparison is read before it
        // is joined, even one that cannot change the result, so the cursor ends up behind the
        // closing parenthesis.
        holds = joint == TK_OROR ? holds || comparison->holds : holds && comparison->holds;
        joint = comparison->end;
    }
    return holds;
}
