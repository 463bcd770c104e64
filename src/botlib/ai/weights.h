// Fuzzy weights: how much a bot wants each of some named things, given what it has. And the choice of parents and
// child by which the game module breeds its bots.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

struct weightconfig_t;

// Letting go of it releases the configuration. A cached one is shared by all who loaded its file.
using weightConfigRef_t = std::shared_ptr<weightconfig_t>;

// The game module's array. A slot beyond its end counts as 0.
using botInventory_t = std::span<const int32_t>;

// The draw of bot behaviour: 0 to 1, both ends included, in steps of 1/32767.
float Bot_Random();

// From the folder "botfiles". Null, with a message, on failure. While bot_reloadcharacters is 0 a file is read once
// and shared; otherwise each load has a copy of its own.
weightConfigRef_t WeightConfig_Load(const char* fileName);

// Forgets the cached configurations; those still held live on with their holders.
void BotFreeWeightFileList();

// The index of the first weight with that name, or -1.
int WeightConfig_FindWeight(const weightconfig_t& config, std::string_view name);
int WeightConfig_WeightCount(const weightconfig_t& config);

// 0 for an index that names no weight. The second draws a value within the bounds of each balance.
float WeightConfig_Evaluate(botInventory_t inventory, const weightconfig_t& config, int index);
float WeightConfig_EvaluateRandom(botInventory_t inventory, const weightconfig_t& config, int index);

// These change only balances. The three of interbreeding must have the same shape, or it stops with a message.
void WeightConfig_Interbreed(const weightconfig_t& parent1, const weightconfig_t& parent2, weightconfig_t& child);
void WeightConfig_Mutate(weightconfig_t& config);

// More rankings than this are refused.
constexpr int GENETIC_MAX_RANKINGS = 256;

// A weighted choice among the rankings that are not negative; a random one when none is above 0, and 0 when there is
// none at all.
int Genetic_SelectIndex(std::span<const float> rankings);

// Two parents drawn by their rankings and a child drawn by the reverse. False, with a warning and all three 0, with
// too many rankings or fewer than three that are not negative.
bool GeneticParentsAndChildSelection(std::span<const float> rankings, int32_t& parent1, int32_t& parent2,
                                     int32_t& child);
