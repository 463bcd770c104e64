// The expressions of #if and of the evaluating directives.
#include <span>

#include "base/scalar.h"
#include "botlib/script/preprocessor.h"

namespace {

// The limit is tested before each push, so the 64th value is taken and the 65th is an error.
constexpr size_t MAX_VALUES = 64;
constexpr size_t MAX_OPERATORS = 64;
// Must stay above every binary priority and be used by no binary operator, since IsUnary goes by
// this number alone.
constexpr int UNARY_PRIORITY = 16;
constexpr int SHIFT_MASK = 31;

using tokens_t = std::vector<parseToken_t>;

// Parentheses are not stored themselves; the depth at which an operator was read is all that is
// left of them.
struct operator_t {
    int32_t symbol;  // a punctuation_t
    int priority;
    int depth;  // of parentheses

    bool IsUnary() const { return priority == UNARY_PRIORITY; }
};

// Parse fills both lists in reading order, then Reduce shrinks them one operator at a time. A
// binary operator stands between two values and a unary one before its value, and Reduce relies on
// that to find operands by counting.
struct expression_t {
    precompSource_t& source;
    arithmetic_t arithmetic;
    std::vector<precompValue_t> values;
    std::vector<operator_t> operators;

    // While it is read.
    int depth = 0;
    // Decides what may come next: a binary operator needs it set, a value or a unary operator
    // needs it clear. It also tells a subtraction from a minus sign.
    bool afterValue = false;
    // A minus sign has been read and waits for its number. AddValue applies it at once, so a sign
    // does not become an operator, and "-(1)" or "- -1" is refused.
    bool negative = false;

    // While it is worked out: what stood before a '?' that waits for its ':'.
    std::optional<bool> condition;

    bool Fail(const char* message) const { return Precomp_SourceError(source, "%s in #if/#elif", message); }
};

// 0 for what is no operator.
int Precomp_OperatorPriority(int32_t symbol) {
    // A higher number binds tighter. '?' and ':' share the lowest one, which makes them group from
    // the left in Reduce.
    switch (symbol) {
    case PUNCT_BIT_NOT:
    case PUNCT_NOT: return UNARY_PRIORITY;
    case PUNCT_TIMES:
    case PUNCT_DIVIDE:
    case PUNCT_REMAINDER: return 15;
    case PUNCT_PLUS:
    case PUNCT_MINUS: return 14;
    case PUNCT_SHIFT_RIGHT:
    case PUNCT_SHIFT_LEFT: return 13;
    case PUNCT_GREATER_EQUAL:
    case PUNCT_LESS_EQUAL:
    case PUNCT_GREATER:
    case PUNCT_LESS: return 12;
    case PUNCT_EQUAL:
    case PUNCT_NOT_EQUAL: return 11;
    case PUNCT_BIT_AND: return 10;
    case PUNCT_BIT_XOR: return 9;
    case PUNCT_BIT_OR: return 8;
    case PUNCT_AND: return 7;
    case PUNCT_OR: return 6;
    case PUNCT_QUESTION:
    case PUNCT_COLON: return 5;
    default: return 0;
    }
}

bool NeedsIntegers(int32_t symbol) {
    // The range check relies on '&', '|', '^' and '~' standing together in punctuation_t. '!'
    // comes right after them and stays allowed on floats.
    return symbol == PUNCT_SHIFT_RIGHT || symbol == PUNCT_SHIFT_LEFT || symbol == PUNCT_REMAINDER ||
           (symbol >= PUNCT_BIT_AND && symbol <= PUNCT_BIT_NOT);
}

precompValue_t Truth(bool value) {
    // Both fields are set, so the result can be used in either arithmetic.
    return {value, static_cast<float>(value)};
}

bool AddValue(expression_t& expression, precompValue_t value) {
    if (expression.afterValue) return expression.Fail("syntax error");
    if (expression.values.size() == MAX_VALUES) return Precomp_SourceError(expression.source, "out of value space");

    // Both fields are negated because either may be used later. Wrapping matters for 2147483648,
    // which is stored as -2147483648: its negation comes out as the same value, so "-2147483648"
    // reads correctly.
    if (expression.negative) value = {Math_WrapSubtract(0, value.intValue), -value.floatValue};
    expression.values.push_back(value);
    expression.negative = false;
    expression.afterValue = true;
    return true;
}

// Takes "defined NAME" or "defined ( NAME )" off the tokens.
bool AddDefinedTest(expression_t& expression, std::span<const parseToken_t>& tokens) {
    // A test yields a value, so it may not follow another value; a minus sign before it is refused
    // as well.
    if (expression.afterValue || expression.negative) return expression.Fail("syntax error");
    if (tokens[0].text != "defined") {
        return Precomp_SourceError(expression.source, "undefined name %s in #if/#elif", tokens[0].text.c_str());
    }

    const bool parenthesised = tokens.size() > 1 && tokens[1].Is(PUNCT_OPEN_PARENTHESIS);
    const size_t name = parenthesised ? 2 : 1;
    if (name >= tokens.size() || tokens[name].type != TOKEN_NAME) return expression.Fail("defined without name");

    // Index of the last token of the test: 1 for "defined X" and 3 for "defined ( X )".
    const size_t last = name + parenthesised;
    if (parenthesised && (last >= tokens.size() || !tokens[last].Is(PUNCT_CLOSE_PARENTHESIS))) {
        return expression.Fail("defined without )");
    }
    const bool isDefined = expression.source.defines.contains(tokens[name].text);
    // The last token of the test stays at the front, because the loop in Parse drops one token
    // after each round.
    tokens = tokens.subspan(last);
    return AddValue(expression, Truth(isDefined));
}

bool AddOperator(expression_t& expression, const parseToken_t& token) {
    const precompSource_t& source = expression.source;
    // The current depth is kept with the operator, as the parentheses around it are gone by the
    // time it is applied.
    const operator_t added = {token.subtype, Precomp_OperatorPriority(token.subtype), expression.depth};
    const char* text = token.text.c_str();

    if (expression.arithmetic == IN_FLOATS && NeedsIntegers(added.symbol)) {
        return Precomp_SourceError(source, "illigal operator %s on floating point operands", text);
    }
    if (token.Is(PUNCT_INCREMENT) || token.Is(PUNCT_DECREMENT)) {
        expression.Fail("++ or -- used");
    } else if (added.priority == 0) {
        return Precomp_SourceError(source, "invalid operator %s in #if/#elif", text);
    } else if (added.IsUnary() && expression.afterValue) {
        return expression.Fail("! or ~ after value");
    } else if (!added.IsUnary() && !expression.afterValue) {
        return Precomp_SourceError(source, "operator %s after operator in #if/#elif", text);
    }

    if (expression.operators.size() == MAX_OPERATORS) return Precomp_SourceError(source, "out of operator space");
    expression.operators.push_back(added);
    // A value or a unary operator has to follow now, which is why "!!1" is accepted and "1 * / 2"
    // is not.
    expression.afterValue = false;
    return true;
}

bool AddPunctuation(expression_t& expression, const parseToken_t& token) {
    if (expression.negative) return expression.Fail("misplaced minus sign");

    if (token.Is(PUNCT_OPEN_PARENTHESIS)) {
        ++expression.depth;
    } else if (token.Is(PUNCT_CLOSE_PARENTHESIS)) {
        // Compares the depth from before the decrement, so a ')' without an open '(' is caught at
        // once.
        if (expression.depth-- == 0) return Precomp_SourceError(expression.source, "too many ) in #if/#elsif");
    } else if (token.Is(PUNCT_MINUS) && !expression.afterValue) {
        // A minus where a value is expected is a sign. In "3 - -2" the first one follows a value
        // and is a subtraction, the second belongs to the 2, and the result is 5.
        expression.negative = true;
    } else {
        return AddOperator(expression, token);
    }
    return true;
}

bool Parse(expression_t& expression, std::span<const parseToken_t> tokens) {
    for (; !tokens.empty(); tokens = tokens.subspan(1)) {
        // The reference is to the token itself, not to the span, so it still names the same token
        // after AddDefinedTest has moved the span on.
        const parseToken_t& token = tokens[0];
        if (token.type == TOKEN_NAME && !AddDefinedTest(expression, tokens)) return false;
        if (token.type == TOKEN_NUMBER &&
            !AddValue(expression, {static_cast<int32_t>(token.intValue), token.floatValue}))
            return false;
        if (token.type == TOKEN_PUNCTUATION && !AddPunctuation(expression, token)) return false;
        if (token.type != TOKEN_NAME && token.type != TOKEN_NUMBER && token.type != TOKEN_PUNCTUATION) {
            return Precomp_SourceError(expression.source, "unknown %s in #if/#elif", token.text.c_str());
        }
    }
    // Also refuses an expression without any token, so at least one value exists when this
    // succeeds.
    if (!expression.afterValue) return expression.Fail("trailing operator");
    return expression.depth == 0 || expression.Fail("too many (");
}

// What integers and floats have in common. Integers are worked in 64 bits, and wrap when they are stored.
template <class Number>
Number Combine(int32_t symbol, Number a, Number b) {
    // Comparisons and logic give 1 or 0. Both operands have been worked out by then, so "0 && 1 /
    // 0" still fails on the division. In 64 bits -2147483648 / -1 is 2147483648, which wraps to
    // -2147483648 when stored, where a 32-bit division would overflow.
    switch (symbol) {
    case PUNCT_NOT: return a == 0;
    case PUNCT_TIMES: return a * b;
    case PUNCT_DIVIDE: return a / b;
    case PUNCT_PLUS: return a + b;
    case PUNCT_MINUS: return a - b;
    case PUNCT_AND: return a != 0 && b != 0;
    case PUNCT_OR: return a != 0 || b != 0;
    case PUNCT_GREATER_EQUAL: return a >= b;
    case PUNCT_LESS_EQUAL: return a <= b;
    case PUNCT_EQUAL: return a == b;
    case PUNCT_NOT_EQUAL: return a != b;
    case PUNCT_GREATER: return a > b;
    case PUNCT_LESS: return a < b;
    default: return a;
    }
}

int64_t CombineIntegers(int32_t symbol, int64_t a, int64_t b) {
    switch (symbol) {
    case PUNCT_BIT_NOT: return ~a;
    case PUNCT_REMAINDER: return a % b;
    case PUNCT_SHIFT_RIGHT: return a >> (b & SHIFT_MASK);
    // Only the low five bits of the count are used: 1 << 33 shifts by 1 and gives 2. 1 << 31 is
    // 2147483648 here and wraps to -2147483648 in the result.
    case PUNCT_SHIFT_LEFT: return a << (b & SHIFT_MASK);
    case PUNCT_BIT_AND: return a & b;
    case PUNCT_BIT_OR: return a | b;
    case PUNCT_BIT_XOR: return a ^ b;
    default: return Combine(symbol, a, b);
    }
}

bool IsZero(const expression_t& expression, precompValue_t value) {
    // Apply updates only the field of the chosen arithmetic, so the other one may be stale and
    // must not be looked at.
    return expression.arithmetic == IN_INTEGERS ? value.intValue == 0 : value.floatValue == 0;
}

// "a ? b : c" is two operators that group from the left: the '?' keeps b, and the ':' may put c in its place.
bool Apply(expression_t& expression, int32_t symbol, precompValue_t& left, precompValue_t right) {
    if (symbol == PUNCT_QUESTION) {
        // There is one place for a waiting condition, so a second '?' that is applied before the
        // ':' of the first is an error.
        if (expression.condition) return expression.Fail("? after ?");
        expression.condition = !IsZero(expression, left);
        // With 0 ? 2 : 3 the condition is stored as false and 2 takes the place of the 0; the ':'
        // then puts 3 there. Because of the grouping from the left, 1 ? 2 : 0 ? 3 : 4 gives 3: the
        // first pair leaves 2, which is the condition of the second.
        left = right;
    } else if (symbol == PUNCT_COLON) {
        if (!expression.condition) return expression.Fail(": without ?");
        if (!*expression.condition) left = right;
        expression.condition.reset();
    } else if ((symbol == PUNCT_DIVIDE || symbol == PUNCT_REMAINDER) && IsZero(expression, right)) {
        return expression.Fail("divide by zero");
    } else if (expression.arithmetic == IN_INTEGERS) {
        left.intValue = static_cast<int32_t>(CombineIntegers(symbol, left.intValue, right.intValue));
    } else {
        left.floatValue = Combine(symbol, left.floatValue, right.floatValue);
    }
    return true;
}

bool BindsTighter(const operator_t& next, const operator_t& current) {
    // Deeper parentheses win whatever the priorities, so in "2 * (3 + 4)" the '+' goes first.
    if (next.depth != current.depth) return next.depth > current.depth;
    // A unary operator goes before the one to its left even at equal priority, because it stands
    // between that one and its operand: in "!~0" the '~' is applied first.
    return next.priority > current.priority || next.IsUnary();
}

// Applies the first operator whose operands are ready.
bool Reduce(expression_t& expression) {
    auto& operators = expression.operators;
    auto& values = expression.values;

    auto chosen = operators.begin();
    size_t left = 0;
    // Moves right for as long as the next operator binds tighter. Each binary operator passed has
    // one value before it, so their number is the index of the left operand. In "1 + 2 * 3" the
    // walk passes the '+', left is 1, and 2 * 3 becomes 6 before the sum is taken.
    for (; chosen + 1 != operators.end() && BindsTighter(chosen[1], *chosen); ++chosen) left += !chosen->IsUnary();

    // A unary operator has one operand, which is then both left and right and is changed in place.
    const size_t right = chosen->IsUnary() ? left : left + 1;
    if (right >= values.size()) return expression.Fail("mising values");
    if (!Apply(expression, chosen->symbol, values[left], values[right])) return false;

    // The result stands in the left operand; removing the right one and the operator keeps the two
    // lists aligned for the next call.
    if (right != left) values.erase(values.begin() + static_cast<ptrdiff_t>(right));
    operators.erase(chosen);
    return true;
}

// Keeps the token, or expands it when it names a define. The name behind "defined" stays as it is.
bool Collect(precompSource_t& source, const parseToken_t& token, tokens_t& tokens, bool& afterDefined) {
    if (token.type == TOKEN_STRING || token.type == TOKEN_LITERAL) {
        return Precomp_SourceError(source, "can't evaluate %s", token.text.c_str());
    }

    if (token.type == TOKEN_NAME && !afterDefined && token.text != "defined") {
        const precompDefine_t* define = Precomp_FindDefine(source.defines, token.text);
        // The name itself is not kept; it is handed over to be expanded in its place.
        if (define) return Precomp_Expand(source, token.text, *define);
        // Unlike in C, where an unknown name in a condition counts as 0, it is an error here.
        return Precomp_SourceError(source, "can't evaluate %s, not defined", token.text.c_str());
    }

    // "defined" sets the flag and the name behind it clears it. Punctuation leaves it alone, so it
    // outlasts the '(' of "defined ( X )".
    if (token.type == TOKEN_NAME) afterDefined = !afterDefined;
    tokens.push_back(token);
    return true;
}

}  // namespace

bool Precomp_EvaluateTokens(precompSource_t& source, std::span<const parseToken_t> tokens, arithmetic_t arithmetic,
                            precompValue_t& result) {
    expression_t expression = {source, arithmetic};
    if (!Parse(expression, tokens)) return false;

    // Each successful Reduce removes one operator, so the loop ends.
    while (!expression.operators.empty()) {
        if (!Reduce(expression)) return false;
    }
    // Parse has made sure that a value exists. Only the field that belongs to the arithmetic holds
    // the result.
    result = expression.values.front();
    return true;
}

bool Precomp_Evaluate(precompSource_t& source, arithmetic_t arithmetic, precompValue_t& result) {
    parseToken_t token;
    if (!Precomp_ReadLine(source, token)) return Precomp_SourceError(source, "no value after #if/#elif");

    tokens_t tokens;
    bool afterDefined = false;
    // Precomp_ReadLine fails at the end of the line, which ends the expression.
    do {
        if (!Collect(source, token, tokens, afterDefined)) return false;
    } while (Precomp_ReadLine(source, token));
    return Precomp_EvaluateTokens(source, tokens, arithmetic, result);
}

bool Precomp_DollarEvaluate(precompSource_t& source, arithmetic_t arithmetic, precompValue_t& result) {
    parseToken_t token;
    if (!Precomp_ReadSourceToken(source, token))
        return Precomp_SourceError(source, "no leading ( after $evalint/$evalfloat");
    if (!Precomp_ReadSourceToken(source, token)) return Precomp_SourceError(source, "nothing to evaluate");

    tokens_t tokens;
    bool afterDefined = false;
    // The opening parenthesis has been consumed and is not collected, so the count starts inside
    // it.
    int depth = 1;
    do {
        // Inner parentheses are collected and only the one that brings the depth to 0 ends the
        // expression: in "((1 + 2) * 3)" the depth goes 1, 2, 1, 0. Tokens are not read by line
        // here, so the expression may span several.
        depth += token.Is(PUNCT_OPEN_PARENTHESIS) - token.Is(PUNCT_CLOSE_PARENTHESIS);
        if (depth == 0) break;
        if (!Collect(source, token, tokens, afterDefined)) return false;
    } while (Precomp_ReadSourceToken(source, token));
    return Precomp_EvaluateTokens(source, tokens, arithmetic, result);
}
