/*
 * Moves a runner through one user command, working only on the player state and on what the traces
 * report. Move_Run turns the view once, then cuts the command's time into short slices. In each
 * slice the runner swims, climbs, falls or walks, tried in that order, with a jump taken just
 * before the choice between the last two. Each way sets a velocity and passes it to Advance, which
 * slides along obstacles and may step over low ones. The ground entity and the flags carry over
 * from slice to slice.
 */
#include "shared/movement.h"

#include "abi/surface.h"
#include "shared/rules.h"

namespace {

constexpr int LONGEST_SLICE_MSEC = 16;
constexpr int LONGEST_COMMAND_MSEC = 1000;
constexpr int32_t QUARTER_TURN = FULL_TURN / 4;
// Just short of straight up or down.
constexpr int32_t STEEPEST_PITCH = QUARTER_TURN - 200;
constexpr float RADIANS_PER_QUARTER_TURN = 1.57079633f;

constexpr float GROUND_ACCELERATION = 2400;
constexpr float AIR_ACCELERATION = 500;
constexpr float WATER_ACCELERATION = 1200;
constexpr float SWIM_SPEED = 180;
constexpr float SINK_SPEED = 40;
constexpr float JUMP_SPEED = 270;
constexpr float AUDIBLE_FALL_SPEED = 200;
constexpr float CLIMB_SPEED = 200;
constexpr float LADDER_REACH = 4;

constexpr float STEP_HEIGHT = 18;
constexpr float GROUND_REACH = 0.25f;
// The z of a unit normal is the cosine of the slope, so ground of up to about 45 degrees counts as
// floor.
constexpr float LEAST_FLOOR_NORMAL = 0.7f;
constexpr int MAX_DEFLECTIONS = 4;
constexpr float PUSH_OFF_SPEED = 1;  // a move exactly along a slope is stopped by rounding

constexpr int STRIDE = 256;  // of bobCycle, which a byte carries
constexpr float STRIDE_PER_UNIT = 2;

constexpr vector3_t UP = {0, 0, 1};

// Wraps an angle into the range from minus half a turn to just below half a turn.
constexpr int32_t Signed(int32_t angle) {
    return ((angle + FULL_TURN / 2) & (FULL_TURN - 1)) - FULL_TURN / 2;
}

// A short series instead of a system call, so that this file needs neither module's numbering.
float Sine(int32_t angle) {
    angle = Signed(angle);
    // The series is accurate near zero, so angles beyond a quarter turn are mirrored back: the
    // sine of 150 degrees is taken as that of 30.
    if (angle > QUARTER_TURN || angle < -QUARTER_TURN) angle = Signed(FULL_TURN / 2 - angle);
    const float x = static_cast<float>(angle) * (RADIANS_PER_QUARTER_TURN / QUARTER_TURN);
    return x * (1 - x * x / 6 * (1 - x * x / 20 * (1 - x * x / 42 * (1 - x * x / 72))));
}

float Cosine(int32_t angle) {
    return Sine(angle + QUARTER_TURN);
}

constexpr vector3_t Flat(vector3_t v) {
    return {v.x, v.y, 0};
}

vector3_t Limited(vector3_t v, float longest) {
    const float length = Vec3_Length(v);
    // A zero vector is never longer than the limit, so nothing is divided by zero.
    return length > longest ? v * (longest / length) : v;
}

// The slots form a ring in which a new event overwrites the oldest. The sequence number keeps
// counting up.
void Raise(playerState_t& runner, moveEvent_t event) {
    runner.events[runner.eventSequence++ % EVENT_SLOTS] = event;
}

struct heading_t {
    int32_t pitch;
    int32_t yaw;
};

heading_t Look(playerState_t& runner, const usercmd_t& command) {
    const auto angle = [&](int which) {
        return Signed((command.angles[which] & (FULL_TURN - 1)) + runner.delta_angles[which]);
    };

    // Looking past the limit is forgotten, so that the view answers at once on the way back.
    int32_t pitch = angle(ANGLE_PITCH);
    if (pitch > STEEPEST_PITCH || pitch < -STEEPEST_PITCH) {
        const int32_t limit = pitch > 0 ? STEEPEST_PITCH : -STEEPEST_PITCH;
        // The excess is taken out of the delta, so that the same command angle now gives exactly
        // the limit.
        runner.delta_angles[ANGLE_PITCH] = (runner.delta_angles[ANGLE_PITCH] + limit - pitch) & (FULL_TURN - 1);
        pitch = limit;
    }

    const int32_t yaw = angle(ANGLE_YAW);
    runner.viewangles = vector3_t{static_cast<float>(pitch), static_cast<float>(yaw), 0} * (360.0f / FULL_TURN);
    return {pitch, yaw};
}

// Where the keys point, at most one unit long.
vector3_t Intent(const usercmd_t& command, heading_t heading, bool swimming) {
    vector3_t forward = {Cosine(heading.yaw), Sine(heading.yaw), 0};
    const vector3_t right = {forward.y, -forward.x, 0};
    // A positive pitch looks down, hence the minus. `right` was taken from the level direction, so
    // it stays level.
    if (swimming) forward = forward * Cosine(heading.pitch) - UP * Sine(heading.pitch);

    const vector3_t keys =
        forward * command.forwardmove + right * command.rightmove + UP * (swimming ? command.upmove : 0);
    // Forward and right together would be about 1.41 long, so diagonal movement is cut back to
    // full speed.
    return Limited(keys / FULL_MOVE, 1);
}

struct motion_t {
    vector3_t origin;
    vector3_t velocity;
    bool metWall;
};

bool IsFloor(const trace_t& trace) {
    return trace.fraction < 1 && trace.plane.normal.z >= LEAST_FLOOR_NORMAL;
}

// Moves along whatever is in the way, and along the crease where two surfaces meet.
motion_t Slide(motion_t motion, float seconds, int32_t clientNum) {
    vector3_t lastNormal = {};
    for (int deflection = 0; deflection < MAX_DEFLECTIONS; ++deflection) {
        const trace_t trace = Move_Trace(motion.origin, Vec3_MA(motion.origin, seconds, motion.velocity), clientNum);
        motion.origin = trace.endpos;
        // Stuck inside something solid, the runner stops: the velocity is left out here and so
        // becomes zero.
        if (trace.allsolid) return {motion.origin};
        if (trace.fraction == 1) break;

        const vector3_t normal = trace.plane.normal;
        motion.metWall |= !IsFloor(trace);
        // Takes away the part of the velocity that runs into the surface and leaves PUSH_OFF_SPEED
        // away from it. A speed of 100 straight into a wall becomes 1 outward.
        motion.velocity += normal * (PUSH_OFF_SPEED - Vec3_Dot(motion.velocity, normal));
        // Leaving this surface would lead back into the last one, so what remains is the motion
        // along the line where both meet. On the first hit lastNormal is zero, and this is
        // skipped.
        if (Vec3_Dot(motion.velocity, lastNormal) < 0) {
            const vector3_t crease = Vec3_Normalized(Vec3_Cross(normal, lastNormal));
            motion.velocity = crease * Vec3_Dot(motion.velocity, crease) + (normal + lastNormal) * PUSH_OFF_SPEED;
        }
        lastNormal = normal;
        // Only the time not yet used is left for the next try. After MAX_DEFLECTIONS hits the rest
        // of it is dropped, but the velocity is kept.
        seconds *= 1 - trace.fraction;
    }
    return motion;
}

// Goes over a wall instead when it is low and that leads farther.
void Advance(playerState_t& runner, float seconds, bool mayStep) {
    const vector3_t from = runner.origin;
    motion_t motion = Slide({from, runner.velocity}, seconds, runner.clientNum);

    if (motion.metWall && mayStep) {
        // A low ceiling may allow less than STEP_HEIGHT, which is why the way down below is as
        // long as the rise actually was.
        const vector3_t raised = Move_Trace(from, Vec3_MA(from, STEP_HEIGHT, UP), runner.clientNum).endpos;
        const motion_t over = Slide({raised, Flat(runner.velocity)}, seconds, runner.clientNum);
        const trace_t down = Move_Trace(over.origin, over.origin - (raised - from), runner.clientNum);
        // The step must end on a floor, and must get farther across than the plain slide did.
        // Otherwise the slide's result stands.
        if (IsFloor(down) && Vec3_Length(Flat(over.origin - from)) > Vec3_Length(Flat(motion.origin - from)))
            motion = {down.endpos, over.velocity};
    }
    runner.origin = motion.origin;
    runner.velocity = motion.velocity;
}

// Sets the runner down on a floor within reach, with a velocity that follows its slope.
bool Settle(playerState_t& runner, float reach) {
    const trace_t floor = Move_Trace(runner.origin, Vec3_MA(runner.origin, -reach, UP), runner.clientNum);
    // Set even when there is no floor, so that a runner who walks off an edge falls from the next
    // slice on.
    runner.groundEntityNum = IsFloor(floor) ? floor.entityNum : ENTITY_NONE;
    if (!IsFloor(floor)) return false;

    runner.origin = floor.endpos;
    // Picks the z that makes the velocity perpendicular to the normal. With a normal of (-0.6, 0,
    // 0.8), running at 100 along x gives a z of 75, up the slope.
    runner.velocity.z = -Vec3_Dot(Flat(runner.velocity), floor.plane.normal) / floor.plane.normal.z;
    return true;
}

// Changes the level velocity towards the wanted one by at most `change`. On the ground a slice of
// 16 ms allows 2400 * 0.016 = 38.4, and without any keys this is what brakes the runner.
void Steer(playerState_t& runner, vector3_t intent, float change) {
    runner.velocity += Limited(intent * static_cast<float>(runner.speed) - Flat(runner.velocity), change);
}

void Walk(playerState_t& runner, vector3_t intent, float seconds) {
    const vector3_t from = runner.origin;
    Steer(runner, intent, GROUND_ACCELERATION * seconds);
    Advance(runner, seconds, true);
    // Reaching down a whole step keeps the runner on stairs and slopes that lead down, instead of
    // falling from each edge.
    Settle(runner, STEP_HEIGHT);

    runner.bobCycle += static_cast<int32_t>(Vec3_Distance(from, runner.origin) * STRIDE_PER_UNIT + 0.5f);
    // At 2 per unit a stride of 256 is a footstep every 128 units. The remainder is kept for the
    // next one.
    if (runner.bobCycle >= STRIDE) Raise(runner, EVENT_FOOTSTEP);
    runner.bobCycle %= STRIDE;
}

void Fall(playerState_t& runner, vector3_t intent, float seconds) {
    // Without keys the level speed is kept, so there is no braking in the air.
    if (intent != vector3_t{}) Steer(runner, intent, AIR_ACCELERATION * seconds);
    runner.velocity.z -= static_cast<float>(runner.gravity) * seconds;

    // Read before Advance, because hitting the floor takes this speed away.
    const float fallSpeed = -runner.velocity.z;
    Advance(runner, seconds, false);
    // A rising runner is not settled, or the floor still within reach would end a jump as it
    // begins.
    if (fallSpeed >= 0 && Settle(runner, GROUND_REACH) && fallSpeed > AUDIBLE_FALL_SPEED) Raise(runner, EVENT_LAND);
}

void Swim(playerState_t& runner, vector3_t intent, float seconds) {
    const vector3_t wanted = intent == vector3_t{} ? UP * -SINK_SPEED : intent * SWIM_SPEED;
    runner.velocity += Limited(wanted - runner.velocity, WATER_ACCELERATION * seconds);
    runner.groundEntityNum = ENTITY_NONE;
    // Stepping is allowed, so that a swimmer gets over a low edge.
    Advance(runner, seconds, true);
}

vector3_t FlatForward(heading_t heading) {
    return {Cosine(heading.yaw), Sine(heading.yaw), 0};
}

// Whether the runner faces a ladder close enough to climb, and which way that faces.
bool IsAtLadder(const playerState_t& runner, heading_t heading, vector3_t& ladderNormal) {
    const trace_t ahead =
        Move_Trace(runner.origin, Vec3_MA(runner.origin, LADDER_REACH, FlatForward(heading)), runner.clientNum);
    // Written even when the result is false, so use it only when this returns true.
    ladderNormal = ahead.plane.normal;
    return ahead.fraction < 1 && (ahead.surfaceFlags & SURF_LADDER);
}

// What pushes towards the ladder climbs it instead, and nothing falls.
void Climb(playerState_t& runner, vector3_t intent, vector3_t ladderNormal, float seconds) {
    // The part of the intent that points into the ladder, which is turned upwards. Walking level
    // and straight at it gives 1, so the runner climbs at the full 200.
    const float towards = -Vec3_Dot(intent, ladderNormal);
    const vector3_t wanted = intent + ladderNormal * towards + UP * (towards > 0 ? towards : 0);
    runner.velocity = Limited(wanted, 1) * CLIMB_SPEED;
    runner.groundEntityNum = ENTITY_NONE;
    Advance(runner, seconds, false);
}

void JumpIfAsked(playerState_t& runner, const usercmd_t& command) {
    // The key must be released before it can cause another jump. The flag is set only by a jump,
    // so a key pressed in the air still takes effect on landing.
    if (command.upmove <= 0) runner.pm_flags &= ~MOVE_JUMP_HELD;
    if (command.upmove <= 0 || (runner.pm_flags & MOVE_JUMP_HELD) || runner.groundEntityNum == ENTITY_NONE) return;

    runner.pm_flags |= MOVE_JUMP_HELD;
    runner.groundEntityNum = ENTITY_NONE;
    runner.velocity.z = JUMP_SPEED;
    Raise(runner, EVENT_JUMP);
}

void RunSlice(playerState_t& runner, const usercmd_t& command, heading_t heading, float seconds) {
    const bool swimming = (Move_Contents(runner.origin, runner.clientNum) & MASK_LIQUID) != 0;
    // Tested before the flag is updated below, so that the splash comes on entering the water and
    // not in each slice spent in it.
    if (swimming && !(runner.pm_flags & MOVE_SWIMMING) && runner.velocity.z < -AUDIBLE_FALL_SPEED)
        Raise(runner, EVENT_SPLASH);
    runner.pm_flags = swimming ? runner.pm_flags | MOVE_SWIMMING : runner.pm_flags & ~MOVE_SWIMMING;

    const vector3_t intent = Intent(command, heading, swimming);
    if (swimming) return Swim(runner, intent, seconds);
    // The intent is worked out again as if swimming, so that on a ladder the pitch and the up and
    // down keys count too.
    if (vector3_t ladder; IsAtLadder(runner, heading, ladder))
        return Climb(runner, Intent(command, heading, true), ladder, seconds);

    JumpIfAsked(runner, command);
    if (runner.groundEntityNum == ENTITY_NONE)
        Fall(runner, intent, seconds);
    else
        Walk(runner, intent, seconds);
}

}  // namespace

void Move_Run(playerState_t& runner, const usercmd_t& command) {
    // A command that is not newer than the state has already been run, and changes nothing.
    if (command.serverTime <= runner.commandTime) return;
    // After a long gap only the last second is played, which bounds the work at 63 slices.
    if (runner.commandTime < command.serverTime - LONGEST_COMMAND_MSEC)
        runner.commandTime = command.serverTime - LONGEST_COMMAND_MSEC;

    const heading_t heading = Look(runner, command);
    while (runner.commandTime < command.serverTime) {
        const int32_t left = command.serverTime - runner.commandTime;
        // A command of 40 ms runs as slices of 16, 16 and 8.
        const int32_t msec = left < LONGEST_SLICE_MSEC ? left : LONGEST_SLICE_MSEC;
        RunSlice(runner, command, heading, static_cast<float>(msec) / MSEC_PER_SECOND);
        runner.commandTime += msec;
    }
}
