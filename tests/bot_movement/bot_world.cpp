/*
 * Builds a test world with the item files in place and feeds it frames and entities; the files are
 * added in the constructor, so they exist before Start loads the library.
 */
#include "bot_movement/bot_world.h"

#include "abi/bot_goal.h"
#include "botlib/aas/world.h"
#include "botlib/library.h"

mapEntity_t Bot_Entity(const char* className, vector3_t origin, sceneKeys_t keys) {
    return {.className = className, .origin = origin, .keys = std::move(keys)};
}

BotWorld::BotWorld(const mapScene_t& scene, const std::string& weights) : TestWorld{scene} {
    core.AddFile("botfiles/items.c", ITEM_CONFIG);
    if (!weights.empty()) core.AddFile("botfiles/items_w.c", weights);
}

bool BotWorld::Start() {
    return StartLibrary();
}

void BotWorld::Frame(float seconds) {
    // The library takes an absolute time, so the step is added to its current one.
    BotStartFrame(aas.time + seconds);
}

void BotWorld::UpdateEntity(int number, int type, int model, vector3_t origin) {
    // Equal old and new origins present the entity as standing still.
    bot_entity_update_t state = {.type = type, .origin = origin, .oldOrigin = origin};
    state.details.modelIndex = model;
    state.details.solid = BOT_SOLID_BOX;
    state.box = {{-15, -15, -15}, {15, 15, 15}};
    BotUpdateEntity(number, &state);
}

void BotWorld::UpdateItem(int number, int model, vector3_t origin) {
    UpdateEntity(number, BOT_ENTITY_ITEM, model, origin);
}
