// The kinds of items, as a script describes them.
#pragma once

#include <optional>
#include <vector>

#include "base/vector.h"
#include "botlib/ai/weights.h"
#include "botlib/script/structure.h"

struct iteminfo_t {
    char classname[32];  // of its entities in the map, and of its weight
    char name[STRING_FIELD_SIZE];
    char model[STRING_FIELD_SIZE];
    int32_t modelindex;  // of its entities in the running game
    int32_t type;
    int32_t index;
    float respawntime;  // seconds
    bounds_t box;
};

using itemconfig_t = std::vector<iteminfo_t>;

// From the folder "botfiles". Nothing, with a message, on failure.
std::optional<itemconfig_t> ItemConfig_Load(const char* fileName);

// For each kind of item the index of its weight, or -1.
std::vector<int> ItemConfig_WeightIndex(const itemconfig_t& config, const weightconfig_t& weights);
