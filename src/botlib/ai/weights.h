// Fuzzy weights: how much a bot wants each of some named things, given what it has.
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

// From the folder "botfiles". Null, with a message, on failure.
weightConfigRef_t WeightConfig_Load(const char* fileName);

// The index of the weight with that name, or -1.
int WeightConfig_FindWeight(const weightconfig_t& config, std::string_view name);

// The second draws a value within the bounds of each balance.
float WeightConfig_Evaluate(botInventory_t inventory, const weightconfig_t& config, int index);
float WeightConfig_EvaluateRandom(botInventory_t inventory, const weightconfig_t& config, int index);

// These change only balances.
void WeightConfig_Interbreed(const weightconfig_t& parent1, const weightconfig_t& parent2, weightconfig_t& child);
void WeightConfig_Mutate(weightconfig_t& config);
