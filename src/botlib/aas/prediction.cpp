/*
 * Simulates a player's movement frame by frame until an event the caller asked for happens or the
 * frames run out. AAS_PredictClientMotion turns the request into a simulation_t, which the steps
 * of PredictMovement then change in turn: surroundings, command, move, liquids and ground. A step
 * that sees a wanted event stores a result, and the steps after it are skipped so that the first
 * event stands. No prediction comes back when no area file is loaded or the player is wedged. The
 * other two public functions are special requests to the same simulation.
 */
#include "botlib/aas/prediction.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "abi/surface.h"
#include "botlib/aas/debug_lines.h"
#include "botlib/aas/measures.h"
#include "botlib/aas/physics.h"

namespace {

// Starts the player slightly above the given origin, so that one resting exactly on a floor begins
// clear of it.
constexpr float START_LIFT = 0.25f;
constexpr int MAX_TRACES_PER_FRAME = 20;
constexpr size_t MAX_AREAS_PER_TRACE = 20;
constexpr float JUMP_COMMAND = 1;
// The upward part of the command doubles as the buttons: above 1 jumps and below -300 crouches,
// while exactly -300 does neither.
constexpr float CROUCH_COMMAND = -300;
constexpr float JUMP_EXTRA_RISE = 5;
constexpr int FRAMES_WITHOUT_STEP_AFTER_JUMP = 2;

// The state of one prediction. It refers to the caller's request without copying it, so the
// request must outlive the simulation.
struct simulation_t {
    const moveRequest_t& request;
    float frameTime;
    float framesPerSecond;

    vector3_t position;
    // A velocity of 320 is a stride of 32 in frames of a tenth of a second. Multiply by
    // framesPerSecond before comparing it with a value from aas_physics.
    vector3_t stride;  // the velocity, in units per frame
    int presenceType;
    bool onGround;
    bool swimming = false;
    int frame = 0;
    std::optional<int> jumpFrame;
    aas_box_trace_t trace = {};  // of the last move

    std::optional<aas_move_prediction_t> result;

    // True when at least one of the given events was asked for.
    bool Wants(int32_t events) const { return request.stopEvents & events; }
    aas_box_trace_t Trace(vector3_t from, vector3_t to) const {
        return AAS_TraceBoundingBox(from, to, presenceType, request.passEntity);
    }
};

// Stores the outcome with the stride turned back into velocity. `frame` is the index of the
// current frame, so an event during the first frame reports a time of 0.
void StopIn(simulation_t& sim, int32_t event, vector3_t point, int area) {
    sim.result = {.endPosition = point,
                  .endArea = area,
                  .velocity = sim.stride * sim.framesPerSecond,
                  .trace = sim.trace,
                  .presenceType = sim.presenceType,
                  .stopEvent = event,
                  .time = static_cast<float>(sim.frame) * sim.frameTime,
                  .frames = sim.frame};
}

void Stop(simulation_t& sim, int32_t event, vector3_t point) {
    StopIn(sim, event, point, AAS_PointAreaNum(point));
}

// True only to frames of a tenth of a second. Modules that ask for others count on it as it is.
float GravityPerFrame(const simulation_t& sim, float gravity) {
    // Gravity 800 takes 8 units off the stride in a frame of 0.1 seconds, and 4 in one of 0.05.
    return gravity * PREDICTION_FRAME_TIME * sim.frameTime;
}

void ApplyFriction(simulation_t& sim, float friction) {
    const float speed = Vec3_Length(Vec3_Horizontal(sim.stride)) * sim.framesPerSecond;
    if (speed == 0) return;

    // Below stopSpeed the loss is that of stopSpeed, which brings a slow player to a full stop.
    // With friction 6, stopSpeed 100 and a tenth of a second, 200 drops by 120 to 80, and 50 would
    // drop by 60 and so becomes 0.
    const float slowed = std::max(0.0f, speed - friction * sim.frameTime * std::max(aas_physics.stopSpeed, speed));
    // Both parts shrink by the same ratio, which keeps the heading. The vertical part is left
    // alone.
    sim.stride.x *= slowed / speed;
    sim.stride.y *= slowed / speed;
}

void ApplySurroundings(simulation_t& sim) {
    sim.swimming = AAS_IsSwimming(sim.position);
    // Gravity also pulls on a standing player; meeting the floor in Collide takes it away again.
    sim.stride.z -= GravityPerFrame(sim, sim.swimming ? aas_physics.waterGravity : aas_physics.gravity);
    if (sim.swimming)
        ApplyFriction(sim, aas_physics.waterFriction);
    else if (sim.onGround && !(sim.request.takesOff && sim.frame == 0))
        ApplyFriction(sim, aas_physics.friction);
}

void Accelerate(simulation_t& sim, vector3_t wish, float maxSpeed, float acceleration) {
    // Vec3_Normalize shortens `wish` in place and returns its old length, so it must run before
    // `wish` is used as a direction below.
    const float wishSpeed = std::min(maxSpeed, Vec3_Normalize(wish));
    vector3_t velocity = sim.stride * sim.framesPerSecond;
    const float lacking = wishSpeed - Vec3_Dot(velocity, wish);
    // Adds speed along the wish until wishSpeed is reached, and does not brake a player who is
    // already faster that way. From rest in a tenth of a second, walking at acceleration 10
    // reaches the full 320, while acceleration 1 in the air reaches 32.
    if (lacking > 0) velocity += wish * std::min(acceleration * sim.frameTime * wishSpeed, lacking);
    sim.stride = velocity * sim.frameTime;
}

void Jump(simulation_t& sim) {
    sim.jumpFrame = sim.frame;
    // Replaces the vertical stride, including the gravity ApplySurroundings has just applied, so
    // gravity is taken off here again. With the defaults and a tenth of a second this is 27 + 5 -
    // 8 = 24 units. The extra rise is in units per frame, so it adds more speed in shorter frames.
    sim.stride.z =
        aas_physics.jumpVelocity * sim.frameTime + JUMP_EXTRA_RISE - GravityPerFrame(sim, aas_physics.gravity);
}

void ApplyCommand(simulation_t& sim) {
    const vector3_t command = sim.request.command;
    const bool isHeld = sim.frame < sim.request.commandFrames;
    const bool crouches = isHeld && sim.onGround && command.z < CROUCH_COMMAND;

    if (isHeld && sim.swimming) {
        Accelerate(sim, command, aas_physics.maxSwimVelocity, aas_physics.swimAccelerate);
    } else if (isHeld) {
        const bool jumps = sim.onGround && command.z > JUMP_COMMAND;
        if (jumps) Jump(sim);
        // A player who jumps in this frame still counts as on the ground, but accelerates as if
        // already in the air.
        Accelerate(sim, Vec3_Horizontal(command),
                   crouches ? aas_physics.maxCrouchVelocity : aas_physics.maxWalkVelocity,
                   sim.onGround && !jumps ? aas_physics.walkAccelerate : aas_physics.airAccelerate);
    }

    if (crouches)
        sim.presenceType = PRESENCETYPE_CROUCH;
    else if (sim.presenceType == PRESENCETYPE_CROUCH && (AAS_PresenceAtPoint(sim.position) & PRESENCETYPE_STAND))
        sim.presenceType = PRESENCETYPE_STAND;
}

// A jump pad does not count in the first frame: that is where a launch begins.
int32_t EventOfEntering(const simulation_t& sim, int area) {
    // An area that fits several requests reports the first match in this order.
    if (sim.Wants(MOVESTOP_AREA) && area == sim.request.stopArea) return MOVESTOP_AREA;
    if (sim.Wants(MOVESTOP_JUMPPAD) && sim.frame > 0 && AAS_AreaHasJumpPad(area)) return MOVESTOP_JUMPPAD;
    if (sim.Wants(MOVESTOP_TELEPORTER) && AAS_AreaHolds(area, AREACF_TELEPORTER)) return MOVESTOP_TELEPORTER;
    if (sim.Wants(MOVESTOP_CLUSTERPORTAL) && AAS_AreaHolds(area, AREACF_CLUSTERPORTAL)) return MOVESTOP_CLUSTERPORTAL;
    return 0;
}

void WatchAreasCrossed(simulation_t& sim) {
    // Spares the area trace when no event tied to an area is wanted.
    if (!sim.Wants(MOVESTOP_AREA | MOVESTOP_JUMPPAD | MOVESTOP_TELEPORTER | MOVESTOP_CLUSTERPORTAL)) return;

    std::array<int32_t, MAX_AREAS_PER_TRACE> areas;
    std::array<vector3_t, MAX_AREAS_PER_TRACE> entries;
    const int count = AAS_TraceAreas(sim.position, sim.trace.endPosition, areas, entries);
    for (int i = 0; i < count; ++i) {
        // The first matching area along the path wins, and the result lies where the path enters
        // it, not where the move ended.
        if (const int32_t event = EventOfEntering(sim, areas[i])) return StopIn(sim, event, entries[i], areas[i]);
    }
}

// The fraction at which the line enters the box. It is below 0 for a line that starts inside.
std::optional<float> EntryIntoBox(vector3_t from, vector3_t to, const bounds_t& box) {
    constexpr float LEAST_MOVE = 0.001f;
    for (int i = 0; i < 3; ++i) {
        // Without overlap on each axis the line cannot touch the box.
        if (std::max(from[i], to[i]) < box.mins[i] || std::min(from[i], to[i]) > box.maxs[i]) return std::nullopt;
    }

    const vector3_t move = to - from;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(move[axis]) < LEAST_MOVE) continue;

        // Finds where the line crosses the side of the box it moves towards. From x 0 to x 10 with
        // the box starting at 4, that is 0.4. The side counts if the other two coordinates lie
        // strictly inside the box there.
        const float fraction = ((move[axis] > 0 ? box.mins : box.maxs)[axis] - from[axis]) / move[axis];
        const vector3_t point = Vec3_MA(from, fraction, move);
        const auto isInside = [&](int i) { return point[i] > box.mins[i] && point[i] < box.maxs[i]; };
        if (isInside((axis + 1) % 3) && isInside((axis + 2) % 3)) return fraction;
    }
    return std::nullopt;
}

void MoveTowardsBox(simulation_t& sim) {
    const vector3_t from = sim.position;
    sim.position = sim.trace.endPosition;
    sim.trace.fraction = 1;

    // The box is grown by the size of the player, so the player can be treated as a point moving
    // along a line.
    const auto fraction = EntryIntoBox(from, sim.position, AAS_GrowByPresence(sim.request.stopBox, sim.presenceType));
    if (!fraction) return;
    sim.trace = {.fraction = *fraction, .endPosition = Vec3_MA(from, *fraction, sim.position - from)};
    Stop(sim, MOVESTOP_BOX, sim.trace.endPosition);
}

// Raises the player onto what stands in the way to `target`, and leaves the rest of the way in `move`.
bool StepUp(simulation_t& sim, vector3_t wallNormal, vector3_t target, vector3_t& move) {
    constexpr float PROBE_DEPTH = 0.25f;
    constexpr float LEAST_DRAWN_RISE = 0.125f;
    if (wallNormal.z != 0) return false;
    // Without this pause a jump close to a ledge would turn into a step and lose its upward
    // stride.
    if (sim.jumpFrame && sim.frame - *sim.jumpFrame <= FRAMES_WITHOUT_STEP_AFTER_JUMP) return false;

    const vector3_t inWall = Vec3_MA(sim.position, -PROBE_DEPTH, wallNormal);
    // Probes downwards just inside the wall, from the highest step to the player's own height.
    // With maxStep 19 a ledge of 16 is met after 3 units. Starting in solid means the obstacle is
    // too high, and meeting nothing means there is no ledge to stand on.
    const aas_box_trace_t down = sim.Trace(Vec3_Raised(inWall, aas_physics.maxStep), inWall);
    if (down.startSolid || down.fraction == 1) return false;
    if (aas.planes[down.planeNumber].normal.z <= aas_physics.maxSteepness) return false;

    const vector3_t raised = {sim.position.x, sim.position.y, down.endPosition.z};
    if (sim.request.visualize && raised.z - sim.position.z > LEAST_DRAWN_RISE)
        AAS_DrawDebugLine(sim.position, raised, DEBUG_COLOR_STEP);
    // Only the height changes; the way forward is left to the next trace. The vertical stride is
    // cleared so that gathered gravity does not pull the player back down.
    sim.position = raised;
    sim.stride.z = 0;
    move = Vec3_Horizontal(target - down.endPosition);
    return true;
}

// One component after the other, which on a slope is no true projection. Stored jumps were tried with it.
void ClipAgainst(vector3_t normal, vector3_t& vector) {
    // The dot product is taken afresh after each component has changed. With normal (0.6, 0, 0.8)
    // the vector (10, 0, 0) becomes (6.4, 0, -3.072), where a projection would give -4.8 for z.
    // For a normal along one axis both agree.
    for (int i = 0; i < 3; ++i) vector[i] -= Vec3_Dot(vector, normal) * normal[i];
}

void WatchFallDamage(simulation_t& sim, float strideBefore) {
    constexpr float HARMFUL_DELTA = 40;
    if (!sim.Wants(MOVESTOP_FALLDAMAGE) || sim.swimming) return;

    const float gained = sim.stride.z - strideBefore;
    const bool fellOnSlope = gained > 0 && strideBefore < 0;
    // On the ground the impact is the downward stride that clipping took away. On a slope too
    // steep to stand on, the whole falling stride counts.
    const float impact = sim.onGround ? gained : fellOnSlope ? strideBefore : 0;
    // A fall of 64 units per frame stopped by the floor is a speed of 640 and a hardness of 40.96,
    // which stops the prediction; 63 gives 39.69 and does not. The limit is fixed here and does
    // not follow phys_falldelta5.
    if (AAS_FallDeltaForSpeed(impact / PREDICTION_FRAME_TIME) > HARMFUL_DELTA)
        Stop(sim, MOVESTOP_FALLDAMAGE, sim.position);
}

// The player has met a plane on the way to `target`. What `move` becomes is tried next.
void Collide(simulation_t& sim, vector3_t target, vector3_t& move) {
    constexpr float ABOVE_FLOOR = 0.5f;
    const vector3_t normal = aas.planes[sim.trace.planeNumber].normal;
    const bool isFloor = normal.z > aas_physics.maxSteepness;
    // Checked before stepping and clipping, so the result keeps the velocity from before the
    // landing. The point is raised because one on the floor's plane could fall into the area
    // below.
    if (isFloor && sim.Wants(MOVESTOP_GROUNDINAREA) &&
        AAS_PointAreaNum(Vec3_Raised(sim.position, ABOVE_FLOOR)) == sim.request.stopArea)
        return StopIn(sim, MOVESTOP_GROUNDINAREA, sim.position, sim.request.stopArea);

    if (StepUp(sim, normal, target, move)) return;

    // Taken before clipping, since WatchFallDamage needs the vertical stride from both sides of
    // it.
    const float strideBefore = sim.stride.z;
    ClipAgainst(normal, sim.stride);
    ClipAgainst(normal, move);
    // Meeting a wall later in the same frame does not undo a landing.
    sim.onGround |= isFloor;
    WatchFallDamage(sim, strideBefore);
}

void DrawTrace(const simulation_t& sim) {
    if (sim.trace.startSolid) BotPrint(BOTPRINT_MESSAGE, "PredictMovement: start solid\n");
    AAS_DrawDebugLine(sim.position, sim.trace.endPosition, DEBUG_COLOR_PATH);
}

// False when the player is wedged.
bool Move(simulation_t& sim) {
    vector3_t move = sim.stride;
    for (int i = 0; i < MAX_TRACES_PER_FRAME; ++i) {
        const vector3_t target = sim.position + move;
        sim.trace = sim.Trace(sim.position, target);
        if (sim.request.visualize) DrawTrace(sim);

        // Has to run before the position moves on, as it follows the path from sim.position to the
        // end of the trace.
        WatchAreasCrossed(sim);
        if (sim.result) return true;
        // A request for a box gets one trace per frame, with no stepping or sliding.
        if (sim.Wants(MOVESTOP_BOX)) {
            MoveTowardsBox(sim);
            return true;
        }

        sim.position = sim.trace.endPosition;
        if (sim.trace.fraction >= 1) return true;
        Collide(sim, target, move);
        if (sim.result) return true;
    }
    return false;
}

void WatchLiquids(simulation_t& sim) {
    constexpr float FASTEST_RISE = 10;
    constexpr float FEET_DEPTH = 22;
    // The limit is on the stride, so in frames of a tenth of a second a player rising faster than
    // 100 units per second is not checked, as when leaping out of water.
    if (!sim.Wants(MOVESTOP_ANY_LIQUID) || sim.stride.z > FASTEST_RISE) return;

    const int atFeet = bot_services.contentsAt(Vec3_Raised(sim.position, -FEET_DEPTH));
    const int area = AAS_PointAreaNum(sim.position);
    int32_t events = 0;
    // Liquid counts when it is at the feet or when the area is marked with it, and several kinds
    // can be reported at once.
    if ((atFeet & CONTENTS_WATER) || AAS_AreaHolds(area, AREACF_WATER)) events |= MOVESTOP_WATER;
    if ((atFeet & CONTENTS_SLIME) || AAS_AreaHolds(area, AREACF_SLIME)) events |= MOVESTOP_SLIME;
    if ((atFeet & CONTENTS_LAVA) || AAS_AreaHolds(area, AREACF_LAVA)) events |= MOVESTOP_LAVA;
    if (!sim.Wants(events)) return;

    sim.trace = {};
    // Kinds that were found but not asked for are left out of the reported event.
    StopIn(sim, events & sim.request.stopEvents, sim.position, area);
    sim.result->endContents = atFeet;
}

// Water below makes no gap.
bool IsOverGap(vector3_t position) {
    constexpr float DEPTH_BEYOND_BARRIER = 48;
    // With maxBarrier 33 the probe reaches 81 units down. With maxStep 19, ground more than 20
    // units below makes a gap, so a drop of 18 is a step and one of 30 is a gap. Water is looked
    // for just at the lowest point.
    const vector3_t bottom = Vec3_Raised(position, -DEPTH_BEYOND_BARRIER - aas_physics.maxBarrier);
    const aas_box_trace_t down = AAS_TraceBoundingBox(position, bottom, PRESENCETYPE_CROUCH, AAS_IGNORE_ENTITIES);
    return !down.startSolid && down.endPosition.z < position.z - 1 - aas_physics.maxStep &&
           !(bot_services.contentsAt(bottom) & CONTENTS_WATER);
}

void WatchGround(simulation_t& sim, vector3_t frameStart) {
    // Decides anew whether the player stands on ground, replacing what Collide noted during the
    // move. Friction and jumping in the next frame rely on it.
    sim.onGround = AAS_OnWalkableGround(sim.position, sim.presenceType, sim.request.passEntity);
    // MOVESTOP_LEFTGROUND means not on ground after this frame, even if the player was in the air
    // from the start.
    const int32_t event = sim.onGround ? MOVESTOP_ONGROUND : MOVESTOP_LEFTGROUND;
    if (sim.Wants(event))
        Stop(sim, event, sim.position);
    else if (!sim.onGround && sim.Wants(MOVESTOP_GAP) && IsOverGap(sim.position))
        Stop(sim, MOVESTOP_GAP, frameStart);
}

std::optional<aas_move_prediction_t> PredictMovement(simulation_t& sim) {
    for (; sim.frame < sim.request.maxFrames; ++sim.frame) {
        ApplySurroundings(sim);
        ApplyCommand(sim);

        const vector3_t frameStart = sim.position;
        if (!Move(sim)) return std::nullopt;
        if (!sim.result) WatchLiquids(sim);
        if (!sim.result) WatchGround(sim, frameStart);
        if (sim.result) return sim.result;
    }

    sim.trace = {};
    // Event 0 tells the caller that the frames ran out. `frame` equals maxFrames here unless that
    // was negative, and with maxFrames 0 the result is the lifted start.
    Stop(sim, 0, sim.position);
    return sim.result;
}

}  // namespace

std::optional<aas_move_prediction_t> AAS_PredictClientMotion(const moveRequest_t& request) {
    if (!aas.loaded) return std::nullopt;

    // A frame time of zero or less selects the standard one, which also keeps the division below
    // valid.
    const float frameTime = request.frameTime > 0 ? request.frameTime : PREDICTION_FRAME_TIME;
    simulation_t sim = {.request = request,
                        .frameTime = frameTime,
                        .framesPerSecond = 1 / frameTime,
                        .position = Vec3_Raised(request.origin, START_LIFT),
                        .stride = request.velocity * frameTime,
                        .presenceType = request.presenceType,
                        .onGround = request.onGround};
    return PredictMovement(sim);
}

// Replaces the caller's stop events, so nothing but the box or the frame limit ends the
// prediction. The request is a copy, so the caller's own stays as it was.
std::optional<aas_move_prediction_t> AAS_PredictMovementToBox(moveRequest_t request, const bounds_t& box) {
    request.stopEvents = MOVESTOP_BOX;
    request.stopArea = 0;
    request.stopBox = box;
    return AAS_PredictClientMotion(request);
}

// Walks backwards from the edge, away from the landing, to find where a run-up can begin. The
// command of 400 is cut to maxWalkVelocity. From rest on open, level ground, with the defaults and
// frames of a tenth of a second, the first frame covers 32 units and friction leaves 12.8 for the
// second.
vector3_t AAS_JumpRunUpStart(const aas_reach_link_t& reach) {
    constexpr float RUN_SPEED = 400;
    const vector3_t edge = Vec3_Raised(reach.start, 1);
    const auto back =
        AAS_PredictClientMotion({.origin = edge,
                                 .onGround = true,
                                 .command = Vec3_Normalized(Vec3_Horizontal(reach.start - reach.end)) * RUN_SPEED,
                                 .commandFrames = 1,
                                 .maxFrames = 2,
                                 .stopEvents = MOVESTOP_ANY_LIQUID | MOVESTOP_FALLDAMAGE | MOVESTOP_GAP});
    // If the walk fails or ends in harm, the jump starts at the edge itself, without a run-up.
    return back && !(back->stopEvent & MOVESTOP_ANY_HARM) ? back->endPosition : edge;
}
