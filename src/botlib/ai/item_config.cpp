/*
 * Reads item definitions from a script into a list, and finds for each of them its place in a set
 * of weights. Loading is all or nothing: one bad definition discards the list. Order matters,
 * because the weight indexes run parallel to the list and the goal code looks them up by item info
 * index.
 */
#include "botlib/ai/item_config.h"

#include <cstddef>

#include "base/scalar.h"
#include "base/text.h"
#include "botlib/log.h"
#include "botlib/variables.h"

namespace {

// Must agree with the "256" strings in MaxItemInfo, which set the library variable itself.
constexpr int DEFAULT_MAX_ITEMINFO = 256;
constexpr size_t MAX_FILE_NAME = 63;

// Keys allowed inside a definition and where their values go. The class name is missing here
// because it stands before the block and is read by ReadItemInfo.
constexpr fieldDesc_t ITEMINFO_FIELDS[] = {
    {"name", offsetof(iteminfo_t, name), FIELD_STRING},
    {"model", offsetof(iteminfo_t, model), FIELD_STRING},
    {"modelindex", offsetof(iteminfo_t, modelindex), FIELD_INT},
    {"type", offsetof(iteminfo_t, type), FIELD_INT},
    {"index", offsetof(iteminfo_t, index), FIELD_INT},
    {"respawntime", offsetof(iteminfo_t, respawntime), FIELD_FLOAT},
    {"mins", offsetof(iteminfo_t, box.mins), FIELD_FLOAT | FIELD_ARRAY, 3},
    {"maxs", offsetof(iteminfo_t, box.maxs), FIELD_FLOAT | FIELD_ARRAY, 3},
};
constexpr structDesc_t ITEMINFO_DESCRIPTION = {sizeof(iteminfo_t), ITEMINFO_FIELDS};

int MaxItemInfo() {
    const int count = Math_FloatToInt(BotLibVarDeclareValue("max_iteminfo", "256"));
    // Zero is accepted and makes the first definition an error; only a negative value is reported
    // and reset.
    if (count >= 0) return count;

    BotPrint(BOTPRINT_ERROR, "max_iteminfo = %d\n", count);
    BotLibVarAssign("max_iteminfo", "256");
    return DEFAULT_MAX_ITEMINFO;
}

bool ReadItemInfo(precompSource_t& source, iteminfo_t& info) {
    parseToken_t name;
    if (!Precomp_ExpectType(source, TOKEN_STRING, 0, name)) return false;
    Y_strncpyz(info.classname, Script_StripDoubleQuotes(name.text));
    return Struct_Read(source, ITEMINFO_DESCRIPTION, &info);
}

bool ReadItemInfos(precompSource_t& source, int maxCount, itemconfig_t& config) {
    parseToken_t token;
    while (Precomp_ReadToken(source, token)) {
        if (token.text != "iteminfo") return Precomp_SourceError(source, "unknown definition %s", token.text.c_str());
        // Tested before adding, so with a limit of 256 the 257th definition fails.
        if (std::ssize(config) >= maxCount)
            return Precomp_SourceError(source, "more than %d item info defined", maxCount);
        // The entry is added first and filled in place. A failed read leaves it half filled, which
        // is harmless as the caller then drops the whole list.
        if (!ReadItemInfo(source, config.emplace_back())) return false;
    }
    return true;
}

}  // namespace

std::optional<itemconfig_t> ItemConfig_Load(const char* fileName) {
    const int maxCount = MaxItemInfo();
    const std::string name = std::string{fileName}.substr(0, MAX_FILE_NAME);
    std::optional<precompSource_t> source = Precomp_LoadSource("botfiles", name);
    if (!source) {
        BotPrint(BOTPRINT_ERROR, "counldn't load %s\n", name.c_str());
        return std::nullopt;
    }

    itemconfig_t config;
    if (!ReadItemInfos(*source, maxCount, config)) return std::nullopt;

    // A file without definitions is still a success and gives an empty list.
    if (config.empty()) BotPrint(BOTPRINT_WARNING, "no item info loaded\n");
    BotPrint(BOTPRINT_MESSAGE, "loaded %s\n", name.c_str());
    return config;
}

std::vector<int> ItemConfig_WeightIndex(const itemconfig_t& config, const weightconfig_t& weights) {
    std::vector<int> indexes;
    for (const iteminfo_t& info : config) {
        // A missing weight is logged, but its negative index stays in the list to keep later
        // positions aligned. ScoreItem skips such items.
        const int index = indexes.emplace_back(WeightConfig_FindWeight(weights, info.classname));
        if (index < 0)
            BotLogPrintf("item info %zd \"%s\" has no fuzzy weight\r\n", &info - config.data(), info.classname);
    }
    return indexes;
}
