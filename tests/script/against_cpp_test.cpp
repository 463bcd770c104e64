// The C preprocessor as the judge, on what the two languages share.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "base/text.h"
#include "script/tokens.h"
#include "support/test_core.h"

namespace {

std::string Preprocessed(const TestCore& core, const std::string& text) {
    core.AddFile("in.c", text);
    const std::string command = "cd '" + core.GamePath().string() + "' && cpp -P -undef in.c out.c";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return Test_ReadText(core.GamePath() / "out.c");
}

// At most eight values below 10, so that no result depends on the width of an integer.
std::string RandomExpression(std::mt19937& random, int depth) {
    constexpr const char* UNARY[] = {"", "", "", "!", "~", "! ~"};
    constexpr const char* BINARY[] = {"+",  "-", "*",  "&",  "|",  "^",     "&&",
                                      "||", "<", ">=", "==", "!=", "/ 3 +", "% 4 *"};
    const std::string prefix = UNARY[random() % std::size(UNARY)];
    if (depth == 0) return prefix + std::to_string(static_cast<int>(random() % 13) - 3);

    const std::string both =
        Str_Format("%s %s %s", RandomExpression(random, depth - 1).c_str(), BINARY[random() % std::size(BINARY)],
                   RandomExpression(random, depth - 1).c_str());
    return random() % 2 ? both : prefix + '(' + both + ')';
}

TEST(AgainstCpp, DefinesAndIncludesGiveTheSameTokens) {
    const TestCore core;
    core.AddFile("shared.h",
                 "#ifndef SHARED\n#define SHARED\n#define MAX(a, b) ((a) > (b) ? (a) : (b))\nonce\n#endif\n");
    const std::string text =
        "#include \"shared.h\"\n#include \"shared.h\"\n#define SIZE 12 // a comment\n#define NAME(x) item_ ## x\n"
        "#define TEXT(x) #x\nMAX(SIZE, MAX(1, f(2, 3))) NAME(7) TEXT(word);\n#undef SIZE\nSIZE 0x10 1.5 /* gone */ "
        "<<=\n"
        "#if defined(SHARED) && !defined SIZE\nyes\n#else\nno\n#endif\n";
    EXPECT_EQ(TokensOf(text), TokensOf(Preprocessed(core, text)));
    EXPECT_EQ(Test_TakeOutput(), "");
}

TEST(AgainstCpp, RandomExpressionsHaveTheSameValue) {
    const TestCore core;
    std::mt19937 random{1};
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        const std::string expression = RandomExpression(random, 3);
        const std::string value = TokensOf("$evalint(" + expression + ")");
        text += Str_Format("#if (%s) != %s\n\"%s\"\n#endif\n", expression.c_str(), value.c_str(), expression.c_str());
    }
    EXPECT_EQ(TokensOf(Preprocessed(core, text + "end")), "end ");
}

}  // namespace
