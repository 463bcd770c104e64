// Rocket jumps and the grappling hook.
#include <algorithm>
#include <array>

#include "abi/entity.h"
#include "abi/surface.h"
#include "base/geometry.h"
#include "botlib/aas/map_entities.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/prediction.h"
#include "botlib/aas/reach/finders.h"
#include "botlib/aas/reach/probes.h"
#include "botlib/aas/reach/store.h"
#include "botlib/aas/reachable_area.h"
#include "botlib/log.h"

namespace {

constexpr std::string_view PRIZED_ITEMS[] = {"item_armor_body",
                                             "item_armor_combat",
                                             "item_health_mega",
                                             "weapon_grenadelauncher",
                                             "weapon_rocketlauncher",
                                             "weapon_lightning",
                                             "weapon_plasmagun",
                                             "weapon_railgun",
                                             "weapon_bfg",
                                             "item_quad",
                                             "item_regen",
                                             "item_invulnerability"};

// Anything lower is not worth a weapon.
constexpr float LEAST_CLIMB = 64;

// Returns true for a listed item that has an origin, and the caller adds that to its count, so two
// items in one area count twice although the flag is set once. An item without any area flags
// entry 0, which the pair search does not visit because it starts at area 1.
bool MarkAreaOfItem(int entity) {
    constexpr int ITEM_SUSPENDED = 1;
    constexpr bounds_t ITEM_BOX = Bounds_Widened({}, 15);
    const char* className = AAS_EntityText(entity, "classname");
    if (std::ranges::find(PRIZED_ITEMS, std::string_view{className}) == std::end(PRIZED_ITEMS)) return false;
    std::optional<vector3_t> origin = AAS_BSPEntityKeyVector(entity, "origin");
    if (!origin) return false;

    const bool isSuspended = AAS_BSPEntityKeyInt(entity, "spawnflags").value_or(0) & ITEM_SUSPENDED;
    // A failed drop is only reported, and the search for an area goes on from the origin all the
    // same. A suspended item skips the drop and stays where it hangs.
    if (!isSuspended && !AAS_DropToGround(*origin, ITEM_BOX))
        BotPrint(BOTPRINT_MESSAGE, "%s in solid at (%1.1f %1.1f %1.1f)\n", className, origin->x, origin->y, origin->z);
    aas.settings[AAS_BestReachableArea(*origin, ITEM_BOX).area].flags |= AREAF_WEAPONJUMP;
    return true;
}

// The floor below the middle of a dry area, unless all of `to` lies lower.
std::optional<vector3_t> FiringPlace(int from, int to) {
    constexpr float DEEPEST_FLOOR = 1000;
    if (!AAS_AreaIsGrounded(from) || AAS_AreaIsLiquid(from) || AAS_HeightBetween(to, from) > 0) return std::nullopt;

    const vector3_t center = aas.areas[from].center;
    // A center in solid is only logged here. What refuses the place is the trace below, when it
    // starts in solid.
    if (AAS_PointAreaNum(center) == 0)
        BotLogPrintf("area %d center %f %f %f in solid?\r\n", from, center.x, center.y, center.z);
    const aas_box_trace_t down = AAS_TraceDown(center, DEEPEST_FLOOR, PRESENCETYPE_CROUCH);
    return down.startSolid ? std::nullopt : std::optional{down.endPosition};
}

// Tests the climb and the needed speed before the costlier simulated flight. From a start at
// height 0, an aim at height 63 is refused and one at 64 goes on.
bool RocketJumpLands(vector3_t start, vector3_t aim, int to) {
    constexpr float MOST_SPEED = 300;
    if (aim.z < start.z + LEAST_CLIMB) return false;

    const float verticalSpeed = AAS_RocketJumpZVelocity(start);
    const auto speed = AAS_JumpHorizontalSpeed(verticalSpeed, start, aim);
    if (!speed || *speed >= MOST_SPEED) return false;

    // Touching a teleporter does not stop this prediction, while touching ground in `to` does. A
    // stop at a jump pad counts as success whatever area it happens in, and an empty result counts
    // as a miss.
    const auto flight =
        AAS_PredictClientMotion({.origin = start,
                                 .onGround = true,
                                 .velocity = {0, 0, verticalSpeed},
                                 .command = Vec3_Horizontal(aim - start) * *speed,
                                 .commandFrames = PREDICTION_FRAMES,
                                 .stopEvents = (FLIGHT_STOPS & ~MOVESTOP_TELEPORTER) | MOVESTOP_GROUNDINAREA,
                                 .stopArea = to});
    // Coming to rest just above the floor of `to` is landing there too.
    return flight && ((flight->stopEvent & (MOVESTOP_JUMPPAD | MOVESTOP_GROUNDINAREA)) ||
                      (flight->stopEvent == MOVESTOP_ONGROUND && flight->endArea == to));
}

// A wall or ceiling that faces the player, high and steep enough above.
bool IsWorthHooking(vector3_t start, int32_t face) {
    constexpr float LONGEST_ROPE = 2000;
    constexpr double LEAST_SLOPE = 0.2679491924311227;  // 15 degrees
    const std::span<const int32_t> edges = AAS_EdgesOf(AAS_Face(face));
    const vector3_t normal = AAS_StoredPlane(face).normal;
    // This must come before the next test, which reads the first edge. A normal that points upward
    // belongs to a floor or a slope, which is not a place to hang from.
    if (!(AAS_Face(face).flags & FACEF_SOLID) || edges.empty() || normal.z > 0) return false;
    // A point of the face, seen from the start, must not lie along the normal. For a wall at x 100
    // with normal (-1, 0, 0) and a start at x 0 the product is -100, so the wall faces the player.
    // Edge numbers carry a sign, and either end of the edge lies in the face.
    if (Vec3_Dot(AAS_Edge(std::abs(edges[0])).start - start, normal) > 0) return false;

    const vector3_t way = AAS_FaceCentroid(face) - start;
    const float across = Vec3_Length(Vec3_Horizontal(way));
    // Near the wall the fixed climb decides, farther off the slope does: at 200 units across the
    // slope asks for about 54, so 64 is needed, while at 400 across it asks for about 107. The
    // test for `across > 0` refuses a face straight overhead and has to stand before the division.
    return way.z >= LEAST_CLIMB && across > 0 && across <= LONGEST_ROPE && way.z / across >= LEAST_SLOPE;
}

// The real surface lies behind the face by the size of the player.
std::optional<vector3_t> HookPoint(int32_t face) {
    constexpr float PROBE_LENGTH = 500;
    // Of the 500 units probed this is 32, so a surface 15 units behind the face is taken (fraction
    // 0.03) and one 40 units behind is not (0.08).
    constexpr float FARTHEST_FRACTION = 0.064f;
    const vector3_t center = AAS_FaceCentroid(face);
    const world_trace_t probe = bot_services.traceWorld(
        center, {}, Vec3_MA(center, -PROBE_LENGTH, AAS_StoredPlane(face).normal), ENTITY_NONE, CONTENTS_SOLID);
    if ((probe.surfaceFlags & SURF_SKY) || probe.fraction > FARTHEST_FRACTION) return std::nullopt;
    return probe.endPosition;
}

// Where the player lands, unhurt, after being pulled to the face and letting go; or 0.
int AreaBelowHook(vector3_t start, vector3_t faceCenter, vector3_t hook) {
    constexpr float OFF_THE_FLOOR = 4;
    constexpr float MOST_MISS = 24;
    constexpr float HARMLESS_FALL_SPEED = 547.72253f;
    // Starts the standing box a little way along the pull, so that contact with the floor does not
    // hold it at the start.
    const vector3_t lifted = Vec3_MA(start, OFF_THE_FLOOR, Vec3_Normalized(faceCenter - start));
    const vector3_t hanging = AAS_TraceBoundingBox(lifted, hook, PRESENCETYPE_STAND, AAS_IGNORE_ENTITIES).endPosition;
    // The pull is traced toward the hook but measured against the face, where the middle of the
    // player's box should come to rest. A larger miss means that something stopped the player on
    // the way.
    if (Vec3_Distance(hanging, faceCenter) > MOST_MISS) return 0;

    // The trace is only as long as the drop that builds up the harmless speed, cut to whole units.
    // If it ends without touching a floor, the fall would be longer than that and the result is 0.
    const aas_box_trace_t fall =
        AAS_TraceDown(hanging, std::trunc(AAS_JumpHeight(HARMLESS_FALL_SPEED)), PRESENCETYPE_STAND);
    return fall.fraction < 1 ? AAS_PointAreaNum(fall.endPosition) : 0;
}

// A full array may mean that the trace had more areas to give, so 20 counts as too many and 19 is
// the most that passes. Portals are refused because the route search lets clusters meet at portal
// areas, and a rope across one would lead past it.
bool IsRopeFree(vector3_t start, vector3_t hook) {
    constexpr size_t TOO_MANY_AREAS = 20;
    std::array<int32_t, TOO_MANY_AREAS> areas;
    const size_t count = AAS_TraceAreas(start, hook, areas);
    return count < areas.size() && !AAS_AnyClusterPortal(std::span{areas}.first(count));
}

// The reachability leads to the area where the player drops after letting go, which need not be
// the area that owns the face. Such a landing has to be a different area, with ground and without
// lava or slime. AAS_ReachExists keeps several good faces from linking the same pair twice.
void LinkHook(int from, vector3_t start, int32_t face) {
    constexpr float TIME_PER_UNIT = 0.25f;
    const std::optional<vector3_t> hook = HookPoint(face);
    const int to = hook ? AreaBelowHook(start, AAS_FaceCentroid(face), *hook) : 0;
    if (to == 0 || to == from || !AAS_AreaIsGrounded(to) || AAS_AreaHolds(to, AREACF_LAVA | AREACF_SLIME)) return;
    if (AAS_ReachExists(from, to) || !IsRopeFree(start, *hook)) return;

    // A rope of 800 units adds 200 to the fixed cost of starting the grapple.
    const float time = Vec3_Distance(*hook, start) * TIME_PER_UNIT + aas_costs.startGrapple;
    AAS_ReachCreate(from, {.area = to,
                           .faceNumber = face,
                           .start = start,
                           .end = *hook,
                           .travelType = TRAVELTYPE_GRAPPLEHOOK,
                           .travelTime = AAS_TravelTime(time)});
}

}  // namespace

// Has to run before the pairs are searched, since AAS_ReachRocketJump turns down a target without
// this flag. An area that has both a prized item and a jump pad is counted for each.
void AAS_MarkWeaponJumpAreas() {
    int count = 0;
    for (int entity = AAS_BSPEntityNext(0); entity != 0; entity = AAS_BSPEntityNext(entity))
        count += MarkAreaOfItem(entity);

    for (int area = 1; area < AAS_AreaCount(); ++area) {
        if (!AAS_AreaHasJumpPad(area)) continue;
        aas.settings[area].flags |= AREAF_WEAPONJUMP;
        ++count;
    }
    BotPrint(BOTPRINT_MESSAGE, "%d weapon jump areas\n", count);
}

// Makes at most one reachability for the pair: the first ground face of `to` that the flight lands
// on decides, and the result is that of storing it. The flag is tested first, which spares the
// traces for unmarked areas.
bool AAS_ReachRocketJump(int from, int to) {
    if (!(aas.settings[to].flags & AREAF_WEAPONJUMP) || !AAS_AreaIsGrounded(to)) return false;
    const std::optional<vector3_t> start = FiringPlace(from, to);
    if (!start) return false;

    for (const int32_t face : AAS_FacesOf(to)) {
        if (!AAS_FaceIsGround(face) || !RocketJumpLands(*start, AAS_FaceCentroid(face), to)) continue;
        return AAS_ReachCreate(from, {.area = to,
                                      .start = *start,
                                      .end = AAS_FaceCentroid(face),
                                      .travelType = TRAVELTYPE_ROCKETJUMP,
                                      .travelTime = AAS_TravelTime(aas_costs.rocketJump)});
    }
    return false;
}

// Areas where the player can only crouch are left out, as the pull and the fall are traced with
// the standing box. Each suitable face is tried, so one hook area can give links to several
// landing areas.
void AAS_ReachGrappleHook(int from, int hookArea) {
    const std::optional<vector3_t> start = AAS_AreaCrouchOnly(from) ? std::nullopt : FiringPlace(from, hookArea);
    if (!start) return;

    for (const int32_t face : AAS_FacesOf(hookArea)) {
        if (IsWorthHooking(*start, face)) LinkHook(from, *start, face);
    }
}
