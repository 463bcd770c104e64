/*
 * Parses the host's entity text, blocks of quoted key and value pairs in braces, into one map per
 * entity, which the lookups then search. Entity numbers start at 1, so entity n lies at index n -
 * 1. The typed lookups all go through AAS_BSPEntityKeyValue and convert the text they get.
 */
#include "botlib/aas/map_entities.h"

#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "botlib/script/lexer.h"

namespace {

constexpr size_t MAX_MAP_ENTITIES = 2047;
constexpr size_t MAX_VECTOR_TEXT = 128;

using keyValues_t = std::map<std::string, std::string, std::less<>>;

// Entity 1 comes first.
std::vector<keyValues_t> mapEntities;

bool ParsePairs(lexScript_t& script, keyValues_t& pairs) {
    parseToken_t key;
    parseToken_t value;
    while (Script_ReadToken(script, key)) {
        if (key.Is(PUNCT_CLOSE_BRACE)) return true;
        if (key.type != TOKEN_STRING) return Script_Error(script, "invalid %s", key.text.c_str());
        if (!Script_ExpectType(script, TOKEN_STRING, 0, value)) return false;
        pairs[Script_StripDoubleQuotes(key.text)] = Script_StripDoubleQuotes(value.text);
    }
    return Script_Error(script, "missing }");
}

bool AAS_ParseMapEntities(lexScript_t& script) {
    for (parseToken_t token; Script_ReadToken(script, token);) {
        if (!token.Is(PUNCT_OPEN_BRACE)) return Script_Error(script, "invalid %s", token.text.c_str());
        // Too many entities are no error: the loop ends with success, and the first 2047 are kept.
        if (mapEntities.size() == MAX_MAP_ENTITIES) {
            BotPrint(BOTPRINT_MESSAGE, "too many entities in BSP file\n");
            break;
        }
        // The pairs go straight into the new last entity. After an error it stays half filled
        // until AAS_LoadMapEntities drops the whole list.
        if (!ParsePairs(script, mapEntities.emplace_back())) return false;
    }
    return true;
}

}  // namespace

void AAS_LoadMapEntities() {
    // Parsing appends, so entities of an earlier map must go first.
    AAS_DropMapEntities();
    lexScript_t script =
        Script_LoadMemory(bot_services.entityText(), "entdata", SCRIPT_NOSTRINGCONCAT | SCRIPT_NOESCAPECHARS);
    if (!AAS_ParseMapEntities(script)) AAS_DropMapEntities();
}

void AAS_DropMapEntities() {
    mapEntities.clear();
}

int AAS_BSPEntityNext(int entity) {
    // With three entities, 0 gives 1, 2 gives 3, and 3 gives 0. A negative number gives 0 too.
    return entity >= 0 && entity < std::ssize(mapEntities) ? entity + 1 : 0;
}

// The pointer leads into the stored map and lasts until the entities are dropped or loaded again.
const char* AAS_BSPEntityKeyValue(int entity, std::string_view key) {
    if (entity < 1 || entity > std::ssize(mapEntities)) {
        BotPrint(BOTPRINT_MESSAGE, "bsp entity out of range\n");
        return nullptr;
    }
    const keyValues_t& pairs = mapEntities[entity - 1];
    const auto pair = pairs.find(key);
    return pair != pairs.end() ? pair->second.c_str() : nullptr;
}

std::optional<vector3_t> AAS_BSPEntityKeyVector(int entity, std::string_view key) {
    const char* value = AAS_BSPEntityKeyValue(entity, key);
    if (!value) return std::nullopt;

    char text[MAX_VECTOR_TEXT];
    char* fields[3];
    // The split gets a local copy, so the stored value keeps its text for later lookups.
    Y_strncpyz(text, value);
    Str_SplitFields(text, fields, ' ');
    return vector3_t{Str_ToFloatFinite(fields[0]), Str_ToFloatFinite(fields[1]), Str_ToFloatFinite(fields[2])};
}

std::optional<float> AAS_BSPEntityKeyFloat(int entity, std::string_view key) {
    const char* value = AAS_BSPEntityKeyValue(entity, key);
    return value ? std::optional{Str_ToFloatFinite(value)} : std::nullopt;
}

std::optional<int> AAS_BSPEntityKeyInt(int entity, std::string_view key) {
    const char* value = AAS_BSPEntityKeyValue(entity, key);
    return value ? std::optional{Str_ToInt(value)} : std::nullopt;
}
