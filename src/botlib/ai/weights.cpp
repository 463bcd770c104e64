/*
 * Parses weight files into trees of switch cases and turns a bot's inventory into a number by
 * walking such a tree. A switch looks at one inventory slot, finds the two cases around its value
 * and blends their weights, going down into nested switches on the way. Loaded configurations are
 * shared through a fixed list of slots, so a change made to one by interbreeding or mutation is
 * seen by its other holders. The parser makes no empty list of cases, and evaluation relies on
 * that. The genetic selection at the end works on plain rankings and shares just the random draw
 * with the rest.
 */
#include "botlib/ai/weights.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/random.h"
#include "botlib/script/source.h"
#include "botlib/variables.h"

namespace {

constexpr int MAX_WEIGHTS = 128;
constexpr int MAX_WEIGHT_FILES = 128;
constexpr size_t MAX_FILE_NAME = 63;

// The value of a default case, and of a weight that is returned without a switch.
constexpr int DEFAULT_CASE = 999999;

// A hostile file must not nest switches until the reader's stack runs out.
constexpr int MAX_SWITCH_DEPTH = 64;

// A balance carries bounds and can be drawn at random, interbred and mutated; a plain weight stays
// as the file gave it.
enum fuzzyKind_t { FUZZY_PLAIN, FUZZY_BALANCE };

// One case of a switch: a nested switch, or a weight.
struct fuzzyseparator_t {
    int inventoryIndex = 0;
    int caseValue = DEFAULT_CASE;
    fuzzyKind_t kind = FUZZY_PLAIN;
    // Plain evaluation uses this value, while the random one draws between the two bounds below
    // and ignores it.
    float weight = 0;
    float lowWeight = 0;
    float highWeight = 0;
    std::vector<fuzzyseparator_t> subSwitch;  // empty for a weight

    bool HasSwitch() const { return !subSwitch.empty(); }
};

// Cases in the order of the file, which evaluation takes to ascend, with the default last.
using fuzzySwitch_t = std::vector<fuzzyseparator_t>;

struct fuzzyWeight_t {
    std::string name;
    fuzzySwitch_t cases;
};

}  // namespace

// Stands outside the unnamed namespace because the header declares it for other code to hold by
// pointer.
struct weightconfig_t {
    std::string fileName;
    std::vector<fuzzyWeight_t> weights;
};

namespace {

// The cache of loaded files. A null slot is free.
std::array<weightConfigRef_t, MAX_WEIGHT_FILES> weightFileList;

bool ReadStatement(precompSource_t& source, fuzzySwitch_t& cases, int depth);

// Reads one number. A minus sign gives a warning and the value 0, so "-5" is read as 0, but a
// number still has to follow the sign.
bool ReadValue(precompSource_t& source, float& value) {
    parseToken_t token;
    if (!Precomp_ExpectAny(source, token)) return false;

    const bool negative = token.Is(PUNCT_MINUS);
    if (negative) {
        Precomp_SourceWarning(source, "negative value set to zero");
        if (!Precomp_ExpectAny(source, token)) return Precomp_SourceError(source, "Missing return value");
    }
    if (token.type != TOKEN_NUMBER) return Precomp_SourceError(source, "invalid return value %s", token.text.c_str());
    value = negative ? 0 : token.floatValue;
    return true;
}

// What follows "return".
bool ReadReturn(precompSource_t& source, fuzzyseparator_t& separator) {
    if (Precomp_CheckString(source, "balance")) {
        separator.kind = FUZZY_BALANCE;
        // The order in the file is value, lower bound, upper bound, as in balance(50, 20, 80).
        return Precomp_ExpectString(source, "(") && ReadValue(source, separator.weight) &&
               Precomp_ExpectString(source, ",") && ReadValue(source, separator.lowWeight) &&
               Precomp_ExpectString(source, ",") && ReadValue(source, separator.highWeight) &&
               Precomp_ExpectString(source, ")") && Precomp_ExpectString(source, ";");
    }
    if (!ReadValue(source, separator.weight)) return false;
    // Equal bounds make a random draw come out as the weight itself, so plain weights need no case
    // of their own there.
    separator.lowWeight = separator.highWeight = separator.weight;
    return Precomp_ExpectString(source, ";");
}

// Appends the cases of one switch to the list and calls itself for a nested one. Depth is 1 for
// the outermost, so 64 levels are accepted and the 65th is an error. On false the list may be left
// half filled, and ReadFile then throws the whole configuration away.
bool ReadSwitch(precompSource_t& source, fuzzySwitch_t& cases, int depth) {
    if (depth > MAX_SWITCH_DEPTH) return Precomp_SourceError(source, "switches nested too deeply");

    parseToken_t token;
    if (!Precomp_ExpectString(source, "(") || !Precomp_ExpectType(source, TOKEN_NUMBER, NUMBER_INTEGER, token))
        return false;
    const int inventoryIndex = static_cast<int>(token.intValue);
    if (!Precomp_ExpectString(source, ")") || !Precomp_ExpectString(source, "{") || !Precomp_ExpectAny(source, token))
        return false;

    bool hasDefault = false;
    do {
        // The reference stays valid through the nested read below, which appends to this case's
        // own subSwitch and not to the list that holds the case.
        fuzzyseparator_t& separator = cases.emplace_back();
        separator.inventoryIndex = inventoryIndex;
        if (token.text == "default") {
            if (hasDefault) return Precomp_SourceError(source, "switch already has a default");
            hasDefault = true;
        } else if (token.text == "case") {
            if (!Precomp_ExpectType(source, TOKEN_NUMBER, NUMBER_INTEGER, token)) return false;
            separator.caseValue = static_cast<int>(token.intValue);
        } else {
            return Precomp_SourceError(source, "invalid name %s", token.text.c_str());
        }

        if (!Precomp_ExpectString(source, ":")) return false;
        const bool braced = Precomp_CheckString(source, "{");
        if (!Precomp_ExpectAny(source, token)) return false;
        if (token.text == "return") {
            if (!ReadReturn(source, separator)) return false;
        } else if (token.text == "switch") {
            if (!ReadSwitch(source, separator.subSwitch, depth + 1)) return false;
        } else {
            return Precomp_SourceError(source, "invalid name %s", token.text.c_str());
        }
        if (braced && !Precomp_ExpectString(source, "}")) return false;
        // Fetches the next label or the closing brace; the top of the loop expects the label to be
        // in token already.
        if (!Precomp_ExpectAny(source, token)) return false;
    } while (!token.Is(PUNCT_CLOSE_BRACE));

    if (!hasDefault) {
        Precomp_SourceWarning(source, "switch without default");
        // The added default has weight 0. With a lone "case 10" that returns 50, a value of 9
        // gives 50 and a value of 10 gives 0.
        cases.push_back({.inventoryIndex = inventoryIndex});
    }
    return true;
}

bool ReadStatement(precompSource_t& source, fuzzySwitch_t& cases, int depth) {
    parseToken_t token;
    if (!Precomp_ExpectAny(source, token)) return false;
    if (token.text == "switch") return ReadSwitch(source, cases, depth + 1);
    // A bare return becomes a list with one default case, so evaluation can treat it like a
    // switch. It looks at slot 0, but an amount below 999999 there makes no difference.
    if (token.text == "return") return ReadReturn(source, cases.emplace_back());
    return Precomp_SourceError(source, "invalid name %s", token.text.c_str());
}

bool ReadWeight(precompSource_t& source, fuzzyWeight_t& weight) {
    parseToken_t token;
    if (!Precomp_ExpectType(source, TOKEN_STRING, 0, token)) return false;
    weight.name = Script_StripDoubleQuotes(token.text);

    // The braces are optional, but an opening one has to be closed.
    const bool braced = Precomp_CheckString(source, "{");
    return ReadStatement(source, weight.cases, 0) && (!braced || Precomp_ExpectString(source, "}"));
}

bool ReadConfig(precompSource_t& source, weightconfig_t& config) {
    for (parseToken_t token; Precomp_ReadToken(source, token);) {
        if (token.text != "weight") return Precomp_SourceError(source, "invalid name %s", token.text.c_str());
        // The 129th weight ends the reading without failing it: the first 128 are kept and the
        // rest of the file is ignored.
        if (config.weights.size() == MAX_WEIGHTS) {
            Precomp_SourceWarning(source, "too many fuzzy weights");
            break;
        }
        if (!ReadWeight(source, config.weights.emplace_back())) return false;
    }
    return true;
}

weightConfigRef_t ReadFile(const char* fileName) {
    std::optional<precompSource_t> source = Precomp_LoadSource("botfiles", fileName);
    if (!source) {
        BotPrint(BOTPRINT_ERROR, "counldn't load %s\n", fileName);
        return nullptr;
    }

    auto config = std::make_shared<weightconfig_t>();
    config->fileName = std::string_view{fileName}.substr(0, MAX_FILE_NAME);
    if (!ReadConfig(*source, *config)) return nullptr;

    BotPrint(BOTPRINT_MESSAGE, "loaded %s\n", fileName);
    return config;
}

int InventoryValue(botInventory_t inventory, int index) {
    // A negative index becomes a huge one in the cast and so counts as 0 too.
    return static_cast<size_t>(index) < inventory.size() ? inventory[index] : 0;
}

float Evaluate(botInventory_t inventory, std::span<const fuzzyseparator_t> cases);

float WeightOf(botInventory_t inventory, const fuzzyseparator_t& separator) {
    return separator.HasSwitch() ? Evaluate(inventory, separator.subSwitch) : separator.weight;
}

float EvaluateRandom(botInventory_t inventory, std::span<const fuzzyseparator_t> cases);

// For balance(50, 20, 80) a draw of 0.25 gives 20 + 0.25 * 60 = 35.
float RandomWeightOf(botInventory_t inventory, const fuzzyseparator_t& separator) {
    if (separator.HasSwitch()) return EvaluateRandom(inventory, separator.subSwitch);
    return separator.lowWeight + Bot_Random() * (separator.highWeight - separator.lowWeight);
}

float Interpolate(int value, const fuzzyseparator_t& low, const fuzzyseparator_t& high, float lowWeight,
                  float highWeight) {
    // The default is no point on the scale; nothing leads up to it.
    if (high.caseValue == DEFAULT_CASE) return highWeight;
    // The callers make sure that low.caseValue <= value < high.caseValue, so the divisor is above
    // 0. Between case 10 with weight 20 and case 20 with weight 40, a value of 15 gives t = 0.5
    // and the result 30.
    const float t = static_cast<float>(value - low.caseValue) / static_cast<float>(high.caseValue - low.caseValue);
    return t * highWeight + (1 - t) * lowWeight;
}

// A value below the first case gets that case's weight in full; otherwise the loop looks for the
// pair of cases around the value. Needs at least one case, as it reads the first without a test.
float Evaluate(botInventory_t inventory, std::span<const fuzzyseparator_t> cases) {
    const int value = InventoryValue(inventory, cases.front().inventoryIndex);
    for (size_t i = 0;; ++i) {
        const fuzzyseparator_t& low = cases[i];
        if (value < low.caseValue) return WeightOf(inventory, low);
        // Reached when the value is not below the last case, which for a default means 999999 or
        // more. It also keeps the access to the next case within the list.
        if (i + 1 == cases.size()) return low.weight;
        const fuzzyseparator_t& high = cases[i + 1];
        if (value < high.caseValue)
            return Interpolate(value, low, high, WeightOf(inventory, low), WeightOf(inventory, high));
    }
}

// Like Evaluate, but the next case's own nested switch is evaluated without draws.
float EvaluateRandom(botInventory_t inventory, std::span<const fuzzyseparator_t> cases) {
    const int value = InventoryValue(inventory, cases.front().inventoryIndex);
    for (size_t i = 0;; ++i) {
        const fuzzyseparator_t& low = cases[i];
        if (value < low.caseValue) return RandomWeightOf(inventory, low);
        if (i + 1 == cases.size()) return low.weight;
        const fuzzyseparator_t& high = cases[i + 1];
        if (value < high.caseValue) {
            // Drawn before the weight of the low case. Swapping the two would hand the random
            // numbers out differently.
            const float highWeight =
                high.HasSwitch() ? Evaluate(inventory, high.subSwitch) : RandomWeightOf(inventory, high);
            return Interpolate(value, low, high, RandomWeightOf(inventory, low), highWeight);
        }
    }
}

// False when the shapes differ, after the message.
bool InterbreedCases(std::span<const fuzzyseparator_t> a, std::span<const fuzzyseparator_t> b,
                     std::span<fuzzyseparator_t> c) {
    // Walks the three trees in step. What was already written to the child stays there when a
    // later case fails to match.
    for (size_t i = 0; i < a.size(); ++i) {
        if (i >= b.size() || i >= c.size()) {
            BotPrint(BOTPRINT_ERROR, "cannot interbreed weight configs, unequal next\n");
            return false;
        }
        if (a[i].HasSwitch()) {
            if (!b[i].HasSwitch() || !c[i].HasSwitch()) {
                BotPrint(BOTPRINT_ERROR, "cannot interbreed weight configs, unequal child\n");
                return false;
            }
            if (!InterbreedCases(a[i].subSwitch, b[i].subSwitch, c[i].subSwitch)) return false;
        } else if (a[i].kind == FUZZY_BALANCE) {
            if (b[i].kind != FUZZY_BALANCE || c[i].kind != FUZZY_BALANCE) {
                BotPrint(BOTPRINT_ERROR, "cannot interbreed weight configs, unequal balance\n");
                return false;
            }
            fuzzyseparator_t& child = c[i];
            // The child gets the mean of its parents, and its own bounds are widened where needed
            // to hold it. Parents of 40 and 60 give 50, and an upper bound of 45 then moves up to
            // 50.
            child.weight = (a[i].weight + b[i].weight) * 0.5f;
            if (child.weight > child.highWeight) child.highWeight = child.weight;
            if (child.weight < child.lowWeight) child.lowWeight = child.weight;
        }
    }
    return true;
}

void MutateCases(std::span<fuzzyseparator_t> cases) {
    for (fuzzyseparator_t& separator : cases) {
        if (separator.HasSwitch()) {
            MutateCases(separator.subSwitch);
            continue;
        }
        if (separator.kind != FUZZY_BALANCE) continue;

        // Now and then a large step.
        const float scale = Bot_Random() < 0.01f ? 2 : 1;
        // Moves by up to half the width of the bounds either way, or the full width when scale is
        // 2. With a weight of 70 in 20 to 80, a draw of 1 gives 70 + 0.5 * 60 = 100, and the upper
        // bound follows to 100. Equal bounds never move.
        separator.weight += (Bot_Random() - 0.5f) * scale * (separator.highWeight - separator.lowWeight);
        if (separator.weight < separator.lowWeight)
            separator.lowWeight = separator.weight;
        else if (separator.weight > separator.highWeight)
            separator.highWeight = separator.weight;
    }
}

int CountValid(std::span<const float> rankings) {
    return static_cast<int>(std::ranges::count_if(rankings, [](float ranking) { return ranking >= 0; }));
}

}  // namespace

// The result can be 1 itself, so code that scales it to an index has to clamp.
float Bot_Random() {
    return static_cast<float>(Rand_Shared() & RAND_LIMIT) / RAND_LIMIT;
}

// With bot_reloadcharacters set, the list is neither searched nor filled. Otherwise the name is
// looked for in the whole list before a free slot is used. A failed read leaves the slot null, so
// it stays free and the next call tries the file again.
weightConfigRef_t WeightConfig_Load(const char* fileName) {
    if (BotLibVarValueOf("bot_reloadcharacters") != 0) return ReadFile(fileName);

    weightConfigRef_t* freeSlot = nullptr;
    for (weightConfigRef_t& slot : weightFileList) {
        if (!slot) {
            if (!freeSlot) freeSlot = &slot;
        } else if (slot->fileName == fileName) {
            return slot;
        }
    }
    if (!freeSlot) {
        BotPrint(BOTPRINT_ERROR, "weightFileList was full trying to load %s\n", fileName);
        return nullptr;
    }
    *freeSlot = ReadFile(fileName);
    return *freeSlot;
}

void BotFreeWeightFileList() {
    weightFileList = {};
}

int WeightConfig_FindWeight(const weightconfig_t& config, std::string_view name) {
    const auto found = std::ranges::find(config.weights, name, &fuzzyWeight_t::name);
    return found != config.weights.end() ? static_cast<int>(found - config.weights.begin()) : -1;
}

int WeightConfig_WeightCount(const weightconfig_t& config) {
    return static_cast<int>(config.weights.size());
}

float WeightConfig_Evaluate(botInventory_t inventory, const weightconfig_t& config, int index) {
    // The cast also catches the -1 that WeightConfig_FindWeight gives for an unknown name.
    if (static_cast<size_t>(index) >= config.weights.size()) return 0;
    return Evaluate(inventory, config.weights[index].cases);
}

float WeightConfig_EvaluateRandom(botInventory_t inventory, const weightconfig_t& config, int index) {
    if (static_cast<size_t>(index) >= config.weights.size()) return 0;
    return EvaluateRandom(inventory, config.weights[index].cases);
}

void WeightConfig_Interbreed(const weightconfig_t& parent1, const weightconfig_t& parent2, weightconfig_t& child) {
    const size_t count = parent1.weights.size();
    // Checked before the child is touched, so unequal counts leave it unchanged.
    if (parent2.weights.size() != count || child.weights.size() != count) {
        BotPrint(BOTPRINT_ERROR, "cannot interbreed weight configs, unequal numweights\n");
        return;
    }
    // Each weight is tried, whatever became of the one before.
    for (size_t i = 0; i < count; ++i)
        InterbreedCases(parent1.weights[i].cases, parent2.weights[i].cases, child.weights[i].cases);
}

void WeightConfig_Mutate(weightconfig_t& config) {
    for (fuzzyWeight_t& weight : config.weights) MutateCases(weight.cases);
}

// Spins a wheel on which a ranking takes up room by its size. Rankings 1, 3 and 0 total 4; a draw
// of 0.5 leaves 2, taking off 1 leaves 1, and taking off 3 goes below 0, so index 1 is chosen.
int Genetic_SelectIndex(std::span<const float> rankings) {
    const int count = static_cast<int>(rankings.size());
    if (count <= 0) {
        // The result is unused, but the call still advances the shared random sequence.
        Bot_Random();
        return 0;
    }

    float total = 0;
    for (const float ranking : rankings)
        if (ranking >= 0) total += ranking;
    if (total > 0) {
        // The draw makes it a weighted choice; without it the last valid index would always win.
        total *= Bot_Random();
        for (int i = 0; i < count; ++i) {
            // Without this, a draw of 0 would pick a leading entry whose ranking is 0.
            if (rankings[i] <= 0) continue;
            total -= rankings[i];
            if (total <= 0) return i;
        }
    }

    // Clamped because a draw of 1 would give count. The search then wraps around: with 4 entries
    // and a draw of 0.5 it tries 2, 3, 0 and 1.
    const int start = std::min(static_cast<int>(Bot_Random() * static_cast<float>(count)), count - 1);
    for (int step = 0; step < count; ++step) {
        const int index = (start + step) % count;
        if (rankings[index] >= 0) return index;
    }
    return 0;
}

// Makes its three draws on a copy of the rankings and marks each parent with -1 once drawn, so
// that the three indices differ. That is why at least three valid rankings are needed.
bool GeneticParentsAndChildSelection(std::span<const float> rankings, int32_t& parent1, int32_t& parent2,
                                     int32_t& child) {
    parent1 = parent2 = child = 0;
    if (rankings.size() > GENETIC_MAX_RANKINGS) {
        BotPrint(BOTPRINT_WARNING, "GeneticParentsAndChildSelection: too many bots\n");
        return false;
    }
    if (CountValid(rankings) < 3) {
        BotPrint(BOTPRINT_WARNING, "GeneticParentsAndChildSelection: too few valid bots\n");
        return false;
    }

    std::vector<float> ranks(rankings.begin(), rankings.end());
    parent1 = Genetic_SelectIndex(ranks);
    ranks[parent1] = -1;
    parent2 = Genetic_SelectIndex(ranks);
    ranks[parent2] = -1;

    // The worst is the likeliest to be replaced.
    float best = 0;
    for (const float ranking : ranks) best = std::max(best, ranking);
    // Turns the remaining rankings upside down; the parents' -1 is left alone. If 10 and 5 remain,
    // they become 0 and 5, and the one with 5 is chosen. Equal rankings all become 0, which makes
    // the choice a random one.
    for (float& ranking : ranks)
        if (ranking >= 0) ranking = best - ranking;
    child = Genetic_SelectIndex(ranks);
    return true;
}
