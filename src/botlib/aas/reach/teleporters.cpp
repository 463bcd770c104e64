/*
 * Links the areas at each teleporting trigger to the place where its player arrives. For every
 * entity, DestinationName follows the target keys to a name, ArrivalAt turns that into a point and
 * an area, and LinkTeleporter stores a link from each teleporter area that the trigger touches. A
 * step that finds nothing ends the work for that entity, and the walk goes on with the next.
 */
#include <algorithm>
#include <string_view>

#include "base/geometry.h"
#include "botlib/aas/map_entities.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/prediction.h"
#include "botlib/aas/reach/finders.h"
#include "botlib/aas/reach/probes.h"
#include "botlib/aas/reach/store.h"

namespace {

// A trigger_multiple teleports by way of a target_teleporter.
struct trigger_t {
    std::string_view className;
    // Whether the trigger's own target names the destination, rather than a relay.
    bool isDirect;
    // Both messages are formats: this one must take one string, the other three numbers.
    const char* modelMessage;
    const char* withoutTargetMessage;
};

constexpr trigger_t TRIGGERS[] = {
    {"trigger_teleport", true, "trigger_teleport model = \"%s\"\n",
     "trigger_teleport at %1.0f %1.0f %1.0f without target\n"},
    {"trigger_multiple", false, "trigger_multiple model = \"%s\"\n",
     "trigger_multiple at %1.0f %1.0f %1.0f without target\n"},
};

// Null for a trigger that teleports nobody.
const char* DestinationName(int entity) {
    const std::string_view className = AAS_EntityText(entity, "classname");
    const auto trigger = std::ranges::find(TRIGGERS, className, &trigger_t::className);
    if (trigger == std::end(TRIGGERS)) return nullptr;

    BotPrint(BOTPRINT_MESSAGE, trigger->modelMessage, AAS_EntityText(entity, "model"));
    const char* target = AAS_BSPEntityKeyValue(entity, "target");
    if (!target) {
        // An inline model's origin is always zero.
        const vector3_t origin = {};
        BotPrint(BOTPRINT_ERROR, trigger->withoutTargetMessage, origin.x, origin.y, origin.z);
    }
    // Null goes back here as well, after the message, so a trigger without a target is dropped.
    if (!target || trigger->isDirect) return target;

    const int relay = AAS_FindTarget(target, "target_teleporter");
    // A trigger_multiple may work something other than a teleporter, so this is no error and
    // prints nothing.
    if (relay == 0) return nullptr;
    target = AAS_BSPEntityKeyValue(relay, "target");
    if (!target) BotPrint(BOTPRINT_ERROR, "target_teleporter without target\n");
    return target;
}

// A destination with an angle spits the player out that way.
vector3_t ExitVelocity(int destination) {
    constexpr float EXIT_SPEED = 400;
    const float yaw = AAS_BSPEntityKeyFloat(destination, "angle").value_or(0);
    // An angle of 0 cannot be told from a missing one, and gives no push. One of 90 gives 400
    // along +y.
    return yaw != 0 ? Angles_ToVectors({0, yaw, 0}).forward * EXIT_SPEED : vector3_t{};
}

struct arrival_t {
    vector3_t point;
    int area;
};

// Where the player comes to stand, or is carried on from.
std::optional<arrival_t> ArrivalAt(const char* name) {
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

    const arrival_t here = {*origin, AAS_PointAreaNum(*origin)};
    // The player is moved on at once from such an area, so there is no landing to work out.
    if (AAS_AreaHolds(here.area, AREACF_TELEPORTER | AREACF_JUMPPAD)) return here;
    // The trace serves to tell whether a crouching player fits at the origin; where it ends is not
    // used.
    if (AAS_TraceDown(*origin, PROBE_DEPTH, PRESENCETYPE_CROUCH).startSolid) {
        BotPrint(BOTPRINT_ERROR, "teleporter destination (%s) in solid\n", name);
        return std::nullopt;
    }

    // A fall that stops on entering an area ends on that area's border, where the point alone may name its neighbour.
    const auto fall =
        AAS_PredictClientMotion({.origin = *origin, .velocity = ExitVelocity(destination), .stopEvents = FLIGHT_STOPS});
    // Without a prediction the destination itself has to do.
    if (!fall) return here;
    // Just a warning: the link is still made.
    if (fall->stopEvent & (MOVESTOP_SLIME | MOVESTOP_LAVA))
        BotPrint(BOTPRINT_WARNING, "teleported into slime or lava at dest %s\n", name);
    return arrival_t{fall->endPosition, fall->endArea};
}

void LinkTeleporter(int trigger, const arrival_t& arrival) {
    const bounds_t box = bot_services.modelBounds(AAS_EntityInlineModel(trigger), {});
    // Areas where a player's origin may be while the box of a crouching player touches the
    // trigger, not just those that the trigger itself fills.
    const std::vector<int> areas = AAS_AreasInReachOf(box);
    if (areas.empty()) return BotPrint(BOTPRINT_MESSAGE, "trigger_multiple not in any area\n");

    const aas_reach_link_t reach = {.area = arrival.area,
                                    .start = Vec3_Midpoint(box.mins, box.maxs),
                                    .end = arrival.point,
                                    .travelType = TRAVELTYPE_TELEPORT | AAS_TeamRestriction(trigger),
                                    .travelTime = AAS_TravelTime(aas_costs.teleport)};
    for (const int area : areas) {
        // An arrival in no area, numbered 0, gives no link. Areas that merely lie close to the
        // trigger are left out, as they do not carry the teleporter flag.
        if (reach.area != 0 && AAS_AreaHolds(area, AREACF_TELEPORTER)) AAS_ReachCreate(area, reach);
    }
}

}  // namespace

void AAS_ReachTeleporters() {
    for (int entity = AAS_BSPEntityNext(0); entity != 0; entity = AAS_BSPEntityNext(entity)) {
        const char* name = DestinationName(entity);
        // A missing name never reaches ArrivalAt, which needs a string to search for and to print.
        if (const std::optional<arrival_t> arrival = name ? ArrivalAt(name) : std::nullopt)
            LinkTeleporter(entity, *arrival);
    }
}
