#include "base/geometry.h"
#include "botlib/aas/map_entities.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/prediction.h"
#include "botlib/aas/reach/finders.h"
#include "botlib/aas/reach/probes.h"
#include "botlib/aas/reach/store.h"

namespace {

// Null for a trigger that teleports nobody. A trigger_multiple does it by way of a target_teleporter.
const char* DestinationName(int trigger) {
    const char* className = AAS_EntityText(trigger, "classname");
    const bool isDirect = className == std::string_view{"trigger_teleport"};
    if (!isDirect && className != std::string_view{"trigger_multiple"}) return nullptr;

    BotPrint(BOTPRINT_MESSAGE, "%s model = \"%s\"\n", className, AAS_EntityText(trigger, "model"));
    const char* target = AAS_BSPEntityKeyValue(trigger, "target");
    // An inline model's own origin is always zero.
    if (!target) BotPrint(BOTPRINT_ERROR, "%s at 0 0 0 without target\n", className);
    if (!target || isDirect) return target;

    const int relay = AAS_FindTarget(target, "target_teleporter");
    if (relay == 0) return nullptr;
    target = AAS_BSPEntityKeyValue(relay, "target");
    if (!target) BotPrint(BOTPRINT_ERROR, "target_teleporter without target\n");
    return target;
}

// A destination with an angle spits the player out that way.
vector3_t ExitVelocity(int destination) {
    constexpr float EXIT_SPEED = 400;
    const float yaw = AAS_BSPEntityKeyFloat(destination, "angle").value_or(0);
    return yaw != 0 ? Angles_ToVectors({0, yaw, 0}).forward * EXIT_SPEED : vector3_t{};
}

// Where the player comes to stand, or is carried on from.
std::optional<vector3_t> ArrivalAt(const char* name) {
    constexpr float PROBE_DEPTH = 64;
    const int destination = AAS_FindTarget(name);
    if (destination == 0) {
        BotPrint(BOTPRINT_ERROR, "teleporter without misc_teleporter_dest (%s)\n", name);
        return std::nullopt;
    }
    const std::optional<vector3_t> origin = AAS_BSPEntityKeyVector(destination, "origin");
    if (!origin) {
        BotPrint(BOTPRINT_ERROR, "teleporter destination (%s) without origin\n", name);
        return std::nullopt;
    }

    if (AAS_AreaHolds(AAS_PointAreaNum(*origin), AREACF_TELEPORTER | AREACF_JUMPPAD)) return origin;
    if (AAS_TraceDown(*origin, PROBE_DEPTH, PRESENCETYPE_CROUCH).startSolid) {
        BotPrint(BOTPRINT_ERROR, "teleporter destination (%s) in solid\n", name);
        return std::nullopt;
    }

    const auto fall =
        AAS_PredictClientMotion({.origin = *origin, .velocity = ExitVelocity(destination), .stopEvents = FLIGHT_STOPS});
    if (!fall) return origin;
    if (fall->stopEvent & (MOVESTOP_SLIME | MOVESTOP_LAVA))
        BotPrint(BOTPRINT_WARNING, "teleported into slime or lava at dest %s\n", name);
    return fall->endPosition;
}

void LinkTeleporter(int trigger, vector3_t arrival) {
    const bounds_t box = bot_services.modelBounds(AAS_EntityInlineModel(trigger), {});
    const std::vector<int> areas = AAS_AreasInReachOf(box);
    if (areas.empty()) return BotPrint(BOTPRINT_MESSAGE, "trigger_multiple not in any area\n");

    const aas_reach_link_t reach = {.area = AAS_PointAreaNum(arrival),
                                    .start = Vec3_Midpoint(box.mins, box.maxs),
                                    .end = arrival,
                                    .travelType = TRAVELTYPE_TELEPORT | AAS_TeamRestriction(trigger),
                                    .travelTime = AAS_TravelTime(aas_costs.teleport)};
    for (const int area : areas) {
        if (reach.area != 0 && AAS_AreaHolds(area, AREACF_TELEPORTER)) AAS_ReachCreate(area, reach);
    }
}

}  // namespace

void AAS_ReachTeleporters() {
    for (int entity = AAS_BSPEntityNext(0); entity != 0; entity = AAS_BSPEntityNext(entity)) {
        const char* name = DestinationName(entity);
        if (const std::optional<vector3_t> arrival = name ? ArrivalAt(name) : std::nullopt)
            LinkTeleporter(entity, *arrival);
    }
}
