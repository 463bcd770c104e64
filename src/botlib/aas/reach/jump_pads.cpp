/*
 * Turns each trigger_push into a simulated launch and links the areas of the pad to where a player
 * can come down. The launch is worked out from the trigger's box and its target, then flown
 * without steering if it has any sideways speed. If it drifts little, it is also flown with
 * steering towards the ground faces of areas not yet linked. The free flight must come first: it
 * may move the launch within the pad, and the links it stores keep the steered search from
 * repeating them.
 */
#include "botlib/aas/reach/jump_pads.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "botlib/aas/map_entities.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/reach/finders.h"
#include "botlib/aas/reach/probes.h"
#include "botlib/aas/reach/store.h"
#include "botlib/variables.h"

namespace {

bool IsAmong(const std::vector<int>& areas, int area) {
    return std::ranges::find(areas, area) != areas.end();
}

// Drops a crouching player's box from 64 above the centre to find where he stands. With the centre
// at z 100 and a surface met at 110, the launch is from 110.125. If the box starts in something
// solid, the centre is used instead.
vector3_t LaunchOrigin(vector3_t center) {
    constexpr float PROBE_HEIGHT = 64;
    constexpr float LIFT = 0.125f;
    const aas_box_trace_t down = AAS_TraceDown(Vec3_Raised(center, PROBE_HEIGHT), PROBE_HEIGHT, PRESENCETYPE_CROUCH);
    if (down.startSolid) BotPrint(BOTPRINT_MESSAGE, "trigger_push start solid\n");
    return Vec3_Raised(down.startSolid ? center : down.endPosition, LIFT);
}

// The pad's target is the apex of the flight.
std::optional<vector3_t> LaunchVelocity(int entity, vector3_t center) {
    constexpr float SPEED_RESERVE = 1.1f;
    const char* name = AAS_EntityText(entity, "target");
    const int target = AAS_FindTarget(name);
    if (target == 0) {
        BotPrint(BOTPRINT_MESSAGE, "trigger_push without target entity %s\n", name);
        return std::nullopt;
    }

    // A target without an origin counts as lying at 0, 0, 0.
    vector3_t direction = AAS_BSPEntityKeyVector(target, "origin").value_or(vector3_t{}) - center;
    // The time to rise to the target's height under gravity. A target level with the centre gives
    // 0 and one below it gives no number; the negated test catches both.
    const auto time = static_cast<float>(std::sqrt(2.0 * direction.z / aas_physics.gravity));
    if (!(time > 0)) {
        BotPrint(BOTPRINT_MESSAGE, "trigger_push without time\n");
        return std::nullopt;
    }

    // A target 75 across and 100 up with a gravity of 800 takes 0.5 seconds, which gives 165
    // across, a tenth above the exact 150, and 400 upwards. The upward speed has no such reserve.
    const float speed = Vec3_Normalize(direction) / time * SPEED_RESERVE;
    return vector3_t{direction.x * speed, direction.y * speed, time * aas_physics.gravity};
}

// From each of the pad's areas that has no way to `aim` yet.
void LinkPadAreas(const jumpPad_t& pad, int aim, aas_reach_link_t flight) {
    // The link carries the upward launch speed here; the callers put a horizontal speed in
    // edgeNumber.
    flight.faceNumber = Math_FloatToInt(pad.launch.velocity.z);
    flight.start = pad.launch.origin;
    for (const int area : pad.padAreas) {
        if (!AAS_ReachExists(area, aim)) AAS_ReachCreate(area, flight);
    }
}

// While the flight ends within the pad itself, the launch is moved there.
void LinkFreeFlight(jumpPad_t& pad, int32_t travelType) {
    // Limits the loop, since a flight may keep coming down in the pad's own areas.
    constexpr int MAX_LAUNCHES = 20;
    for (int i = 0; i < MAX_LAUNCHES; ++i) {
        const auto flight = AAS_PredictClientMotion(pad.launch);
        if (!flight || flight->endArea == 0) return;

        if (!IsAmong(pad.padAreas, flight->endArea)) {
            return LinkPadAreas(pad, flight->endArea,
                                {.area = flight->endArea,
                                 .edgeNumber = Math_FloatToInt(Vec3_Length(Vec3_Horizontal(pad.launch.velocity))),
                                 .end = flight->endPosition,
                                 .travelType = travelType,
                                 .travelTime = AAS_TravelTime(aas_costs.jumpPad)});
        }
        // Leaves before moving the launch again, so that it stays at the last one flown.
        if (i + 1 == MAX_LAUNCHES) return;
        // Only place and velocity are carried over; the stops and the rest of the request stay as
        // they were. The caller's pad is changed, so steered flights start from here too.
        pad.launch.origin = flight->endPosition;
        pad.launch.velocity = flight->velocity;
    }
}

void LinkSteeredFlight(const jumpPad_t& pad, int32_t travelType, int to, vector3_t aim) {
    constexpr float MOST_STEERED_SPEED = 150;
    // Only faces at the height of the launch or above are steered for.
    if (aim.z < pad.launch.origin.z) return;
    const auto speed = AAS_JumpHorizontalSpeed(pad.launch.velocity.z, pad.launch.origin, aim);
    if (!speed || *speed >= MOST_STEERED_SPEED) return;

    moveRequest_t steered = pad.launch;
    steered.command = Vec3_Horizontal(aim - pad.launch.origin) * *speed;
    steered.commandFrames = PREDICTION_FRAMES;
    // Touching the ground ends the flight only in the wanted area, so brushing another floor on
    // the way does not.
    steered.stopEvents = (FLIGHT_STOPS & ~MOVESTOP_ONGROUND) | MOVESTOP_GROUNDINAREA;
    steered.stopArea = to;
    const auto flight = AAS_PredictClientMotion(steered);
    // Running out of frames, or being stopped by something else, is no arrival. A jump pad or
    // teleporter met on the way does count.
    if (!flight || !(flight->stopEvent & (MOVESTOP_JUMPPAD | MOVESTOP_TELEPORTER | MOVESTOP_GROUNDINAREA))) return;
    if (IsAmong(pad.touchedAreas, flight->endArea)) return;

    LinkPadAreas(pad, to,
                 {.area = flight->endArea,
                  .edgeNumber = Math_FloatToInt(Vec3_Length(steered.command)),
                  .end = aim,
                  .travelType = travelType,
                  .travelTime = AAS_TravelTime(aas_costs.airControlledJumpPad)});
}

void LinkSteeredFlights(const jumpPad_t& pad, int32_t travelType) {
    for (int to = 1; to < AAS_AreaCount(); ++to) {
        const auto leadsThere = [to](int from) { return AAS_ReachExists(from, to); };
        // Checked once for each area, before its faces; one pad area that already leads there is
        // enough to pass it over.
        if (IsAmong(pad.padAreas, to) || std::ranges::any_of(pad.padAreas, leadsThere)) continue;
        for (const int32_t face : AAS_FacesOf(to)) {
            // An area with several ground faces is aimed at once for each. LinkPadAreas looks for
            // a link to `to` before it stores one.
            if (AAS_FaceIsGround(face)) LinkSteeredFlight(pad, travelType, to, AAS_FaceCentroid(face));
        }
    }
}

}  // namespace

std::optional<jumpPad_t> AAS_JumpPadLaunchInfo(int entity) {
    const bounds_t box = bot_services.modelBounds(AAS_EntityInlineModel(entity), {});
    const vector3_t center = Vec3_Midpoint(box.mins, box.maxs);
    const vector3_t origin = LaunchOrigin(center);
    const std::optional<vector3_t> velocity = LaunchVelocity(entity, center);
    if (!velocity) return std::nullopt;

    const bool visualize = Math_FloatToInt(BotLibVarDeclareValue("bot_visualizejumppads", "0")) != 0;
    jumpPad_t pad = {{.origin = origin, .velocity = *velocity, .stopEvents = FLIGHT_STOPS, .visualize = visualize},
                     AAS_AreasInReachOf(box)};
    // The callers rely on padAreas not being empty, as the links start from these areas;
    // touchedAreas is kept whole to reject steered flights that come back down beside the pad.
    std::ranges::copy_if(pad.touchedAreas, std::back_inserter(pad.padAreas), AAS_AreaHasJumpPad);
    if (!pad.padAreas.empty()) return pad;

    BotPrint(BOTPRINT_MESSAGE, "trigger_push not in any jump pad area\n");
    return std::nullopt;
}

void AAS_ReachJumpPads() {
    constexpr float MOST_STEERABLE_DRIFT = 100;
    for (const int entity : AAS_EntitiesOfClass("trigger_push")) {
        std::optional<jumpPad_t> pad = AAS_JumpPadLaunchInfo(entity);
        if (!pad) continue;

        // A reference into the pad, not a copy: if the free flight moves the launch, the drift
        // test below sees the new velocity.
        const vector3_t& velocity = pad->launch.velocity;
        const int32_t travelType = TRAVELTYPE_JUMPPAD | AAS_TeamRestriction(entity);
        BotPrint(BOTPRINT_MESSAGE, "found a trigger_push with velocity %f %f %f\n", velocity.x, velocity.y, velocity.z);
        if (velocity.x != 0 || velocity.y != 0) LinkFreeFlight(*pad, travelType);
        // Each axis is tested by itself, so 90 along both x and y passes although the combined
        // speed is about 127.
        if (std::max(std::fabs(velocity.x), std::fabs(velocity.y)) <= MOST_STEERABLE_DRIFT)
            LinkSteeredFlights(*pad, travelType);
    }
}
