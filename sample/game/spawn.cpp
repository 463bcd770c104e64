// From the map's entity text to entities.
#include "game/level.h"

namespace {

constexpr int VALUE_SIZE = 64;

// The keys that the game knows.
struct description_t {
    // A field stays empty when the entity lacks its key, because ReadDescription clears them all
    // first.
    char className[VALUE_SIZE];
    char origin[VALUE_SIZE];
    char angle[VALUE_SIZE];
    char model[VALUE_SIZE];
    char message[VALUE_SIZE];
    char music[VALUE_SIZE];
    char target[VALUE_SIZE];
    char targetName[VALUE_SIZE];
    char height[VALUE_SIZE];
    char speed[VALUE_SIZE];
    char spawnFlags[VALUE_SIZE];
    char light[VALUE_SIZE];
};

// Returns null for a key that the game does not use.
char* FieldFor(description_t& description, const char* key) {
    if (Text_Equal(key, "classname")) return description.className;
    if (Text_Equal(key, "origin")) return description.origin;
    if (Text_Equal(key, "angle")) return description.angle;
    if (Text_Equal(key, "model")) return description.model;
    if (Text_Equal(key, "message")) return description.message;
    if (Text_Equal(key, "target")) return description.target;
    if (Text_Equal(key, "targetname")) return description.targetName;
    if (Text_Equal(key, "height")) return description.height;
    if (Text_Equal(key, "speed")) return description.speed;
    if (Text_Equal(key, "spawnflags")) return description.spawnFlags;
    if (Text_Equal(key, "light")) return description.light;
    return Text_Equal(key, "music") ? description.music : nullptr;
}

// The buffer must hold VALUE_SIZE characters; a bare pointer does not let the compiler check that.
// False means that the entity text has ended.
bool ReadToken(char* token) {
    return SystemCall(trap_GetEntityToken, token, VALUE_SIZE) != 0;
}

bool ReadDescription(description_t& description) {
    description = {};
    char token[VALUE_SIZE];
    // This takes the opening brace; failing here is how Level_Spawn learns that there are no more
    // entities.
    if (!ReadToken(token)) return false;

    while (ReadToken(token) && !Text_Equal(token, "}")) {
        char* field = FieldFor(description, token);
        // The value of an unknown key is read too, into the scratch token, or it would be taken
        // for the next key. A key given twice keeps its last value.
        ReadToken(field ? field : token);
    }
    return true;
}

// Of whole numbers.
vector3_t ParseVector(const char* text) {
    vector3_t vector = {};
    for (int axis = 0; axis < 3; ++axis) {
        // Reads one number, then skips past the next space. For "64 -32 8" the passes start at 64,
        // -32 and 8; at the end of the text the pointer stays on the terminator.
        vector[axis] = static_cast<float>(Text_ToInt(text));
        while (*text != '\0' && *text++ != ' ') continue;
    }
    return vector;
}

// Tells the engine where the entities and player states lie and how many entities are in use, so
// it is called again whenever the count grows. The engine steps by the sizes given, which relies
// on shared and state being the first members of their structs.
void Locate() {
    SystemCall(trap_LocateGameData, level.entities, level.entityCount, sizeof(entity_t), level.runners,
               sizeof(runner_t));
}

void CopyName(char (&name)[TARGET_NAME_SIZE], const char* text) {
    int length = 0;
    // Cuts to 31 characters. Targets and spot names both go through here, so a long pair still
    // matches after the cut.
    for (; text[length] != '\0' && length + 1 < TARGET_NAME_SIZE; ++length) name[length] = text[length];
    name[length] = '\0';
}

void AddSpot(const description_t& description) {
    if (level.spotCount == MAX_SPOTS) SystemCall(trap_Error, "The map has too many named spots.");
    spot_t& spot = level.spots[level.spotCount++];
    CopyName(spot.name, description.targetName);
    spot.origin = ParseVector(description.origin);
    // 450 becomes 90, while -90 stays -90, which Runner_Face wraps. The small range also keeps its
    // multiplication by FULL_TURN small.
    spot.yaw = Text_ToInt(description.angle) % 360;
}

entity_t& AddBrushEntity(role_t role, const char* model) {
    if (level.entityCount == MAX_LEVEL_ENTITIES) SystemCall(trap_Error, "The map has too many entities.");
    entity_t& entity = level.entities[level.entityCount];
    sharedEntity_t& shared = entity.shared;
    entity.role = role;
    // The index becomes the entity's number, and the count grows before Locate so that the engine
    // knows of the entity when trap_SetBrushModel is given it.
    shared.s.number = level.entityCount++;
    shared.r.ownerNum = ENTITY_NONE;
    Locate();
    SystemCall(trap_SetBrushModel, &shared, model);

    if (role == ROLE_DOOR || role == ROLE_LIFT || role == ROLE_BOBBER) {
        shared.s.eType = KIND_DOOR;
    } else {
        // TouchLines compares the contents for equality, so a trigger must have exactly this
        // value. It is set after the model, since setting a brush model writes the contents too.
        shared.r.contents = CONTENTS_TRIGGER;
        shared.r.svFlags = SVF_NOCLIENT;
    }
    return entity;
}

entity_t& AddAimedTrigger(role_t role, const description_t& description) {
    entity_t& trigger = AddBrushEntity(role, description.model);
    // Only the name is kept, so the spot may come later in the map's text than the trigger.
    CopyName(trigger.target, description.target);
    return trigger;
}

void AddLift(const description_t& description) {
    entity_t& lift = AddBrushEntity(ROLE_LIFT, description.model);
    // Both are set before Lift_Start, which replaces values of zero or less: the travel by the
    // model's height, the speed by 200.
    lift.travel = static_cast<float>(Text_ToInt(description.height));
    lift.speed = static_cast<float>(Text_ToInt(description.speed));
    Lift_Start(lift);
}

void AddLamp(const description_t& description) {
    if (level.entityCount == MAX_LEVEL_ENTITIES) SystemCall(trap_Error, "The map has too many entities.");
    entity_t& lamp = level.entities[level.entityCount];
    lamp.role = ROLE_LAMP;
    lamp.shared.s.number = level.entityCount++;
    // Must be set before Lamp_Start, which takes it as the middle of the swing.
    lamp.shared.r.currentOrigin = ParseVector(description.origin);
    lamp.shared.r.ownerNum = ENTITY_NONE;
    Locate();
    Lamp_Start(lamp, static_cast<float>(Text_ToInt(description.height)),
               static_cast<float>(Text_ToInt(description.speed)), Text_ToInt(description.spawnFlags),
               Text_ToInt(description.light));
}

void AddBobber(const description_t& description) {
    entity_t& bobber = AddBrushEntity(ROLE_BOBBER, description.model);
    // For a bobber, as for a lamp, height is the reach to either side and speed is the seconds of
    // a full swing, not a velocity. With height 48 and speed 4 it goes 48 units each way in a
    // 4-second cycle.
    Bobber_Start(bobber, static_cast<float>(Text_ToInt(description.height)),
                 static_cast<float>(Text_ToInt(description.speed)), Text_ToInt(description.spawnFlags));
}

// Items are for bots alone: nobody sees or touches them.
void AddItem(vector3_t origin) {
    if (level.entityCount == MAX_LEVEL_ENTITIES) SystemCall(trap_Error, "The map has too many entities.");
    entity_t& entity = level.entities[level.entityCount];
    entity.role = ROLE_ITEM;
    // The item gets a number but is not linked, so box queries do not find it.
    entity.shared.s.number = level.entityCount++;
    entity.shared.s.pos.trBase = entity.shared.r.currentOrigin = origin;
    entity.shared.r.ownerNum = ENTITY_NONE;
    entity.shared.r.svFlags = SVF_NOCLIENT;
    Locate();
}

// A class name that matches nothing here is passed over without an entity. If the map has several
// runner starts, the last one counts.
void Spawn(const description_t& description) {
    const auto is = [&description](const char* className) { return Text_Equal(description.className, className); };

    if (is("worldspawn")) {
        SystemCall(trap_SetConfigstring, CFG_MESSAGE, description.message);
        SystemCall(trap_SetConfigstring, CFG_MUSIC, description.music);
    } else if (is("runner_start")) {
        level.startOrigin = ParseVector(description.origin);
        level.startYaw = Text_ToInt(description.angle) % 360;
    } else if (is("func_door")) {
        // A door needs no start call as lifts and bobbers do: it rests where it was built, at
        // origin zero.
        AddBrushEntity(ROLE_DOOR, description.model);
    } else if (is("trigger_start")) {
        AddBrushEntity(ROLE_START_LINE, description.model);
    } else if (is("trigger_finish")) {
        AddBrushEntity(ROLE_FINISH_LINE, description.model);
    } else if (is("func_plat")) {
        AddLift(description);
    } else if (is("func_bobbing")) {
        AddBobber(description);
    } else if (is("trigger_teleport")) {
        AddAimedTrigger(ROLE_TELEPORTER, description);
    } else if (is("trigger_push")) {
        AddAimedTrigger(ROLE_JUMP_PAD, description);
    } else if (is("misc_lamp")) {
        AddLamp(description);
    } else if (is("misc_teleporter_dest") || is("target_position")) {
        AddSpot(description);
    } else if (is("item_finish")) {
        AddItem(ParseVector(description.origin));
    }
}

}  // namespace

// The first match in map order wins when spots share a name.
const spot_t* Level_Spot(const char* name) {
    for (int i = 0; i < level.spotCount; ++i)
        if (Text_Equal(level.spots[i].name, name)) return &level.spots[i];
    return nullptr;
}

void Level_Spawn() {
    // Announces the client slots before the first map entity, so entityCount must already be
    // MAX_CLIENTS.
    Locate();
    description_t description;
    while (ReadDescription(description)) Spawn(description);
}
