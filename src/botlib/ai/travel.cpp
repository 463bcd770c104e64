// Moving toward a goal: the reachability to follow, and how each way of travel is gone.
#include <cmath>

#include "abi/surface.h"
#include "base/geometry.h"
#include "botlib/aas/entities.h"
#include "botlib/aas/measures.h"
#include "botlib/aas/navigation.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/prediction.h"
#include "botlib/aas/reachability.h"
#include "botlib/aas/routing.h"
#include "botlib/aas/sampling.h"
#include "botlib/aas/world.h"
#include "botlib/ai/actions.h"
#include "botlib/ai/move_state.h"
#include "botlib/ai/movement.h"
#include "botlib/ai/weights.h"

namespace {

constexpr float AVOID_REACH_SECONDS = 6;
constexpr float RIDE_SECONDS = 5;          // renewed while the bot stands on the mover
// MoveOnFoot and the timed checks in KeepsReach measure age in seconds, so being blocked costs ten
// extra think times a call. With calls and thinkTime both at 0.1 s, a blocked call uses up 1.1 s,
// and a 5 s timeout is gone after five calls instead of fifty.
constexpr float BLOCKED_THINK_TIMES = 10;  // how much sooner a blocked reachability runs out
// At STEP_APPROACH's gain of 6 this distance gives a speed of 5 units a second, so nearer than
// that no move is asked for.
constexpr float CLOSE_ENOUGH = 0.8333333f;
constexpr int MAX_TRAIL_AREAS = 16;
constexpr float LOOKING_DOWN = 90;

// Speeds, in units a second: BOT_FULL_SPEED runs; these are asked for and clamped to it.
constexpr float WALK_SPEED = 200;
constexpr float JUMP_SPEED = 600;
constexpr float LEAP_SPEED = 800;
constexpr float ELEVATOR_LANDING_SPEED = 300;

// A speed that falls as the point comes near: `gain` for each unit of distance, up to `range` units away.
struct approach_t {
    float range;
    float gain;

    // STEP_APPROACH asks for 120 at 20 units and stays at 360 from 60 units on, because the
    // distance is capped before it is multiplied. The top speed is therefore range times gain:
    // 360, 400 and 400 for the three below.
    float SpeedAt(float distance) const { return std::min(distance, range) * gain; }
};
constexpr approach_t STEP_APPROACH = {60, 6};     // onto a barrier, a mover, or off it
constexpr approach_t CENTRE_APPROACH = {100, 4};  // to a mover's middle, or into the goal
constexpr approach_t RUN_UP_APPROACH = {80, 5};   // to where a jump starts

enum checkBelow_t : bool { CHECK_BELOW_NOT = false, CHECK_BELOW = true };

using moveRoutine_t = bot_moveresult_t (*)(bot_movestate_t& ms, const aas_reach_link_t& reach);

// Holds for the current call only: MoveState clears and sets the flag again before any travel
// routine runs.
bool IsSwimming(const bot_movestate_t& ms) {
    return ms.moveFlags & MSF_SWIMMING;
}

// The direction to the point, level unless the bot swims, and the distance.
float Toward(const bot_movestate_t& ms, vector3_t point, vector3_t& direction) {
    // On foot the returned distance is level too, so a point straight overhead counts as reached.
    // An offset of (30, 40, 100) measures 50 on foot and about 112 while swimming.
    vector3_t offset = point - ms.origin;
    if (!IsSwimming(ms)) offset.z = 0;
    return Vec3_NormalizeTo(offset, direction);
}

// Unlike Toward, this drops the height even while the bot swims.
float Level(const bot_movestate_t& ms, vector3_t point, vector3_t& direction) {
    vector3_t offset = point - ms.origin;
    offset.z = 0;
    return Vec3_NormalizeTo(offset, direction);
}

void Move(const bot_movestate_t& ms, vector3_t direction, float speed) {
    BotActionMove(ms.client, direction, speed);
}

// Starts from a zeroed result, so a routine that begins with this call carries nothing over from
// its caller. MoveOnFoot has to put the mover flags back for that reason.
bot_moveresult_t Blocked(const bot_movestate_t& ms, vector3_t direction, checkBelow_t checkBelow = CHECK_BELOW) {
    bot_moveresult_t result = {};
    BotCheckBlocked(ms, direction, checkBelow, result);
    return result;
}

float Random() {
    return Bot_Random();
}

// Serves both on the ground and in the air. It steers for the start until within 10 units of it
// and then for the end, with no state kept between calls.
bot_moveresult_t MoveWalk(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    constexpr float AT_START = 10;
    constexpr float CROUCH_NEAR = 20;
    constexpr float WALK_GAP_SPEED = 20;  // over the gap's distance, towards a gap ahead
    constexpr float RUN_GAP_SPEED = 40;
    vector3_t direction;
    float distance = Level(ms, reach.start, direction);
    bot_moveresult_t result = Blocked(ms, direction);
    // The distance is replaced together with the direction, so the crouch test below measures to
    // whichever point the bot is now steering for.
    if (distance < AT_START) distance = Level(ms, reach.end, direction);
    if (AAS_AreaCrouchOnly(reach.area) && distance < CROUCH_NEAR) BotActionCrouch(ms.client);

    // Zero or less means that no gap was found. Otherwise the speed drops as the gap comes nearer:
    // at 50 units a walking bot asks for 70 and a running one for 140, which leaves it slow at the
    // edge.
    const float gap = BotGapDistance(ms.origin, direction, ms.entityNum);
    float speed;
    if (ms.moveFlags & MSF_WALK) {
        BotActionWalk(ms.client);
        speed = gap > 0 ? gap + WALK_GAP_SPEED : WALK_SPEED;
    } else {
        speed = gap > 0 ? 2 * gap + RUN_GAP_SPEED : BOT_FULL_SPEED;
    }
    Move(ms, direction, speed);
    result.moveDir = direction;
    return result;
}

bot_moveresult_t MoveCrouch(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    vector3_t direction;
    Level(ms, reach.end, direction);
    bot_moveresult_t result = Blocked(ms, direction);
    BotActionCrouch(ms.client);
    Move(ms, direction, BOT_FULL_SPEED);
    result.moveDir = direction;
    return result;
}

// Goes up and over in two parts: here the bot slows down toward the start and jumps within 9 units
// without asking for any forward move; EndBarrierJump pushes it over the edge once it is in the
// air.
bot_moveresult_t MoveBarrierJump(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    constexpr float TAKE_OFF = 9;
    vector3_t direction;
    const float distance = Level(ms, reach.start, direction);
    bot_moveresult_t result = Blocked(ms, direction);
    if (distance < TAKE_OFF) {
        BotActionJump(ms.client);
    } else {
        Move(ms, direction, STEP_APPROACH.SpeedAt(distance));
    }
    result.moveDir = direction;
    return result;
}

bot_moveresult_t EndBarrierJump(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    constexpr float STILL_RISING = 250;
    bot_moveresult_t result = {};
    // While the bot still rises at 250 units a second or more it gets an empty result and no push,
    // so the forward move begins only once the climb has slowed.
    if (!(ms.velocity.z < STILL_RISING)) return result;

    const vector3_t offset = Vec3_Horizontal(reach.end - ms.origin);
    BotCheckBlocked(ms, offset, CHECK_BELOW, result);
    Move(ms, offset, BOT_FULL_SPEED);
    result.moveDir = offset;
    return result;
}

// Far from the edge the bot heads for the start, and within 48 units for the landing point, so
// that it leaves the ledge already facing the right way. The level length of the drop decides how
// fast it may go, since a steep drop taken at full speed would carry the bot past its landing.
bot_moveresult_t MoveWalkOffLedge(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    constexpr float NEAR_EDGE = 48;
    // The square of about 20 units, compared with the level distance between the reachability's
    // ends: below it the drop is almost straight down.
    constexpr float SHORT_DROP_SQUARED = 399.99997f;
    constexpr float DROP_SPEED = 100;
    constexpr approach_t EDGE_APPROACH = {64, 4};
    constexpr float EDGE_SPEED = 144;  // on top of the approach
    bot_moveresult_t result = {};
    BotCheckBlocked(ms, Vec3_Normalized(reach.start - ms.origin), CHECK_BELOW, result);

    vector3_t direction;
    const float distance = Level(ms, reach.start, direction);
    const float lengthSquared = Vec3_LengthSquared(Vec3_Horizontal(reach.end - reach.start));
    float speed;
    if (distance < NEAR_EDGE) {
        Level(ms, reach.end, direction);
        if (lengthSquared < SHORT_DROP_SQUARED) {
            speed = DROP_SPEED;
        } else {
            // A longer drop needs the horizontal speed that carries the bot from start to end;
            // when no such speed is returned, full speed stands in.
            speed = AAS_JumpHorizontalSpeed(0, reach.start, reach.end).value_or(BOT_FULL_SPEED);
        }
    } else {
        // For a steep drop the bot slows in stages: 400 from 64 units out, 336 at 48 units, and
        // then DROP_SPEED once it is nearer than that.
        speed = lengthSquared < SHORT_DROP_SQUARED ? EDGE_APPROACH.SpeedAt(distance) + EDGE_SPEED : BOT_FULL_SPEED;
    }
    BotCheckBlocked(ms, direction, CHECK_BELOW, result);
    Move(ms, direction, speed);
    result.moveDir = direction;
    return result;
}

bot_moveresult_t EndWalkOffLedge(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    constexpr float OVERSHOOT = 16;
    bot_moveresult_t result = Blocked(ms, reach.end - ms.origin);

    vector3_t heading;
    const float distance = Vec3_NormalizeTo(Vec3_Horizontal(reach.end - ms.origin), heading);
    // The aim point lies 16 units beyond the end on the bot's own heading, so a bot 100 units away
    // steers for a point 116 away. Within 16 units the end itself is the target, which stops the
    // aim from running on ahead of the bot.
    const vector3_t target = distance > OVERSHOOT ? Vec3_MA(reach.end, OVERSHOOT, heading) : reach.end;
    vector3_t direction;
    float speed;
    // When air control finds no answer the bot pushes level toward the end at full speed.
    if (BotAirControl(ms.origin, ms.velocity, target, direction, speed)) {
        Move(ms, direction, speed);
    } else {
        direction = Vec3_Horizontal(reach.end - ms.origin);
        Move(ms, direction, BOT_FULL_SPEED);
    }
    result.moveDir = direction;
    return result;
}

// Where the run-up for the jump begins: back from the edge, but not out of the area that it is taken in.
vector3_t RunUpStart(const bot_movestate_t& ms, const aas_reach_link_t& reach) {
    constexpr float RUN_UP = 80;
    constexpr float STEP = 10;
    constexpr float LIFT = 2;
    const vector3_t back = Vec3_Normalized(AAS_JumpRunUpStart(reach) - reach.start);
    // Probes every 10 units back from the edge and returns the last point still inside
    // reachAreaNum. If the probe at 40 is outside, the run-up starts at 30; if the first probe
    // fails, it starts at the edge itself. MoveOnFoot must have set reachAreaNum when it took the
    // reachability.
    for (int step = 1; step * STEP <= RUN_UP; ++step) {
        const float length = static_cast<float>(step) * STEP;
        if (AAS_PointAreaNum(Vec3_Raised(Vec3_MA(reach.start, length, back), LIFT)) != ms.reachAreaNum)
            return Vec3_MA(reach.start, length - STEP, back);
    }
    return Vec3_MA(reach.start, RUN_UP, back);
}

// Chooses between walking back to the run-up point and running at the gap from the bot's position
// alone, so it can be called afresh each think without a stored phase.
bot_moveresult_t MoveGapJump(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    constexpr float FACING_AWAY = -0.8f;
    constexpr float AT_RUN_UP = 5;
    constexpr float JUMP_NEAR = 24;
    constexpr float DELAYED_JUMP_NEAR = 32;
    const vector3_t runUp = RunUpStart(ms, reach);
    vector3_t fromStart;
    const float startDistance = Vec3_NormalizeTo(Vec3_Horizontal(ms.origin - reach.start), fromStart);
    vector3_t fromRunUp;
    const float runUpDistance = Vec3_NormalizeTo(Vec3_Horizontal(ms.origin - runUp), fromRunUp);

    bot_moveresult_t result = {};
    vector3_t direction;
    // Between the two points the directions from them to the bot are opposed and the dot product
    // is near -1, which means the run is on. With the edge at 0 and the run-up at -80, a bot at
    // -40 gives -1 and runs; one at -100 gives 1 and goes to the run-up point at speed 100; one at
    // -77 is within 5 units and turns to run.
    if (Vec3_Dot(fromStart, fromRunUp) >= FACING_AWAY && runUpDistance >= AT_RUN_UP) {
        Level(ms, runUp, direction);
        Move(ms, direction, RUN_UP_APPROACH.SpeedAt(runUpDistance));
    } else {
        Level(ms, reach.end, direction);
        // The jump is pressed within 24 units of the edge and the delayed one from 24 up to 32;
        // farther out the bot only runs.
        if (startDistance < JUMP_NEAR) {
            BotActionJump(ms.client);
        } else if (startDistance < DELAYED_JUMP_NEAR) {
            BotActionDelayedJump(ms.client);
        }
        Move(ms, direction, JUMP_SPEED);
        // Marks that the run at the gap has begun. EndGapJump does nothing without it, and
        // MoveOnFoot clears it when it searches for a new reachability. lastReachNum is already
        // the current one, because MoveOnFoot stores it before it calls the routine.
        ms.jumpReachNum = ms.lastReachNum;
    }
    result.moveDir = direction;
    return result;
}

bot_moveresult_t EndGapJump(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    constexpr float PAST_END = -0.5f;
    constexpr float FAR_FROM_END = 24;
    bot_moveresult_t result = {};
    // Without the mark the bot left the ground in some other way than by this run, and it is not
    // steered.
    if (ms.jumpReachNum == 0) return result;

    vector3_t direction;
    const float distance = Level(ms, reach.end, direction);
    const vector3_t across = Vec3_Normalized(Vec3_Horizontal(reach.end - reach.start));
    // Pushing stops only when the bot is both past the end and within 24 units of it. Ten units
    // beyond, the dot product is -1 and no move is asked for; thirty units beyond, the bot is sent
    // back.
    if (Vec3_Dot(direction, across) >= PAST_END || distance >= FAR_FROM_END) {
        Move(ms, direction, LEAP_SPEED);
        result.moveDir = direction;
    }
    return result;
}

// Steers in three dimensions and turns the view the same way. Arrival is not tested here:
// KeepsReach drops the reachability once the bot's area changes.
bot_moveresult_t MoveSwim(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    const vector3_t direction = Vec3_Normalized(reach.start - ms.origin);
    bot_moveresult_t result = Blocked(ms, direction);
    Move(ms, direction, BOT_FULL_SPEED);
    result.idealViewAngles = Vec3_ToAngles(direction);
    result.flags |= MRF_SWIMVIEW;
    result.moveDir = direction;
    return result;
}

bot_moveresult_t MoveWaterJump(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    constexpr float NEAR_EDGE = 40;
    constexpr float AIM_ABOVE = 15;
    constexpr float AIM_SPREAD = 80;
    vector3_t direction = reach.end - ms.origin;
    // The aim is lifted by 15 units and then scattered anew on each call; a random value of 0.75
    // adds another 20, for 35 in all. The bot moves forward along a view that varies instead of
    // repeating one angle that may not get it out.
    direction.z += AIM_ABOVE + (Random() - 0.5f) * AIM_SPREAD;
    Vec3_Normalize(direction);

    BotActionMoveForward(ms.client);
    // The upward move is added only within 40 level units of the end; farther out the bot just
    // goes forward.
    if (Vec3_Length(Vec3_Horizontal(reach.end - ms.origin)) < NEAR_EDGE) BotActionMoveUp(ms.client);
    bot_moveresult_t result = {};
    result.idealViewAngles = Vec3_ToAngles(direction);
    result.flags |= MRF_MOVEVIEW;
    result.moveDir = direction;
    return result;
}

bot_moveresult_t EndWaterJump(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    constexpr float DEPTH = 32;
    constexpr float AIM_ABOVE = 70;
    constexpr float AIM_SPREAD = 20;
    bot_moveresult_t result = {};
    // Nothing is steered while the water jump itself is under way, nor when there is no liquid 32
    // units below the origin.
    if (ms.moveFlags & MSF_WATERJUMP) return result;
    if (!(AAS_WorldPointContents(Vec3_Raised(ms.origin, -DEPTH)) & MASK_LIQUID)) return result;

    vector3_t direction = reach.end - ms.origin;
    direction.x += (Random() - 0.5f) * AIM_SPREAD;
    direction.y += (Random() - 0.5f) * AIM_SPREAD;
    direction.z += AIM_ABOVE + (Random() - 0.5f) * AIM_SPREAD;
    Move(ms, direction, BOT_FULL_SPEED);
    result.idealViewAngles = Vec3_ToAngles(direction);
    result.flags |= MRF_MOVEVIEW;
    result.moveDir = direction;
    return result;
}

bot_moveresult_t MoveLadder(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    const vector3_t direction = Vec3_Normalized(reach.end - ms.origin);
    // The directed move is zeroed and only the forward action is left, so the climb follows the
    // view angles set below.
    Move(ms, {}, 0);
    BotActionMoveForward(ms.client);
    bot_moveresult_t result = {};
    constexpr float LOOK_STEEPER = 3;  // up or down the ladder
    // Tripling the height makes the view steeper without changing the side it faces. A direction
    // of (0.6, 0, 0.8) is looked along at about 76 degrees instead of 53.
    result.idealViewAngles = Vec3_ToAngles({direction.x, direction.y, LOOK_STEEPER * direction.z});
    result.flags |= MRF_MOVEVIEW;
    result.moveDir = direction;
    return result;
}

bot_moveresult_t MoveTeleport(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    constexpr float NEAR = 30;
    // Once the bot has been teleported the start is behind it, so steering for it would lead back
    // to the teleporter.
    if (ms.moveFlags & MSF_TELEPORTED) return {};

    vector3_t direction;
    const float distance = Toward(ms, reach.start, direction);
    bot_moveresult_t result = Blocked(ms, direction);
    Move(ms, direction, distance < NEAR ? WALK_SPEED : BOT_FULL_SPEED);
    if (IsSwimming(ms)) result.flags |= MRF_SWIMVIEW;
    result.moveDir = direction;
    return result;
}

bot_moveresult_t MoveJumpPad(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    const vector3_t offset = Vec3_Horizontal(reach.start - ms.origin);
    bot_moveresult_t result = Blocked(ms, offset);
    Move(ms, offset, BOT_FULL_SPEED);
    result.moveDir = offset;
    return result;
}

bot_moveresult_t EndJumpPad(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    vector3_t direction;
    float speed;
    // As in the other flights, full speed straight toward the end is the fallback when air control
    // has no answer.
    if (!BotAirControl(ms.origin, ms.velocity, reach.end, direction, speed)) {
        Level(ms, reach.end, direction);
        speed = BOT_FULL_SPEED;
    }
    bot_moveresult_t result = Blocked(ms, direction);
    Move(ms, direction, speed);
    result.moveDir = direction;
    return result;
}

// Steps to the end of a ride, from the mover or from the water. Returns false when not that near.
bool StepOff(bot_movestate_t& ms, const aas_reach_link_t& reach, bot_moveresult_t& result) {
    constexpr float NEAR_END = 64;
    constexpr float BARRIER_SPEED = 50;
    const vector3_t offset = reach.end - ms.origin;
    // The height counts here, so a bot standing below a high exit is not taken to be near it.
    if (Vec3_Length(offset) >= NEAR_END) return false;

    const float distance = std::min(Vec3_Length(offset), STEP_APPROACH.range);
    // A swimmer skips the barrier test. On foot, a true answer from it means that no ordinary move
    // is added in this call.
    if ((IsSwimming(ms) || !BotCheckBarrierJump(ms, offset, BARRIER_SPEED)) && distance > CLOSE_ENOUGH)
        Move(ms, offset, STEP_APPROACH.SpeedAt(distance));
    if (IsSwimming(ms)) result.flags |= MRF_SWIMVIEW;
    result.moveDir = offset;
    // Ends the reachability: its time has now run out for KeepsReach, so the next call on foot
    // searches for a new one.
    ms.reachabilityTime = 0;
    return true;
}

// Waits beside the mover until it comes.
void WaitForMover(bot_movestate_t& ms, const aas_reach_link_t& reach, int type, bot_moveresult_t& result) {
    constexpr float BARRIER_SPEED = 50;
    vector3_t direction;
    const float distance = Toward(ms, reach.start, direction);
    // The check leaves out what is below.
    BotCheckBlocked(ms, direction, CHECK_BELOW_NOT, result);
    if (IsSwimming(ms)) {
        result.flags |= MRF_SWIMVIEW;
    } else if (!BotCheckBarrierJump(ms, direction, BARRIER_SPEED) &&
               std::min(distance, STEP_APPROACH.range) > CLOSE_ENOUGH) {
        Move(ms, direction, STEP_APPROACH.SpeedAt(distance));
    }
    // The type tells the caller which kind of mover is awaited, and the flag that standing still
    // here is intended.
    result.type = type;
    result.flags |= MRF_WAITING;
    result.moveDir = direction;
}

// Goes onto a mover that is ready at the start.
void Board(bot_movestate_t& ms, const aas_reach_link_t& reach, bot_moveresult_t& result) {
    constexpr float NEAR_START = 20;
    constexpr float BARRIER_SPEED = 50;
    vector3_t direction;
    float distance = Toward(ms, reach.start, direction);
    vector3_t toCentre;
    const float centreDistance = Toward(ms, BotMoverCentre(reach), toCentre);
    // The start comes first only while it is farther than 20 units, no farther than the middle,
    // and not on the opposite side from it. With the start 50 away and the middle 80 away in the
    // same direction the bot goes to the start; at 15 units from the start it turns to the middle.
    // This keeps it from walking back to a start that it has passed.
    if (distance < NEAR_START || distance > centreDistance || Vec3_Dot(direction, toCentre) < 0) {
        direction = toCentre;
        distance = centreDistance;
    }
    BotCheckBlocked(ms, direction, CHECK_BELOW_NOT, result);
    if (IsSwimming(ms)) {
        result.flags |= MRF_SWIMVIEW;
    } else if (!BotCheckBarrierJump(ms, direction, BARRIER_SPEED)) {
        Move(ms, direction, STEP_APPROACH.SpeedAt(distance));
    }
    result.moveDir = direction;
}

// Rides the mover: to its middle, or off at the end.
void Ride(bot_movestate_t& ms, const aas_reach_link_t& reach, bool atEnd, bot_moveresult_t& result) {
    constexpr float OFF_CENTRE = 10;
    constexpr float BARRIER_SPEED = 100;
    vector3_t direction;
    // At the end the bot leaves at full speed. Before that it is only kept within 10 level units
    // of the middle, so that it does not slide off during the ride; the mover does the travelling.
    if (atEnd) {
        Level(ms, reach.end, direction);
        if (!BotCheckBarrierJump(ms, direction, BARRIER_SPEED)) Move(ms, direction, BOT_FULL_SPEED);
    } else {
        const float distance = Level(ms, BotMoverCentre(reach), direction);
        if (distance > OFF_CENTRE) Move(ms, direction, CENTRE_APPROACH.SpeedAt(distance));
    }
    result.moveDir = direction;
}

// The order of the tests matters. A bot on the plat rides; one beside the end steps off before the
// plat's position is looked at, so it does not wait for a plat that it has just left; only then
// does it wait or board.
bot_moveresult_t MoveElevator(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    bot_moveresult_t result = {};
    if (BotOnMover(ms.origin, ms.entityNum, reach)) {
        // Near the end in height means within maxBarrier, a ledge that the bot can still get onto.
        Ride(ms, reach, std::fabs(ms.origin.z - reach.end.z) < BotMoveSettings().maxBarrier, result);
    } else if (!StepOff(ms, reach, result)) {
        if (!BotMoverIsDown(reach)) {
            WaitForMover(ms, reach, MRT_WAITMOVER, result);
        } else {
            Board(ms, reach, result);
        }
    }
    return result;
}

bot_moveresult_t EndElevator(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    const vector3_t centre = BotMoverCentre(reach);
    // In the air the bot goes for whichever is nearer in height. At height 100, with the middle at
    // 90 and the exit at 300, it drops back onto the plat.
    const bool toCentre = std::fabs(reach.end.z - ms.origin.z) > std::fabs(centre.z - ms.origin.z);
    Move(ms, Vec3_Normalized((toCentre ? centre : reach.end) - ms.origin), ELEVATOR_LANDING_SPEED);
    return {};
}

// The three points share one frame, the centre of the mover's model, and differ only along the
// axis of movement. The distance between two of them is therefore the distance still to travel.
struct bobbingWay_t {
    vector3_t start;
    vector3_t end;
    vector3_t moverOrigin;
};

// A bobbing mover's spawn flags name the axis that it moves along; z when neither is set.
enum bobbingFlag_t { BOBBING_X_AXIS = 0x1, BOBBING_Y_AXIS = 0x2 };

// The ends of its way on that axis lie in the two halves of the edge number, and its flags above the model.
bobbingWay_t BotFuncBobStartEnd(const aas_reach_link_t& reach) {
    const int model = BotReachModel(reach);
    // The cast keeps the flag bits from being extended as a sign.
    const int spawnFlags = static_cast<uint16_t>(AAS_HighHalf(reach.faceNumber));
    vector3_t origin;
    // When no entity carries the model, all three points come back as zero.
    if (!AAS_FindMoverOrigin(model, origin)) {
        BotPrint(BOTPRINT_MESSAGE, "BotFuncBobStartEnd: no entity with model %d\n", model);
        return {};
    }
    const bounds_t bounds = bot_services.modelBounds(model, {});
    const vector3_t centre = Vec3_Midpoint(bounds.mins, bounds.maxs);
    const int axis = spawnFlags & BOBBING_X_AXIS ? 0 : spawnFlags & BOBBING_Y_AXIS ? 1 : 2;
    // Two coordinates stay at the model's centre and the third is filled in. For the x axis with
    // centre (100, 200, 50), halves 64 and 320 and an entity origin of x = 20, the way runs from
    // (64, 200, 50) to (320, 200, 50) and the mover is now at (120, 200, 50).
    bobbingWay_t way = {centre, centre, centre};
    way.start[axis] = AAS_HighHalf(reach.edgeNumber);
    way.end[axis] = AAS_LowHalf(reach.edgeNumber);
    way.moverOrigin[axis] = origin[axis] + centre[axis];
    return way;
}

// The same order as MoveElevator, but a bobbing mover never rests, so its position along the axis
// decides: within 24 units of the end the bot gets off, and within about 16 units of the start it
// may board.
bot_moveresult_t MoveFuncBob(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    constexpr float AT_END_SQUARED = 24 * 24;
    constexpr float AWAY_FROM_START_SQUARED = 256.00003f;
    const bobbingWay_t way = BotFuncBobStartEnd(reach);
    bot_moveresult_t result = {};
    if (BotOnMover(ms.origin, ms.entityNum, reach)) {
        Ride(ms, reach, Vec3_LengthSquared(way.moverOrigin - way.end) < AT_END_SQUARED, result);
    } else if (!StepOff(ms, reach, result)) {
        if (Vec3_LengthSquared(way.moverOrigin - way.start) > AWAY_FROM_START_SQUARED) {
            WaitForMover(ms, reach, MRT_WAITBOBBER, result);
        } else {
            Board(ms, reach, result);
        }
    }
    return result;
}

// For a bot that is in the air above or beside the mover: it makes for the exit when the mover is
// within 16 units of its end, and otherwise back over the middle, where within 5 units it is left
// alone.
bot_moveresult_t EndFuncBob(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    constexpr float AT_END_SQUARED = 16 * 16;
    constexpr float OFF_CENTRE = 5;
    const bobbingWay_t way = BotFuncBobStartEnd(reach);
    bot_moveresult_t result = {};
    vector3_t direction;
    if (Vec3_LengthSquared(way.moverOrigin - way.end) < AT_END_SQUARED) {
        const float distance = std::min(Toward(ms, reach.end, direction), STEP_APPROACH.range);
        if (distance > CLOSE_ENOUGH) Move(ms, direction, STEP_APPROACH.SpeedAt(distance));
        result.flags = IsSwimming(ms) ? MRF_SWIMVIEW : 0;
        result.moveDir = direction;
    } else {
        const float distance = Toward(ms, BotMoverCentre(reach), direction);
        if (distance > OFF_CENTRE) {
            Move(ms, direction, CENTRE_APPROACH.SpeedAt(distance));
            result.moveDir = direction;
        }
    }
    return result;
}

// Compares pitch and yaw, each strictly within the tolerance. Normalizing the difference handles
// the wrap: 359 against 1 gives 358, which becomes -2 and passes a tolerance of 5.
bool Faces(const bot_movestate_t& ms, vector3_t angles, float tolerance) {
    return std::fabs(Angle_Normalize180(ms.viewAngles.x - angles.x)) < tolerance &&
           std::fabs(Angle_Normalize180(ms.viewAngles.y - angles.y)) < tolerance;
}

// Works over several calls. Each one sets a view straight down and selects the weapon, while the
// bot closes in on the start; once it is within 5 units and the view has come round, the jump and
// the shot go out in the same call so that the blast adds to the jump.
bot_moveresult_t MoveWeaponJump(bot_movestate_t& ms, const aas_reach_link_t& reach, int weapon) {
    constexpr float AT_START = 5;
    constexpr float AIM_TOLERANCE = 5;
    vector3_t direction;
    const float distance = Level(ms, reach.start, direction);
    vector3_t view = Vec3_ToAngles(direction);
    view.x = LOOKING_DOWN;

    if (distance < AT_START && Faces(ms, view, AIM_TOLERANCE)) {
        Level(ms, reach.end, direction);
        BotActionJump(ms.client);
        BotActionAttack(ms.client);
        Move(ms, direction, LEAP_SPEED);
        // Lets EndWeaponJump steer the flight; without this mark it returns an empty result.
        ms.jumpReachNum = ms.lastReachNum;
    } else {
        Move(ms, direction, RUN_UP_APPROACH.SpeedAt(distance));
    }
    // Worked out again because the direction may have changed from the start to the end above; the
    // yaw has to follow the move.
    view = Vec3_ToAngles(direction);
    view.x = LOOKING_DOWN;
    BotActionView(ms.client, view);
    BotActionSelectWeapon(ms.client, weapon);

    bot_moveresult_t result = {};
    result.flags |= MRF_VIEWSET | MRF_WEAPONSET;
    result.weapon = weapon;
    result.moveDir = direction;
    result.idealViewAngles = view;
    return result;
}

bot_moveresult_t MoveRocketJump(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    return MoveWeaponJump(ms, reach, BotMoveSettings().rocketLauncher);
}

bot_moveresult_t MoveBfgJump(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    return MoveWeaponJump(ms, reach, BotMoveSettings().bfg);
}

bot_moveresult_t EndWeaponJump(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    bot_moveresult_t result = {};
    if (ms.jumpReachNum == 0) return result;

    vector3_t direction;
    float speed;
    if (!BotAirControl(ms.origin, ms.velocity, reach.end, direction, speed)) {
        Level(ms, reach.end, direction);
        speed = BOT_FULL_SPEED;
    }
    Move(ms, direction, speed);
    result.moveDir = direction;
    return result;
}

void ReleaseGrapple(bot_movestate_t& ms, const moveSettings_t& settings) {
    if (settings.offhandGrapple) BotActionCommand(ms.client, settings.grappleOff);
    // A zero time together with the reset flag makes KeepsReach give up the grapple reachability,
    // so the next call on foot looks for another way. That search also clears the reset flag.
    ms.reachabilityTime = 0;
    ms.moveFlags = (ms.moveFlags & ~MSF_GRAPPLEACTIVE) | MSF_GRAPPLERESET;
}

// Holds or lets go for one call. A grapple held as a weapon pulls only while attack is sent again
// each time, so letting it go needs no command; an off-hand one stays out until ReleaseGrapple
// sends the off command.
void PullGrapple(bot_movestate_t& ms, const moveSettings_t& settings, float distance, bool pull) {
    if (!pull) return ReleaseGrapple(ms, settings);
    if (!settings.offhandGrapple) BotActionAttack(ms.client);
    // Stored on every call that keeps pulling, so progress is measured from one call to the next
    // and not over the whole flight.
    ms.lastGrappleDist = distance;
}

// Lets go on arrival or when the pull stops helping. Within 48 units the bot holds on only while
// each call brings it at least 1 unit nearer; farther out, a gain of 2 units renews
// grappleVisibleTime, and without it 0.4 s of patience remain. From 300, a distance of 298 renews
// the time and 299 does not.
void FlyOnGrapple(bot_movestate_t& ms, const aas_reach_link_t& reach, const moveSettings_t& settings) {
    constexpr float ARRIVED = 48;
    constexpr float PROGRESS = 2;
    constexpr float LOST_SECONDS = 0.4f;
    const float now = AAS_WorldTime();
    const float distance = Vec3_Length(Vec3_Horizontal(reach.end - ms.origin));
    const bool stillNearing = ms.lastGrappleDist - distance >= 1;
    const bool seenLately = !(ms.grappleVisibleTime < now - LOST_SECONDS);

    if (ms.moveFlags & MSF_GRAPPLEPULL) {
        if (distance < ARRIVED) return PullGrapple(ms, settings, distance, stillNearing);
        if (distance <= ms.lastGrappleDist - PROGRESS) {
            ms.grappleVisibleTime = now;
            return PullGrapple(ms, settings, distance, true);
        }
        return PullGrapple(ms, settings, distance, seenLately);
    }
    // The hook is out but not yet pulling, so lack of progress does not count against it and the
    // time is renewed.
    if (BotGrappleHookOut()) {
        if (distance < ARRIVED) return PullGrapple(ms, settings, distance, stillNearing);
        ms.grappleVisibleTime = now;
        return PullGrapple(ms, settings, distance, true);
    }
    // Neither pulling nor out: the bot keeps holding for what remains of the 0.4 s, which bridges
    // the moment right after firing.
    PullGrapple(ms, settings, distance, seenLately);
}

bot_moveresult_t MoveGrapple(bot_movestate_t& ms, const aas_reach_link_t& reach) {
    constexpr float AT_START = 5;
    constexpr float AIM_TOLERANCE = 2;
    constexpr float HOOK_MISS_SQUARED = 256.00003f;
    constexpr float NEAR_START = 70;
    constexpr float FAR = 999999;
    const moveSettings_t settings = BotMoveSettings();
    bot_moveresult_t result = {};
    // Reached in the air after a release. On foot the flag makes KeepsReach fail, and the search
    // that follows clears it before this routine can run.
    if (ms.moveFlags & MSF_GRAPPLERESET) {
        if (settings.offhandGrapple) BotActionCommand(ms.client, settings.grappleOff);
        ms.moveFlags &= ~MSF_GRAPPLEACTIVE;
        return result;
    }
    if (!settings.offhandGrapple) {
        result.flags |= MRF_WEAPONSET;
        result.weapon = settings.grapple;
    }
    if (ms.moveFlags & MSF_GRAPPLEACTIVE) {
        FlyOnGrapple(ms, reach, settings);
    } else {
        // Kept current until the shot, so that FlyOnGrapple's 0.4 s start from the moment of
        // firing.
        ms.grappleVisibleTime = AAS_WorldTime();
        vector3_t direction;
        const float distance = Toward(ms, reach.start, direction);
        const vector3_t eye = ms.origin + ms.viewOffset;
        result.idealViewAngles = Vec3_ToAngles(reach.end - eye);
        result.flags |= MRF_MOVEVIEW;
        result.moveDir = direction;
        if (distance < AT_START && Faces(ms, result.idealViewAngles, AIM_TOLERANCE)) {
            // Checks the line before firing: if solid world stops it more than about 16 units
            // short of the target, the hook would catch elsewhere, and the call fails without
            // firing.
            const world_trace_t aim = bot_services.traceWorld(eye, {}, reach.end, ms.entityNum, CONTENTS_SOLID);
            if (Vec3_LengthSquared(aim.endPosition - reach.end) > HOOK_MISS_SQUARED) {
                result.failure = 1;
                return result;
            }
            if (settings.offhandGrapple) {
                BotActionCommand(ms.client, settings.grappleOn);
            } else {
                BotActionAttack(ms.client);
            }
            ms.moveFlags |= MSF_GRAPPLEACTIVE;
            // Larger than any real distance, so the first comparison in flight counts as progress.
            ms.lastGrappleDist = FAR;
        } else {
            BotCheckBlocked(ms, direction, CHECK_BELOW, result);
            // Within 70 units the speed is 4 for each unit, 160 at 40 units. The approach's own
            // cap of 100 units cannot come into play here.
            Move(ms, direction, distance < NEAR_START ? CENTRE_APPROACH.gain * distance : BOT_FULL_SPEED);
        }
    }
    // Once the bot is known to be in another area than the one it set out from, the grapple way is
    // over and a new search is forced. Area 0 means that no area is known and ends nothing.
    if (ms.areaNum != 0 && ms.areaNum != ms.reachAreaNum) ms.reachabilityTime = 0;
    return result;
}

struct travelRoutines_t {
    moveRoutine_t onGround;
    moveRoutine_t inAir;
};

// The mask removes extra bits from the travel type first. An unknown type gives two null routines,
// which both callers report; a type without an air routine must also be listed in HasNoEndRoutine,
// or MoveInAir reports it as missing.
travelRoutines_t RoutinesOf(int travelType) {
    switch (travelType & TRAVELTYPE_MASK) {
    case TRAVELTYPE_WALK: return {MoveWalk, MoveWalk};
    case TRAVELTYPE_CROUCH: return {MoveCrouch, nullptr};
    case TRAVELTYPE_BARRIERJUMP: return {MoveBarrierJump, EndBarrierJump};
    case TRAVELTYPE_JUMP: return {MoveGapJump, EndGapJump};
    case TRAVELTYPE_LADDER: return {MoveLadder, MoveLadder};
    case TRAVELTYPE_WALKOFFLEDGE: return {MoveWalkOffLedge, EndWalkOffLedge};
    case TRAVELTYPE_SWIM: return {MoveSwim, MoveSwim};
    case TRAVELTYPE_WATERJUMP: return {MoveWaterJump, EndWaterJump};
    case TRAVELTYPE_TELEPORT: return {MoveTeleport, nullptr};
    case TRAVELTYPE_ELEVATOR: return {MoveElevator, EndElevator};
    case TRAVELTYPE_ROCKETJUMP: return {MoveRocketJump, EndWeaponJump};
    case TRAVELTYPE_BFGJUMP: return {MoveBfgJump, EndWeaponJump};
    case TRAVELTYPE_GRAPPLEHOOK: return {MoveGrapple, MoveGrapple};
    case TRAVELTYPE_JUMPPAD: return {MoveJumpPad, EndJumpPad};
    case TRAVELTYPE_FUNCBOB: return {MoveFuncBob, EndFuncBob};
    default: return {};
    }
}

bool HasNoEndRoutine(int travelType) {
    const int type = travelType & TRAVELTYPE_MASK;
    return type == TRAVELTYPE_CROUCH || type == TRAVELTYPE_TELEPORT;
}

bot_moveresult_t MoveInGoalArea(bot_movestate_t& ms, const bot_goal_t& goal) {
    constexpr float ARRIVED = 2.5f;
    vector3_t direction;
    const float distance = Toward(ms, goal.goalOrigin, direction);
    bot_moveresult_t result = {};
    result.travelType = IsSwimming(ms) ? TRAVELTYPE_SWIM : TRAVELTYPE_WALK;
    // Nearer than 2.5 units the bot stands still. At that distance the approach would ask for 10
    // units a second, so it comes to rest without overshooting.
    const float speed = distance < ARRIVED ? 0 : CENTRE_APPROACH.SpeedAt(distance);
    BotCheckBlocked(ms, direction, CHECK_BELOW, result);
    Move(ms, direction, speed);
    result.moveDir = direction;
    if (IsSwimming(ms)) {
        result.idealViewAngles = Vec3_ToAngles(direction);
        result.flags |= MRF_SWIMVIEW;
    }
    // Forgets the way that led here, so a bot that leaves the goal area starts with a fresh
    // search. The origin is stored here because MoveState returns false for this case and
    // BotMoveTowardGoal then skips its own bookkeeping.
    ms.lastReachNum = 0;
    ms.lastAreaNum = 0;
    ms.lastGoalAreaNum = goal.goalArea;
    ms.lastOrigin = ms.origin;
    return result;
}

// The reachability that a mover the bot stands on offers; its kind is plat or bobbing.
bool TakeMoverReach(bot_movestate_t& ms, int model, int travelType, int resultFlag, const char* kindName,
                    bot_moveresult_t& result) {
    const aas_reach_link_t current = BotCurrentReach(ms);
    // A ride already being followed on this same model is left as it is, timeout included.
    // Otherwise the first reachability listed for the model is taken, even if the bot was going
    // somewhere else, because from a moving platform its old way no longer applies.
    if (!(current.Type() == travelType && BotReachModel(current) == model)) {
        const int reach = AAS_NextMoverReachability(0, model);
        if (reach == 0) {
            if (aas.developer)
                BotPrint(BOTPRINT_MESSAGE, "client %d: on %s without reachability\n", ms.client, kindName);
            return false;
        }
        ms.lastReachNum = reach;
        ms.reachabilityTime = AAS_WorldTime() + BotReachabilityTimeout(AAS_GetReachability(reach));
    }
    result.flags |= resultFlag;
    return true;
}

// False when the bot stands on something that it cannot move off.
bool CheckFooting(bot_movestate_t& ms, bot_moveresult_t& result) {
    // With -1 there is no entity underfoot. Plats and bobbing movers need a reachability of their
    // own; doors and static models serve as floor if the area there leads anywhere. All that fails
    // this ends as an obstacle, reported as blocking together with its entity.
    const int entity = BotOnTopOfEntity(ms);
    if (entity == -1) return true;
    // Larger model numbers have no kind, and the bot walks on as on the ground.
    const int model = AAS_EntityModelNum(entity);
    if (model >= MAX_MOVER_MODELS) return true;

    switch (BotMoverKind(model)) {
    case MOVERKIND_PLAT:
        if (TakeMoverReach(ms, model, TRAVELTYPE_ELEVATOR, MRF_ONPLAT, "func_plat", result)) return true;
        break;
    case MOVERKIND_BOBBING:
        if (TakeMoverReach(ms, model, TRAVELTYPE_FUNCBOB, MRF_ONBOBBING, "func_bobbing", result)) return true;
        break;
    case MOVERKIND_DOOR:
    case MOVERKIND_STATIC:
        ms.areaNum = BotNearestReachabilityArea(ms.origin);
        if (AAS_AreaReachability(ms.areaNum) != 0) return true;
        break;
    default: break;
    }
    result.flags |= MRF_ONOBSTACLE;
    result.blocked = 1;
    result.blockEntity = entity;
    return false;
}

// Decides whether the last reachability is followed further. It must exist, its travel type must
// be allowed and its time must not have run out; a time equal to now still counts. A grapple or
// mover way survives a change of area or goal, since the bot passes through other areas on it;
// ordinary ways do not.
bool KeepsReach(const bot_movestate_t& ms, const aas_reach_link_t& reach, const bot_goal_t& goal, int travelFlags) {
    const float now = AAS_WorldTime();
    if (ms.lastReachNum == 0 || !(AAS_TravelTypeFlags(reach.travelType) & travelFlags)) return false;
    switch (reach.Type()) {
    case TRAVELTYPE_GRAPPLEHOOK: return !(ms.reachabilityTime < now) && !(ms.moveFlags & MSF_GRAPPLERESET);
    case TRAVELTYPE_ELEVATOR:
    // A ride ends when the bot is in the area that it leads to.
    case TRAVELTYPE_FUNCBOB: return reach.area != ms.areaNum && !(ms.reachabilityTime < now);
    default: return goal.goalArea == ms.lastGoalAreaNum && !(ms.reachabilityTime < now) && ms.areaNum == ms.lastAreaNum;
    }
}

void MoveOnFoot(bot_movestate_t& ms, const bot_goal_t& goal, int travelFlags, bot_moveresult_t& result) {
    int reachNum = ms.lastReachNum;
    aas_reach_link_t reach = BotCurrentReach(ms);
    if ((reach.Type() == TRAVELTYPE_ELEVATOR || reach.Type() == TRAVELTYPE_FUNCBOB) &&
        (result.flags & (MRF_ONPLAT | MRF_ONBOBBING)))
        ms.reachabilityTime = AAS_WorldTime() + RIDE_SECONDS;

    int collected = 0;
    if (!KeepsReach(ms, reach, goal, travelFlags)) {
        // The search gets the previous goal area and last area, which is why both are overwritten
        // only after it.
        reachNum = BotGetReachabilityToGoal(
            {ms.origin, ms.areaNum, ms.lastGoalAreaNum, ms.lastAreaNum, ms.avoidReach, goal, travelFlags, ms.Spots()},
            &collected);
        ms.moveFlags &= ~MSF_GRAPPLERESET;
        ms.jumpReachNum = 0;
        // Remembers where this reachability begins; RunUpStart and MoveGrapple compare against it
        // later.
        ms.reachAreaNum = ms.areaNum;
        if (reachNum != 0) {
            reach = AAS_GetReachability(reachNum);
            ms.reachabilityTime = AAS_WorldTime() + BotReachabilityTimeout(reach);
            // A newly taken reachability is put on the avoid list at once, for six seconds.
            // KeepsReach does not look at that list, so the bot still follows it, but a new search
            // soon after takes account of it.
            BotAddToAvoidReach(ms, reachNum, AVOID_REACH_SECONDS);
        }
    }

    ms.lastGoalAreaNum = goal.goalArea;
    ms.lastAreaNum = ms.areaNum;
    // No way to the goal: the last reachability is cleared too, so that a later fall does not
    // resume an old one.
    if (reachNum == 0) {
        ms.lastReachNum = 0;
        result.failure = 1;
        result.flags |= collected;
        return;
    }
    ms.lastReachNum = reachNum;
    result.travelType = reach.travelType;
    if (const moveRoutine_t routine = RoutinesOf(reach.travelType).onGround) {
        // What the bot stands on still holds.
        const int footing = result.flags & (MRF_ONPLAT | MRF_ONBOBBING);
        // The routine's result replaces the whole struct, so the travel type and the collected
        // flags are written again afterwards.
        result = routine(ms, reach);
        result.flags |= footing;
    } else {
        BotPrint(BOTPRINT_FATAL, "travel type %d not implemented yet\n", reach.travelType);
    }
    result.travelType = reach.travelType;
    result.flags |= collected;
}

// The jump pad that threw the bot, from the areas on the way it came.
void FindJumpPadFlight(bot_movestate_t& ms, const bot_goal_t& goal) {
    std::array<int32_t, MAX_TRAIL_AREAS> areas;
    std::array<vector3_t, MAX_TRAIL_AREAS> points;
    // Looks back over the path of two think times: rising at 600 units a second with a think time
    // of 0.1 s, the trace ends 120 units below the bot.
    const vector3_t end = Vec3_MA(ms.origin, -2 * ms.thinkTime, ms.velocity);
    const int count = AAS_TraceAreas(ms.origin, end, areas, points);
    bool sawJumpPad = false;
    // Goes from the far end of the trace toward the bot, so the area where it was earliest is
    // tried first. A jump pad that leads to the goal ends the loop. Failing that, a jump pad
    // reachability of the area is noted, the last one listed, and nearer areas may still replace
    // it. With no jump pad on the trail, lastReachNum stays as it was and the earlier jump or fall
    // goes on.
    for (int i = count - 1; i >= 0; --i) {
        if (!AAS_AreaHasJumpPad(areas[i])) continue;
        sawJumpPad = true;
        const int found = BotGetReachabilityToGoal(
            {end, areas[i], ms.lastGoalAreaNum, ms.lastAreaNum, ms.avoidReach, goal, TRAVELFLAG_JUMPPAD, ms.Spots()},
            nullptr);
        if (found != 0) {
            ms.lastReachNum = found;
            ms.lastAreaNum = areas[i];
            break;
        }
        for (int reach = AAS_NextAreaReachability(areas[i], 0); reach != 0;
             reach = AAS_NextAreaReachability(areas[i], reach)) {
            if (AAS_GetReachability(reach).Type() != TRAVELTYPE_JUMPPAD) continue;
            ms.lastReachNum = reach;
            ms.lastAreaNum = areas[i];
        }
    }
    if (sawJumpPad && ms.lastReachNum == 0 && aas.developer)
        BotPrint(BOTPRINT_MESSAGE, "client %d didn't find jumppad reachability\n", ms.client);
}

void MoveInAir(bot_movestate_t& ms, const bot_goal_t& goal, bot_moveresult_t& result) {
    FindJumpPadFlight(ms, goal);
    // Without a reachability there is nothing to aim for, and the result stays as the caller
    // prepared it.
    if (ms.lastReachNum == 0) return;

    const aas_reach_link_t reach = BotCurrentReach(ms);
    result.travelType = reach.travelType;
    if (const moveRoutine_t routine = RoutinesOf(reach.travelType).inAir) {
        result = routine(ms, reach);
        // Set again because the routine's result has replaced the struct.
        result.travelType = reach.travelType;
    } else if (!HasNoEndRoutine(reach.travelType)) {
        BotPrint(BOTPRINT_FATAL, "(last) travel type %d not implemented yet\n", reach.travelType);
    }
}

// False when the call ends here, without the bookkeeping of the end.
bool MoveState(bot_movestate_t& ms, const bot_goal_t& goal, int travelFlags, bot_moveresult_t& result) {
    // Swimming and ladder contact are found afresh on each call. MSF_ONGROUND is only added here,
    // so one that comes in set stays set.
    ms.moveFlags &= ~(MSF_SWIMMING | MSF_AGAINSTLADDER);
    if (AAS_OnWalkableGround(ms.origin, ms.presenceType, ms.entityNum)) ms.moveFlags |= MSF_ONGROUND;
    // The footing comes first, because an obstacle underfoot ends the call before any area or
    // route is looked up.
    if ((ms.moveFlags & MSF_ONGROUND) && !CheckFooting(ms, result)) return false;

    if (AAS_IsSwimming(ms.origin)) ms.moveFlags |= MSF_SWIMMING;
    if (AAS_TouchesLadder(ms.origin)) ms.moveFlags |= MSF_AGAINSTLADDER;
    // Swimming or touching a ladder counts as having support, so those cases go on to the area
    // lookup and the ground routines.
    if (!(ms.moveFlags & (MSF_ONGROUND | MSF_SWIMMING | MSF_AGAINSTLADDER))) {
        MoveInAir(ms, goal, result);
        return true;
    }

    ms.areaNum = BotNearestReachabilityArea(ms.origin);
    // Outside every usable area no route can be searched, so the call fails with its own type and
    // names no blocking entity.
    if (ms.areaNum == 0) {
        result.failure = 1;
        result.type = MRT_NOAREA;
        result.blocked = 1;
        result.blockEntity = 0;
        return false;
    }
    if (ms.areaNum == goal.goalArea) {
        result = MoveInGoalArea(ms, goal);
        return false;
    }
    MoveOnFoot(ms, goal, travelFlags, result);
    return true;
}

}  // namespace

// Clears the result, finds the state and passes it to MoveState, which sends the bot to the goal
// area, on foot along a reachability, or through the air. An unknown handle returns the cleared
// result with failure at 0, while a null goal sets it to 1.
void BotMoveTowardGoal(bot_moveresult_t& result, int handle, const bot_goal_t* goal, int travelFlags) {
    result.failure = 0;
    result.type = 0;
    result.blocked = 0;
    result.blockEntity = 0;
    result.travelType = 0;
    result.flags = 0;
    bot_movestate_t* ms = BotMoveStateFromHandle(handle);
    if (!ms) return;

    // Done before the goal is tested, so it also happens when there is no goal.
    BotResetGrapple(*ms);
    if (!goal) {
        result.failure = 1;
        return;
    }
    if (!MoveState(*ms, *goal, travelFlags, result)) return;

    // A blocked reachability is made to run out early, so KeepsReach lets go of it and another way
    // can be tried.
    if (result.blocked) ms->reachabilityTime -= BLOCKED_THINK_TIMES * ms->thinkTime;
    ms->lastOrigin = ms->origin;
}
