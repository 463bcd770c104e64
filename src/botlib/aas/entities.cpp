/*
 * Keeps a slot for each game entity and links it both ways with the areas its box touches: the
 * entity lists its areas, and byArea lists the entities of each area. An update copies the host's
 * state into the slot and links again only when needed. All links draw on one budget, freeLinks,
 * which linking lowers and releasing restores. In a frame, stale entities must be unlinked before
 * all are marked stale, and updates come after both.
 */
#include "botlib/aas/entities.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "abi/entity.h"
#include "base/scalar.h"
#include "botlib/aas/sampling.h"
#include "botlib/aas/world.h"
#include "botlib/variables.h"

namespace {

struct aas_world_entity_t {
    aas_entity_info_t info = {};
    std::vector<int> areas;
    bool linked = false;
};

struct {
    std::vector<aas_world_entity_t> slots;
    std::vector<std::vector<int>> byArea;
    size_t freeLinks = 0;
} entities;

// Uses the entity's own list to find its entries in byArea, so it must run before either side is
// replaced.
void AAS_ReleaseAreaLinks(aas_world_entity_t& entity) {
    for (const int area : entity.areas) std::erase(entities.byArea[area], entity.info.number);
    entities.freeLinks += entity.areas.size();
    entity.areas.clear();
    entity.linked = false;
}

void AAS_LinkEntity(aas_world_entity_t& entity) {
    // Releasing first gives the entity's old links back, so that they count towards what it may
    // take now.
    AAS_ReleaseAreaLinks(entity);
    const aas_entity_info_t& info = entity.info;
    AAS_FindAreasInBox(
        AAS_GrowByPresence({info.origin + info.box.mins, info.origin + info.box.maxs}, PRESENCETYPE_STAND),
        entity.areas);

    // When links run short, the front of the list is dropped: with 2 free and 5 areas found, the
    // first 3 go and the last 2 are linked.
    if (entity.areas.size() > entities.freeLinks) {
        if (aas.developer) BotPrint(BOTPRINT_FATAL, "empty aas link heap\n");
        entity.areas.erase(entity.areas.begin(), entity.areas.end() - static_cast<ptrdiff_t>(entities.freeLinks));
    }
    for (const int area : entity.areas) entities.byArea[area].insert(entities.byArea[area].begin(), info.number);
    entities.freeLinks -= entity.areas.size();
    // Set even if no area was found, so that an entity at rest is not searched for again on each
    // update.
    entity.linked = true;
}

// Tells whether it changed in a way that moves its box.
bool UpdateShape(aas_entity_info_t& info, const bot_entity_update_t& state) {
    // A model's bounds depend on its angles, so turning counts as a change. For a plain box below,
    // the angles are stored but only new mins or maxs count.
    if (state.details.solid == BOT_SOLID_MODEL) {
        info.box = bot_services.modelBounds(state.details.modelIndex, state.angles);
        return std::exchange(info.angles, state.angles) != state.angles;
    }
    if (state.details.solid != BOT_SOLID_BOX) return false;

    info.angles = state.angles;
    const bounds_t old = std::exchange(info.box, state.box);
    return old.mins != state.box.mins || old.maxs != state.box.maxs;
}

// The complaint names the entity number.
aas_entity_info_t InfoFor(const char* complaint, int number) {
    if (number >= 0 && number < AAS_EntityCount()) return entities.slots[number].info;
    BotPrint(BOTPRINT_FATAL, complaint, number);
    return {};
}

}  // namespace

void AAS_SetupEntities(int count) {
    // Without this, byArea would keep the numbers of entities whose slots are gone.
    for (aas_world_entity_t& entity : entities.slots) AAS_ReleaseAreaLinks(entity);
    entities.slots = std::vector<aas_world_entity_t>(count);
    for (int number = 0; number < count; ++number) entities.slots[number].info.number = number;
}

int AAS_EntityCount() {
    return static_cast<int>(entities.slots.size());
}

void AAS_SetupAreaEntityLists() {
    // The entities' lists hold area numbers of the old byArea, so they must be emptied before it
    // is replaced.
    for (aas_world_entity_t& entity : entities.slots) AAS_ReleaseAreaLinks(entity);
    entities.byArea = std::vector<std::vector<int>>(AAS_AreaCount());
    // The budget starts anew with each loaded map. A negative setting becomes 0, since freeLinks
    // is unsigned.
    if (aas.loaded) entities.freeLinks = std::max(Math_FloatToInt(BotLibVarDeclareValue("max_aaslinks", "6144")), 0);
}

void AAS_UnlinkStaleEntities() {
    for (aas_world_entity_t& entity : entities.slots) {
        if (!entity.info.valid) AAS_ReleaseAreaLinks(entity);
    }
}

void AAS_MarkEntitiesStale() {
    for (aas_world_entity_t& entity : entities.slots) entity.info.valid = false;
}

botlib_error_t AAS_UpdateEntity(int number, const bot_entity_update_t* state) {
    if (!aas.loaded) {
        BotPrint(BOTPRINT_MESSAGE, "AAS_UpdateEntity: not loaded\n");
        return BOTLIB_ERR_NOAAS;
    }

    aas_world_entity_t& entity = entities.slots[number];
    if (!state) {
        AAS_ReleaseAreaLinks(entity);
        return BOTLIB_ERR_NONE;
    }

    aas_entity_info_t& info = entity.info;
    info.valid = true;
    info.type = state->type;
    info.flags = state->flags;
    // The exchange returns the previous update's time while storing the new one: after updates at
    // 10.0 and 10.5 the interval is 0.5.
    info.updateInterval = aas.time - std::exchange(info.lastUpdateTime, aas.time);
    info.previousOrigin = std::exchange(info.origin, state->origin);
    info.oldOrigin = state->oldOrigin;
    info.details = state->details;

    const bool reshaped = UpdateShape(info, *state);
    // An entity that was unlinked as stale and returns to the same spot has not moved; the test of
    // linked puts it back into its areas.
    if (number != ENTITY_WORLD && (reshaped || !entity.linked || info.origin != info.previousOrigin))
        AAS_LinkEntity(entity);
    return BOTLIB_ERR_NONE;
}

std::span<const int> AAS_EntitiesInArea(int area) {
    // The cast turns a negative number into a huge one, so one comparison covers both ends. The
    // span views the live list, so linking or releasing entities can invalidate it.
    return static_cast<size_t>(area) < entities.byArea.size() ? entities.byArea[area] : std::span<const int>{};
}

aas_entity_info_t AAS_EntityInfo(int number) {
    if (aas.initialized) return InfoFor("AAS_EntityInfo: entnum %d out of range\n", number);
    BotPrint(BOTPRINT_FATAL, "AAS_EntityInfo: aasworld not initialized\n");
    return {};
}

int AAS_EntityModelindex(int number) {
    return InfoFor("AAS_EntityModelindex: entnum %d out of range\n", number).details.modelIndex;
}

int AAS_EntityType(int number) {
    return aas.initialized ? InfoFor("AAS_EntityType: entnum %d out of range\n", number).type : 0;
}

int AAS_EntityModelNum(int number) {
    return aas.initialized ? InfoFor("AAS_EntityModelNum: entnum %d out of range\n", number).details.modelIndex : 0;
}

bool AAS_FindMoverOrigin(int modelNumber, vector3_t& origin) {
    for (const aas_world_entity_t& entity : entities.slots) {
        if (entity.info.type != BOT_ENTITY_MOVER || entity.info.details.modelIndex != modelNumber) continue;
        origin = entity.info.origin;
        return true;
    }
    return false;
}

int AAS_NextValidEntity(int number) {
    // Any negative number starts the search at slot 0. The sum is made in 64 bits so that the
    // largest int does not overflow.
    for (int64_t next = std::max(number, -1) + int64_t{1}; aas.loaded && next < AAS_EntityCount(); ++next) {
        if (entities.slots[next].info.valid) return static_cast<int>(next);
    }
    return 0;
}
