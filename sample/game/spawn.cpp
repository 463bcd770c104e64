// From the map's entity text to entities.
#include "game/level.h"

namespace {

constexpr int VALUE_SIZE = 64;

// The keys that the game knows.
struct description_t {
    char className[VALUE_SIZE];
    char origin[VALUE_SIZE];
    char angle[VALUE_SIZE];
    char model[VALUE_SIZE];
    char message[VALUE_SIZE];
    char music[VALUE_SIZE];
};

char* FieldFor(description_t& description, const char* key) {
    if (Text_Equal(key, "classname")) return description.className;
    if (Text_Equal(key, "origin")) return description.origin;
    if (Text_Equal(key, "angle")) return description.angle;
    if (Text_Equal(key, "model")) return description.model;
    if (Text_Equal(key, "message")) return description.message;
    return Text_Equal(key, "music") ? description.music : nullptr;
}

bool ReadToken(char* token) {
    return SystemCall(trap_GetEntityToken, token, VALUE_SIZE) != 0;
}

bool ReadDescription(description_t& description) {
    description = {};
    char token[VALUE_SIZE];
    if (!ReadToken(token)) return false;

    while (ReadToken(token) && !Text_Equal(token, "}")) {
        char* field = FieldFor(description, token);
        ReadToken(field ? field : token);
    }
    return true;
}

// Of whole numbers.
vector3_t ParseVector(const char* text) {
    vector3_t vector = {};
    for (int axis = 0; axis < 3; ++axis) {
        vector[axis] = static_cast<float>(Text_ToInt(text));
        while (*text != '\0' && *text++ != ' ') continue;
    }
    return vector;
}

void Locate() {
    SystemCall(trap_LocateGameData, level.entities, level.entityCount, sizeof(entity_t), level.runners,
               sizeof(runner_t));
}

void AddBrushEntity(role_t role, const char* model) {
    if (level.entityCount == MAX_LEVEL_ENTITIES) SystemCall(trap_Error, "The map has too many entities.");
    entity_t& entity = level.entities[level.entityCount];
    sharedEntity_t& shared = entity.shared;
    entity.role = role;
    shared.s.number = level.entityCount++;
    shared.r.ownerNum = ENTITY_NONE;
    Locate();
    SystemCall(trap_SetBrushModel, &shared, model);

    if (role == ROLE_DOOR) {
        shared.s.eType = KIND_DOOR;
    } else {
        shared.r.contents = CONTENTS_TRIGGER;
        shared.r.svFlags = SVF_NOCLIENT;
    }
}

// Items are for bots alone: nobody sees or touches them.
void AddItem(vector3_t origin) {
    if (level.entityCount == MAX_LEVEL_ENTITIES) SystemCall(trap_Error, "The map has too many entities.");
    entity_t& entity = level.entities[level.entityCount];
    entity.role = ROLE_ITEM;
    entity.shared.s.number = level.entityCount++;
    entity.shared.s.pos.trBase = entity.shared.r.currentOrigin = origin;
    entity.shared.r.ownerNum = ENTITY_NONE;
    entity.shared.r.svFlags = SVF_NOCLIENT;
    Locate();
}

void Spawn(const description_t& description) {
    const auto is = [&description](const char* className) { return Text_Equal(description.className, className); };

    if (is("worldspawn")) {
        SystemCall(trap_SetConfigstring, CFG_MESSAGE, description.message);
        SystemCall(trap_SetConfigstring, CFG_MUSIC, description.music);
    } else if (is("runner_start")) {
        level.startOrigin = ParseVector(description.origin);
        level.startYaw = Text_ToInt(description.angle) % 360;
    } else if (is("func_door")) {
        AddBrushEntity(ROLE_DOOR, description.model);
    } else if (is("trigger_start")) {
        AddBrushEntity(ROLE_START_LINE, description.model);
    } else if (is("trigger_finish")) {
        AddBrushEntity(ROLE_FINISH_LINE, description.model);
    } else if (is("item_finish")) {
        AddItem(ParseVector(description.origin));
    }
}

}  // namespace

void Level_Spawn() {
    Locate();
    description_t description;
    while (ReadDescription(description)) Spawn(description);
}
