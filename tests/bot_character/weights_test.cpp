/*
 * Tests weight files, from parsing and caching to evaluation and the genetic functions that breed
 * and mutate them. Most tests write a short script, load it through the fixture and evaluate one
 * weight against an inventory, whose values choose the cases of the switches. Loaded files are
 * cached by name, so tests use a new name or clear the cache when the text changes. Random results
 * are checked by repeated draws against bounds.
 */
#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <set>

#include "base/text.h"
#include "bot_character/bot_files.h"
#include "botlib/ai/weights.h"
#include "botlib/variables.h"

using testing::HasSubstr;
using testing::Not;

namespace {

struct Weights : testing::Test {
    BotFiles files;

    // Adding a file under a cached name does not change what is loaded: the cached configuration
    // is returned. Texts that differ need different names.
    weightConfigRef_t Load(std::string_view text, const char* name = "w.c") {
        files.Add(name, text);
        return WeightConfig_Load(name);
    }
};

constexpr std::string_view STEPS = R"(
weight "steps"
{
    switch (3)
    {
        case 10: return 0;
        case 20: return 100;
        default: return 200;
    }
}
)";

// Deliberate, see docs/choices.md: no interpolation toward the default case.
TEST_F(Weights, SwitchesInterpolateBetweenCases) {
    const std::string nested = R"(
#define SHELLS 1
weight "nested" switch (SHELLS) {
    case 1: return 7;
    default: { switch (2) { case 4: return 40; default: return balance(80, 60, 100); } }
})";
    struct case_t {
        std::string_view text;
        std::array<int32_t, 4> inventory;
        float weight;
        // Every string contains the empty string, so a case without a message passes the output
        // check.
        const char* message = "";
    };
    // A case covers values below its number. In STEPS, 15 lies halfway between 10 and 20 and gives
    // 50, the middle of 0 and 100, while 20 is already past the last case. In the nested switch,
    // inventory[1] = 1 is not below 1, so the default is taken, and inventory[2] = 3 is below 4,
    // which gives 40.
    const case_t cases[] = {
        {"weight \"plain\" return 5;", {}, 5},
        {"weight \"plain\" { return 5; }", {9, 9, 9, 9}, 5},
        {STEPS, {0, 0, 0, 5}, 0},
        {STEPS, {0, 0, 0, 15}, 50},
        {STEPS, {0, 0, 0, 20}, 200},  // no interpolation toward the default
        {STEPS, {0, 0, 0, 25}, 200},
        {nested, {0, 1, 3, 0}, 40},
        {nested, {0, 5, 3, 0}, 40},  // below the first case of the nested switch
        {nested, {0, 5, 8, 0}, 80},  // the balance's own weight
        {nested, {0, 0, 0, 0}, 7},   // below case 1
        {"weight \"x\" switch (1) { case 10: return 4; }", {0, 20}, 0, "switch without default"},
        {"weight \"x\" switch (1) { case 10: return 4; }", {0, 0}, 4, "switch without default"},
        {"weight \"x\" return -5;", {}, 0, "negative value set to zero"},
        {"weight \"x\" switch (9) { case 1: return 3; default: return 6; }", {}, 3},  // beyond the inventory: 0
    };
    for (const auto& [text, inventory, weight, message] : cases) {
        const weightConfigRef_t config = Load(text, "cases.c");
        ASSERT_TRUE(config) << text << Test_TakeOutput();
        EXPECT_FLOAT_EQ(WeightConfig_Evaluate(inventory, *config, 0), weight) << text;
        EXPECT_THAT(Test_TakeOutput(), HasSubstr(message)) << text;
        // All cases use one file name; without this the second case would get the first
        // configuration from the cache.
        BotFreeWeightFileList();
    }
}

// Deliberate, see docs/choices.md: switches nested too deeply are an error.
TEST_F(Weights, ErrorsDiscardTheFile) {
    const std::pair<const char*, const char*> cases[] = {
        {"weight \"a\" switch (1) { default: return 1; default: return 2; }", "switch already has a default"},
        {"weight \"a\" switch (1) { when 3: return 1; }", "invalid name when"},
        {"weight \"a\" return x;", "invalid return value x"},
        {"weight \"a\" return -", "Missing return value"},
        {"weight \"a\" return balance(1, 2);", "expected"},
        {"weights \"a\" return 1;", "invalid name weights"},
        {"weight \"a\" switch (1.5) { default: return 1; }", "expected"},
    };
    // The name bad.c is reused without clearing the cache, which works because a file that fails
    // to parse is not kept.
    for (const auto& [text, message] : cases) {
        EXPECT_FALSE(Load(text, "bad.c")) << text;
        const std::string output = Test_TakeOutput();
        EXPECT_THAT(output, HasSubstr(message)) << text;
        EXPECT_THAT(output, HasSubstr("file bad.c, line")) << text;
    }
    EXPECT_FALSE(WeightConfig_Load("missing.c"));
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("counldn't load missing.c"));

    // The switches are left unclosed, so the depth has to be noticed on the way in, before the end
    // of the file.
    std::string deep = "weight \"deep\" ";
    for (int i = 0; i < 100; ++i) deep += "switch (1) { default: ";
    EXPECT_FALSE(Load(deep, "deep.c"));
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("switches nested too deeply"));
}

TEST_F(Weights, ManyWeightsKeepTheFirst128) {
    std::string text;
    for (int i = 0; i < 130; ++i) text += "weight \"w" + std::to_string(i) + "\" return " + std::to_string(i) + ";\n";
    const weightConfigRef_t config = Load(text);
    ASSERT_TRUE(config);
    // Surplus weights are dropped with a message, and the file still loads. Indices follow the
    // order in the file, and names are compared with regard to case, so "W1" is unknown.
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("too many fuzzy weights"));
    EXPECT_EQ(WeightConfig_WeightCount(*config), 128);
    EXPECT_EQ(WeightConfig_FindWeight(*config, "w127"), 127);
    EXPECT_EQ(WeightConfig_FindWeight(*config, "w128"), -1);
    EXPECT_EQ(WeightConfig_FindWeight(*config, "W1"), -1);
}

// Deliberate, see docs/choices.md: ownership is recorded at load; cached weights are shared.
TEST_F(Weights, FilesAreSharedUnlessCharactersAreReloaded) {
    const weightConfigRef_t first = Load("weight \"a\" return 1;");
    const weightConfigRef_t second = WeightConfig_Load("w.c");
    EXPECT_EQ(first, second);
    const std::string output = Test_TakeOutput();
    // The first and the last position are equal unless the message was printed twice, so the
    // second load did not read the file.
    EXPECT_EQ(output.find("loaded w.c"), output.rfind("loaded w.c"));

    BotLibVarAssign("bot_reloadcharacters", "1");
    const weightConfigRef_t own = WeightConfig_Load("w.c");
    EXPECT_NE(own, first);

    // What was cached is not freed by a change of the setting: its holders keep it.
    BotLibVarAssign("bot_reloadcharacters", "0");
    EXPECT_EQ(WeightConfig_Load("w.c"), first);
    // The private copy stays usable after the setting changes back, because its reference still
    // holds it.
    EXPECT_FLOAT_EQ(WeightConfig_Evaluate({}, *own, 0), 1);
}

TEST_F(Weights, CacheHoldsAFixedNumberOfFiles) {
    // The names w0.c to w127.c fill all 128 places; one more file is refused although its text is
    // valid.
    for (int i = 0; i < 128; ++i) ASSERT_TRUE(Load("weight \"a\" return 1;", Str_FormatTemp("w%d.c", i)));
    EXPECT_FALSE(Load("weight \"a\" return 1;", "one_more.c"));
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("weightFileList was full trying to load one_more.c"));
}

// The numbers of a balance are its weight, minimum and maximum. With an empty inventory the switch
// reads 0, which is below 5, so weight 0 evaluates to the balance.
constexpr std::string_view BALANCES = R"(
weight "a" switch (0) { case 5: return balance(%s); default: return 9; }
weight "b" return 3;
)";

weightConfigRef_t Balances(Weights& test, const char* values, const char* name) {
    std::string text{BALANCES};
    text.replace(text.find("%s"), 2, values);
    return test.Load(text, name);
}

TEST_F(Weights, InterbreedingAveragesBalancesAndWidensTheChild) {
    const weightConfigRef_t parent1 = Balances(*this, "2, 0, 5", "p1.c");
    const weightConfigRef_t parent2 = Balances(*this, "4, 0, 5", "p2.c");
    const weightConfigRef_t child = Balances(*this, "1, 1, 2", "c.c");
    WeightConfig_Interbreed(*parent1, *parent2, *child);

    // The child gets the average of the parents, (2 + 4) / 2 = 3. That is above its own maximum of
    // 2, so the maximum grows to 3 while the minimum stays 1.
    EXPECT_FLOAT_EQ(WeightConfig_Evaluate({}, *child, 0), 3);
    // The bounds start at the opposite ends, so the draws have to move both. A random evaluation
    // lies between minimum and maximum, and 2000 draws come close to 1 and 3.
    float low = 3;
    float high = 0;
    for (int i = 0; i < 2000; ++i) {
        const float weight = WeightConfig_EvaluateRandom({}, *child, 0);
        low = std::min(low, weight);
        high = std::max(high, weight);
    }
    EXPECT_GE(low, 1);
    EXPECT_LT(low, 1.1f);
    EXPECT_LE(high, 3);
    EXPECT_GT(high, 2.9f);

    const weightConfigRef_t plain = Load("weight \"a\" switch (0) { case 5: return 2; default: return 9; }\n"
                                         "weight \"b\" return 3;",
                                         "plain.c");
    // Parents and child must have the same shape: here the child has a plain return where the
    // parents have a balance, and below it lacks the second weight.
    WeightConfig_Interbreed(*parent1, *parent2, *plain);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("cannot interbreed weight configs, unequal balance"));
    const weightConfigRef_t single = Load("weight \"a\" return 1;", "single.c");
    WeightConfig_Interbreed(*parent1, *parent2, *single);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("cannot interbreed weight configs, unequal numweights"));
}

TEST_F(Weights, MutationMovesOnlyBalances) {
    const weightConfigRef_t config = Balances(*this, "2, 0, 4", "m.c");
    std::set<float> seen;
    for (int i = 0; i < 50; ++i) {
        WeightConfig_Mutate(*config);
        seen.insert(WeightConfig_Evaluate({}, *config, 0));
        // Weight "b" and the default, reached with 9 in the inventory, are plain returns and keep
        // their values through every mutation.
        EXPECT_FLOAT_EQ(WeightConfig_Evaluate({}, *config, 1), 3);
        EXPECT_FLOAT_EQ(WeightConfig_Evaluate(std::array<int32_t, 1>{9}, *config, 0), 9);
    }
    // Nearly every round must give a new value; a few repeats are tolerated.
    EXPECT_GT(seen.size(), 40u);
}

// Deliberate, see docs/choices.md: the choice is scaled by a draw.
TEST_F(Weights, SelectionIsWeightedByRanking) {
    const std::array<float, 3> rankings = {1, -1, 2};
    std::array<int, 3> counts = {};
    for (int i = 0; i < 3000; ++i) ++counts[Genetic_SelectIndex(rankings)];
    EXPECT_EQ(counts[1], 0);
    // A negative ranking takes no part, so the sum is 1 + 2 = 3 and the expected shares of 3000
    // draws are 1000 and 2000. The margin of 150 is more than five standard deviations, which
    // keeps chance failures rare.
    EXPECT_NEAR(counts[0], 1000, 150);
    EXPECT_NEAR(counts[2], 2000, 150);

    const std::array<float, 2> zeros = {0, 0};
    std::set<int> picked;
    for (int i = 0; i < 100; ++i) picked.insert(Genetic_SelectIndex(zeros));
    EXPECT_EQ(picked, (std::set{0, 1}));
    // With nothing to choose from, the result is 0 as well, so a caller cannot tell this from a
    // choice of the first entry.
    EXPECT_EQ(Genetic_SelectIndex({}), 0);
    EXPECT_EQ(Genetic_SelectIndex(std::array<float, 2>{-1, -1}), 0);
}

TEST_F(Weights, ParentsAndChildAreThreeDifferentBots) {
    // Four of the five rankings are valid; index 1 is negative and must not be chosen for any
    // role. A ranking of 0 still takes part.
    const std::array<float, 5> rankings = {5, -1, 1, 3, 0};
    for (int i = 0; i < 200; ++i) {
        int32_t parent1 = -1, parent2 = -1, child = -1;
        ASSERT_TRUE(GeneticParentsAndChildSelection(rankings, parent1, parent2, child));
        EXPECT_NE(parent1, parent2);
        EXPECT_NE(child, parent1);
        EXPECT_NE(child, parent2);
        EXPECT_NE(child, 1);
        EXPECT_NE(parent1, 1);
    }
    EXPECT_EQ(rankings[1], -1);

    int32_t parent1 = 7, parent2 = 7, child = 7;
    // Two valid bots cannot fill three roles. On failure the outputs are set to 0, not left at 7.
    EXPECT_FALSE(GeneticParentsAndChildSelection(std::array<float, 3>{1, -1, 2}, parent1, parent2, child));
    EXPECT_EQ(std::tuple(parent1, parent2, child), std::tuple(0, 0, 0));
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("GeneticParentsAndChildSelection: too few valid bots"));
    const std::vector<float> many(GENETIC_MAX_RANKINGS + 1, 1.0f);
    EXPECT_FALSE(GeneticParentsAndChildSelection(many, parent1, parent2, child));
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("GeneticParentsAndChildSelection: too many bots"));
}

}  // namespace
