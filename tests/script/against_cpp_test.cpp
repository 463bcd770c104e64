// The C preprocessor as the judge, on what the two languages share.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "base/text.h"
#include "script/tokens.h"
#include "support/test_core.h"

namespace {

// Runs the system's cpp on the text inside the core's game folder and returns what it wrote. A
// failing command is only an EXPECT, so the read of out.c still follows.
std::string Preprocessed(const TestCore& core, const std::string& text) {
    core.AddFile("in.c", text);
    // -P leaves out the line markers, which would otherwise turn up as extra tokens, and -undef
    // keeps the system's own macros away from the names in the text.
    const std::string command = "cd '" + core.GamePath().string() + "' && cpp -P -undef in.c out.c";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return Test_ReadText(core.GamePath() / "out.c");
}

// Operands large enough to wrap 32 bits; shifts and divisors that C defines.
std::string RandomExpression(std::mt19937& random, int depth) {
    constexpr const char* UNARY[] = {"", "", "", "!", "~", "! ~"};
    // The last four carry a constant of their own, so that no divisor or shift count is random: "/
    // 3 +" between a and b gives "a / 3 + b".
    constexpr const char* BINARY[] = {"+", "-",  "*",  "&",  "|",     "^",     "&&",     "||",
                                      "<", ">=", "==", "!=", "/ 3 +", "% 4 *", "<< 9 >", ">> 3 |"};
    constexpr int LARGE[] = {65535, 40000, 123456789, 2147483647};
    const std::string prefix = UNARY[random() % std::size(UNARY)];
    if (depth == 0) {
        // random() is unsigned, so the remainder is cast before 3 is taken off; the small leaves
        // run from -3 to 9.
        const int leaf = random() % 4 == 0 ? LARGE[random() % std::size(LARGE)] : static_cast<int>(random() % 13) - 3;
        return prefix + std::to_string(leaf);
    }

    const std::string both =
        Str_Format("%s %s %s", RandomExpression(random, depth - 1).c_str(), BINARY[random() % std::size(BINARY)],
                   RandomExpression(random, depth - 1).c_str());
    // Half of the results go without brackets, and lose the prefix, so that precedence across the
    // levels is tested too.
    return random() % 2 ? both : prefix + '(' + both + ')';
}

// What a C compiler makes of each expression in 32-bit ints that wrap, a line each.
std::string ValuesInC(const TestCore& core, const std::vector<std::string>& expressions) {
    std::string program = "#include <stdio.h>\nint main(void) {\n";
    for (const std::string& expression : expressions) program += "    printf(\"%d\\n\", (int)(" + expression + "));\n";
    core.AddFile("values.c", program + "    return 0;\n}\n");

    // -fwrapv gives signed overflow a defined result, the same wrap the script's evaluator is held
    // to.
    const std::string command =
        "cd '" + core.GamePath().string() + "' && cc -std=c99 -fwrapv -w -o values values.c && ./values > values.txt";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return Test_ReadText(core.GamePath() / "values.txt");
}

TEST(AgainstCpp, DefinesAndIncludesGiveTheSameTokens) {
    const TestCore core;
    core.AddFile("shared.h",
                 "#ifndef SHARED\n#define SHARED\n#define MAX(a, b) ((a) > (b) ? (a) : (b))\nonce\n#endif\n");
    const std::string text =
        "#include \"shared.h\"\n#include \"shared.h\"\n#define SIZE 12 // a comment\n#define NAME(x) item_ ## x\n"
        "#define TEXT(x) #x\nMAX(SIZE, MAX(1, f(2, 3))) NAME(7) TEXT(word);\n#undef SIZE\nSIZE 0x10 1.5 /* gone */ "
        "<<=\n"
        "#if defined(SHARED) && !defined SIZE\nyes\n#else\nno\n#endif\n"
        "#define LONG(a) a + \\\n  a * (a)\n#define NOTHING\nLONG(NAME(3)) NOTHING -> ... :: .* |= ^= [ ] ~\n"
        "#ifdef SHARED\n#ifndef NOTHING\nhidden\n#else\nshown\n#endif\n#endif\n"
        "#if (1 << 4) - 16 || 7 % 3 != 1\nwrong\n#endif\n";
    // Tokens are compared and not text, so spacing does not matter. In the last #if, (1 << 4) - 16
    // is 0 and 7 % 3 is 1, so "wrong" must be skipped.
    EXPECT_EQ(TokensOf(text), TokensOf(Preprocessed(core, text)));
    EXPECT_EQ(Test_TakeOutput(), "");
}

// Deliberate, see docs/choices.md: stacked unary operators apply innermost first, and INT_MIN / -1 wraps.
TEST(AgainstCpp, RandomExpressionsHaveTheValuesOfC) {
    const TestCore core;
    std::mt19937 random{1};
    std::vector<std::string> expressions;
    std::string values;
    for (int i = 0; i < 1000; ++i) {
        expressions.push_back(RandomExpression(random, 3));
        std::string value = TokensOf("$evalint(" + expressions.back() + ")");
        // A minus comes out as a token of its own: "- 5 " becomes "-5 ", and the last blank then
        // becomes the line end that printf writes.
        if (value.starts_with("- ")) value.erase(1, 1);
        value.back() = '\n';
        values += value;
    }
    EXPECT_EQ(values, ValuesInC(core, expressions));
    EXPECT_EQ(Test_TakeOutput(), "");
}

}  // namespace
