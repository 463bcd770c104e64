// Making defines and expanding them.
#include <algorithm>
#include <iterator>

#include "botlib/script/preprocessor.h"

namespace {

constexpr size_t MAX_DEFINE_PARAMETERS = 128;
// Holds for the tokens waiting to be read and those of the expansion being built, taken together.
constexpr size_t MAX_UNREAD_TOKENS = 1 << 16;

using tokens_t = std::vector<parseToken_t>;

// Starts after the opening parenthesis and reads through the closing one. A closing parenthesis is
// taken in place of a name only while the list is empty, so "()" is an empty list, but "(a,)" is
// an invalid parameter.
bool ReadParameters(precompSource_t& source, std::vector<std::string>& parameters) {
    parseToken_t token;
    do {
        if (!Precomp_ReadLine(source, token)) return Precomp_SourceError(source, "expected define parameter");
        if (parameters.empty() && token.Is(PUNCT_CLOSE_PARENTHESIS)) return true;
        if (token.type != TOKEN_NAME) return Precomp_SourceError(source, "invalid define parameter");
        if (parameters.size() == MAX_DEFINE_PARAMETERS) {
            return Precomp_SourceError(source, "define with more than %zu parameters", MAX_DEFINE_PARAMETERS);
        }
        if (std::ranges::count(parameters, token.text) > 0)
            return Precomp_SourceError(source, "two the same define parameters");
        parameters.push_back(token.text);

        if (!Precomp_ReadLine(source, token)) return Precomp_SourceError(source, "define parameters not terminated");
    } while (token.Is(PUNCT_COMMA));
    return token.Is(PUNCT_CLOSE_PARENTHESIS) || Precomp_SourceError(source, "define not terminated");
}

// An opening parenthesis starts a parameter list only when it touches the name. "#define A(x) x"
// has one parameter, while "#define A (1)" has none and a body of three tokens.
bool ReadDefinition(precompSource_t& source, const std::string& name, precompDefine_t& define) {
    parseToken_t token;
    bool hasToken = Precomp_ReadLine(source, token);
    if (hasToken && token.Is(PUNCT_OPEN_PARENTHESIS) && !token.followsBlank) {
        if (!ReadParameters(source, define.parameters)) return false;
        hasToken = Precomp_ReadLine(source, token);
    }

    for (; hasToken; hasToken = Precomp_ReadLine(source, token)) {
        // The body will be put into other lines, so it must not bring along the line breaks and
        // blanks of its definition.
        token.linesCrossed = 0;
        token.followsBlank = false;
        // The define's own name is reported and left out, and the rest of the body is kept:
        // "#define A 1 A" leaves just 1. Otherwise each expansion would bring up the same name
        // again.
        if (token.type == TOKEN_NAME && token.text == name) {
            Precomp_SourceError(source, "recursive define (removed recursion)");
        } else {
            define.body.push_back(token);
        }
    }

    // A ## joins the tokens on both sides of it, so it can stand neither first nor last in a body.
    const bool mergesNothing =
        !define.body.empty() && (define.body.front().Is(PUNCT_MERGE) || define.body.back().Is(PUNCT_MERGE));
    return !mergesNothing || Precomp_SourceError(source, "define with misplaced ##");
}

// Reads up to a comma or the closing parenthesis, which is left in `token`.
bool ReadArgument(precompSource_t& source, tokens_t& argument, parseToken_t& token) {
    // Only a comma outside inner parentheses ends an argument. In "F((a, b), c)" the first comma
    // is met at depth 1, so the first argument is the five tokens "(a, b)". The token that ends
    // the argument is returned before the loop can add it.
    for (int depth = 0; Precomp_ReadSourceToken(source, token); argument.push_back(token)) {
        if (depth == 0 && (token.Is(PUNCT_COMMA) || token.Is(PUNCT_CLOSE_PARENTHESIS))) return true;
        depth += token.Is(PUNCT_OPEN_PARENTHESIS) - token.Is(PUNCT_CLOSE_PARENTHESIS);
        token.linesCrossed = 0;
    }
    return false;
}

// The list must have one empty entry for each parameter and at least one entry, since the code
// looks at the last. Precomp_Expand calls this only for defines with parameters.
bool ReadArguments(precompSource_t& source, const char* name, std::vector<tokens_t>& arguments) {
    parseToken_t token;
    const bool hasToken = Precomp_ReadSourceToken(source, token);
    if (!hasToken || !token.Is(PUNCT_OPEN_PARENTHESIS)) {
        // The token is not part of the define's use, so it goes back for the next reader.
        if (hasToken) Precomp_UnreadSourceToken(source, token);
        return Precomp_SourceError(source, "define %s missing parms", name);
    }

    for (size_t k = 0; k < arguments.size(); ++k) {
        if (!ReadArgument(source, arguments[k], token))
            return Precomp_SourceError(source, "define %s incomplete", name);
        if (token.Is(PUNCT_CLOSE_PARENTHESIS)) {
            // Missing arguments stay empty and the expansion goes on. For two parameters, "F(a)"
            // closes at the first argument, warns, and puts nothing in place of the second.
            if (arguments.back().empty()) Precomp_SourceWarning(source, "too few define parms");
            return true;
        }
        if (arguments[k].empty()) Precomp_SourceWarning(source, "too many comma's");
        if (k + 1 == MAX_DEFINE_PARAMETERS) return Precomp_SourceError(source, "define %s with too many parms", name);
    }
    // Reached when a comma follows the last argument, as in "F(a, b, c)" for two parameters. The
    // use is then not expanded.
    Precomp_SourceWarning(source, "define %s has too many parms", name);
    return false;
}

// An expansion that feeds itself is dropped whole.
bool Spend(precompSource_t& source, size_t cost, size_t tokensSoFar) {
    // Substitute pays 1 for each step plus 1 for each token of an argument it puts in, so an
    // argument of five tokens costs 6 and an empty one still costs 1. Even defines that produce
    // nothing use up the credit in the end.
    source.expansionCredit -= static_cast<int64_t>(cost);
    if (source.expansionCredit >= 0 && source.unread.size() + tokensSoFar < MAX_UNREAD_TOKENS) return true;

    // With the credit at 0 the next payment fails too, unless the credit has been raised in
    // between, since each costs at least 1.
    source.expansionCredit = 0;
    source.unread.clear();
    return Precomp_SourceError(source, "defines expand without end");
}

// Joins the texts without blanks: the tokens a and b become "ab". String tokens carry their quotes
// in the text, and the subtype is the length with them, here 4. The limit leaves room for the
// closing quote, so the text stays below MAX_TOKEN.
bool Stringize(precompSource_t& source, const tokens_t& argument, tokens_t& result) {
    parseToken_t string = {.text = "\"", .type = TOKEN_STRING};
    for (const parseToken_t& token : argument) {
        string.text += token.text;
        if (string.text.size() > MAX_TOKEN - 2) return Precomp_SourceError(source, "can't stringize tokens");
    }
    string.text += '"';
    string.subtype = static_cast<int32_t>(string.text.size());
    result.push_back(std::move(string));
    return true;
}

bool Substitute(precompSource_t& source, const precompDefine_t& define, const std::vector<tokens_t>& arguments,
                tokens_t& result) {
    // The argument that takes the place of the body's token there, or null if it is no parameter.
    // The position may be one past the end, when a # is the last token of the body.
    const auto argumentFor = [&](size_t position) -> const tokens_t* {
        if (position == define.body.size() || define.body[position].type != TOKEN_NAME) return nullptr;
        const auto parameter = std::ranges::find(define.parameters, define.body[position].text);
        return parameter == define.parameters.end() ? nullptr : &arguments[parameter - define.parameters.begin()];
    };

    for (size_t i = 0; i < define.body.size(); ++i) {
        const bool stringizes = define.body[i].Is(PUNCT_HASH);
        // After a # the token that matters is the next one, so the bool adds 1 to the position.
        const tokens_t* argument = argumentFor(i + stringizes);
        if (!Spend(source, 1 + (argument ? argument->size() : 0), result.size())) return false;

        if (stringizes && argument) {
            if (!Stringize(source, *argument, result)) return false;
            // Skips the parameter, which the string has replaced.
            ++i;
        } else if (stringizes) {
            // Only the # is dropped. The token after it is handled by the next round like any
            // other.
            Precomp_SourceWarning(source, "stringizing operator without define parameter");
        } else if (argument) {
            result.insert(result.end(), argument->begin(), argument->end());
        } else {
            result.push_back(define.body[i]);
        }
    }
    return true;
}

// Joins into the left token, which keeps its type: x ## 1 becomes the name x1. Of two strings the
// inner quotes go, so "ab" ## "cd" becomes "abcd". Other pairs, such as a number before a name,
// are an error.
bool Merge(precompSource_t& source, parseToken_t& left, const parseToken_t& right) {
    std::string text;
    if (left.type == TOKEN_NAME && (right.type == TOKEN_NAME || right.type == TOKEN_NUMBER)) {
        text = left.text + right.text;
    } else if (left.type == TOKEN_STRING && right.type == TOKEN_STRING) {
        text = left.text.substr(0, left.text.size() - 1) + right.text.substr(1);
    }

    if (text.empty() || text.size() >= MAX_TOKEN) {
        return Precomp_SourceError(source, "can't merge %s with %s", left.text.c_str(), right.text.c_str());
    }
    left.text = std::move(text);
    left.subtype = static_cast<int32_t>(left.text.size());
    return true;
}

// Works in place, with the finished tokens in front. For a ## b ## c the first merge turns the
// kept a into ab and the second turns that into abc, so one token is left of five. A ## with no
// token before or after it stays as it is.
bool MergeAll(precompSource_t& source, tokens_t& tokens) {
    size_t kept = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].Is(PUNCT_MERGE) && kept > 0 && i + 1 < tokens.size()) {
            if (!Merge(source, tokens[kept - 1], tokens[++i])) return false;
        } else if (kept++ != i) {
            tokens[kept - 1] = std::move(tokens[i]);
        }
    }
    tokens.resize(kept);
    return true;
}

}  // namespace

bool Precomp_Define(precompSource_t& source) {
    parseToken_t name;
    if (!Precomp_ReadLine(source, name)) return Precomp_SourceError(source, "#define without name");
    if (name.type != TOKEN_NAME) {
        Precomp_UnreadSourceToken(source, name);
        return Precomp_SourceError(source, "expected name after #define, found %s", name.text.c_str());
    }

    // An old define is removed first, because ReadDefinition adds to the parameters and the body
    // it is given.
    if (source.defines.erase(name.text) > 0) Precomp_SourceWarning(source, "redefinition of %s", name.text.c_str());
    return ReadDefinition(source, name.text, source.defines[name.text]);
}

bool Precomp_Undefine(precompSource_t& source) {
    parseToken_t name;
    if (!Precomp_ReadLine(source, name)) return Precomp_SourceError(source, "undef without name");
    if (name.type != TOKEN_NAME) {
        Precomp_UnreadSourceToken(source, name);
        return Precomp_SourceError(source, "expected name, found %s", name.text.c_str());
    }
    // A name that is not defined is no error.
    source.defines.erase(name.text);
    return true;
}

bool Precomp_Expand(precompSource_t& source, const std::string& name, const precompDefine_t& define) {
    std::vector<tokens_t> arguments(define.parameters.size());
    // A define without parameters reads nothing after its name.
    if (!arguments.empty() && !ReadArguments(source, name.c_str(), arguments)) return false;

    // Built apart from the source, so a failure on the way puts no half expansion into the unread
    // tokens.
    tokens_t result;
    result.reserve(define.body.size());
    if (!Substitute(source, define, arguments, result) || !MergeAll(source, result)) return false;

    // Put in backwards, so that the first token of the expansion ends up at the back and is the
    // next to be read. For the body 1 + 2 the order added is 2, +, 1.
    std::move(result.rbegin(), result.rend(), std::back_inserter(source.unread));
    return true;
}
