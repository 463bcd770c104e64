/*
 * Answers the shared questions of the searches: which areas a line or box meets, what a fall or
 * jump may cost, and what the map's entities say. The limits and times come from aas_costs and
 * aas_physics, which must be set before the functions that use them are called.
 */
#include "botlib/aas/reach/probes.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "botlib/aas/map_entities.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/reach/store.h"

std::vector<int32_t> AAS_AreasOnLine(vector3_t start, vector3_t end) {
    constexpr size_t MAX_AREAS = 10;
    std::vector<int32_t> areas(MAX_AREAS);
    // The trace fills the ten slots and returns how many it used; the rest are cut off.
    areas.resize(AAS_TraceAreas(start, end, areas));
    return areas;
}

bool AAS_AnyClusterPortal(std::span<const int32_t> areas) {
    return std::ranges::any_of(areas, [](int area) { return AAS_AreaHolds(area, AREACF_CLUSTERPORTAL); });
}

std::vector<int> AAS_AreasInReachOf(const bounds_t& box) {
    std::vector<int> areas;
    AAS_FindAreasInBox(AAS_GrowByPresence(box, PRESENCETYPE_CROUCH), areas);
    return areas;
}

float AAS_LongestJump() {
    // Time to fall from the greatest height, to which the rise of the jump is added below. For a
    // height of 400, gravity of 800, jump velocity of 200 and speed of 300 this is 1 second, the
    // rise 0.25, and the result 2 * 300 * 1.25 = 750.
    const float fallTime = std::sqrt(2 * aas_costs.maxJumpFallHeight / aas_physics.gravity);
    return 2 * aas_physics.maxVelocity * (fallTime + aas_physics.jumpVelocity / aas_physics.gravity);
}

bool AAS_IsDropAllowed(float height) {
    // A limit of 0 means no limit. A drop of exactly the limit passes here, while DropOffLedge
    // refuses it.
    return aas_costs.maxFallHeight == 0 || std::fabs(height) <= aas_costs.maxFallHeight;
}

float AAS_WalkOffLedgeTime(float height) {
    constexpr float FALL_TIME_SCALE = 50;
    return std::fabs(height) * FALL_TIME_SCALE / aas_physics.gravity + aas_costs.startWalkOffLedge;
}

uint16_t AAS_FallPenalty(float height, bool addUp) {
    const float delta = AAS_FallDeltaForHeight(height);
    const bool hurts = delta > aas_physics.fallDelta5;
    // With thresholds of 40 and 60 and penalties of 300 and 500, a delta of 70 costs 800 if they
    // add up and 300 if not.
    const bool hurtsBadly = delta > aas_physics.fallDelta10 && (addUp || !hurts);
    return static_cast<uint16_t>(AAS_TravelTime(hurts ? aas_costs.fallDamage5 : 0) +
                                 AAS_TravelTime(hurtsBadly ? aas_costs.fallDamage10 : 0));
}

const char* AAS_EntityText(int entity, std::string_view key) {
    const char* value = AAS_BSPEntityKeyValue(entity, key);
    return value ? value : "";
}

float AAS_EntityFloatOr(int entity, std::string_view key, float fallback) {
    const float value = AAS_BSPEntityKeyFloat(entity, key).value_or(0);
    return value != 0 ? value : fallback;
}

std::vector<int> AAS_EntitiesOfClass(std::string_view className) {
    std::vector<int> entities;
    // Entity 0 serves both to begin the walk and to mark its end, so it is never looked at itself.
    for (int entity = AAS_BSPEntityNext(0); entity != 0; entity = AAS_BSPEntityNext(entity)) {
        if (AAS_EntityText(entity, "classname") == className) entities.push_back(entity);
    }
    return entities;
}

int AAS_FindTarget(std::string_view name, std::string_view className) {
    for (int entity = AAS_BSPEntityNext(0); entity != 0; entity = AAS_BSPEntityNext(entity)) {
        const char* ownName = AAS_BSPEntityKeyValue(entity, "targetname");
        // An entity without the key is skipped before the comparison, so even an empty name does
        // not match it.
        if (ownName && ownName == name && (className.empty() || AAS_EntityText(entity, "classname") == className))
            return entity;
    }
    return 0;
}

int AAS_EntityInlineModel(int entity) {
    const char* name = AAS_EntityText(entity, "model");
    // Skips the first character unread: "*12" gives 12.
    return name[0] != '\0' ? Str_ToInt(name + 1) : 0;
}

std::optional<mover_t> AAS_ReadMover(int entity, const char* withoutModel, const char* badModel) {
    if (!AAS_BSPEntityKeyValue(entity, "model")) {
        // Printed through "%s", so that a percent sign in the message is not taken for a format.
        BotPrint(BOTPRINT_ERROR, "%s", withoutModel);
        return std::nullopt;
    }
    const int model = AAS_EntityInlineModel(entity);
    if (model <= 0) {
        BotPrint(BOTPRINT_ERROR, "%s", badModel);
        return std::nullopt;
    }

    const vector3_t origin = AAS_BSPEntityKeyVector(entity, "origin").value_or(vector3_t{});
    const bounds_t box = bot_services.modelBounds(model, {});
    return mover_t{model, {box.mins + origin, box.maxs + origin}};
}

int32_t AAS_TeamRestriction(int entity) {
    switch (AAS_BSPEntityKeyInt(entity, "bot_notteam").value_or(0)) {
    case 1: return TRAVELTYPE_NOTTEAM1;
    case 2: return TRAVELTYPE_NOTTEAM2;
    default: return 0;
    }
}
