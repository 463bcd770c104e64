// Lifts and bobbing platforms, and the runners that they carry; and lamps, which swing as the platforms do.
#include "game/level.h"

namespace {

constexpr int STAY_UP_MSEC = 2000;
constexpr float OVERLAP = 0.125f;  // less than this is touching, not standing inside
constexpr int32_t ALONG_X_FLAG = 1;
constexpr int32_t ALONG_Y_FLAG = 2;

bounds_t BoxAt(const entityShared_t& body, vector3_t origin) {
    return {body.mins + origin, body.maxs + origin};
}

bool Overlaps(const bounds_t& a, const bounds_t& b) {
    for (int axis = 0; axis < 3; ++axis)
        if (a.mins[axis] > b.maxs[axis] - OVERLAP || b.mins[axis] > a.maxs[axis] - OVERLAP) return false;
    return true;
}

// Those that stand on it, and those that it would move into.
bool Carries(const entity_t& mover, int clientNum, const bounds_t& moved) {
    const playerState_t& state = level.runners[clientNum].state;
    return state.groundEntityNum == mover.shared.s.number ||
           Overlaps({state.origin + RUNNER_BOX.mins, state.origin + RUNNER_BOX.maxs}, moved);
}

bool HasRider(const entity_t& mover) {
    for (int clientNum = 0; clientNum < MAX_CLIENTS; ++clientNum)
        if (level.entities[clientNum].role == ROLE_RUNNER &&
            level.runners[clientNum].state.groundEntityNum == mover.shared.s.number)
            return true;
    return false;
}

// Along x, y or z by the flags, to `reach` either side of `middle`.
trajectory_t Swing(vector3_t middle, float reach, float periodSeconds, int32_t flags) {
    const vector3_t axis = flags & ALONG_X_FLAG   ? vector3_t{1, 0, 0}
                           : flags & ALONG_Y_FLAG ? vector3_t{0, 1, 0}
                                                  : vector3_t{0, 0, 1};
    if (periodSeconds <= 0) periodSeconds = 4;
    const int32_t period = static_cast<int32_t>(periodSeconds * MSEC_PER_SECOND);
    return {PATH_SWING, 0, period, middle, axis * (reach > 0 ? reach : 32)};
}

vector3_t Bottom(const entity_t& lift) {
    return {0, 0, -lift.travel};
}

void StartLift(entity_t& lift, bool up) {
    const vector3_t from = lift.shared.r.currentOrigin;
    const vector3_t to = up ? vector3_t{} : Bottom(lift);
    const float distance = Vec3_Length(to - from);
    const int32_t msec = static_cast<int32_t>(distance / lift.speed * MSEC_PER_SECOND);
    lift.shared.s.pos = {PATH_LINEAR, level.time, msec, from, to - from};
    lift.opening = up;
}

}  // namespace

void Mover_Move(entity_t& mover, vector3_t position) {
    entityShared_t& body = mover.shared.r;
    const vector3_t delta = position - body.currentOrigin;
    if (delta == vector3_t{}) return;

    // Out of the way of its riders' traces, so that they go with it whichever way it moves.
    const bounds_t moved = BoxAt(body, position);
    SystemCall(trap_UnlinkEntity, &mover.shared);
    for (int clientNum = 0; clientNum < MAX_CLIENTS; ++clientNum)
        if (level.entities[clientNum].role == ROLE_RUNNER && Carries(mover, clientNum, moved))
            Runner_Carry(clientNum, delta);

    body.currentOrigin = position;
    SystemCall(trap_LinkEntity, &mover.shared);
}

void Lift_Start(entity_t& lift) {
    if (lift.speed <= 0) lift.speed = 200;
    if (lift.travel <= 0) lift.travel = lift.shared.r.maxs.z - lift.shared.r.mins.z;
    lift.shared.s.pos = {PATH_LINEAR, level.time, 0, Bottom(lift), {}};
    lift.shared.r.currentOrigin = Bottom(lift);
    SystemCall(trap_LinkEntity, &lift.shared);
}

void Lift_Think(entity_t& lift) {
    Mover_Move(lift, Path_Position(lift.shared.s.pos, level.time));
    if (Path_IsMoving(lift.shared.s.pos, level.time)) return;

    const bool ridden = HasRider(lift);
    if (ridden) lift.lastApproached = level.time;
    if (!lift.opening && ridden)
        StartLift(lift, true);
    else if (lift.opening && !ridden && level.time - lift.lastApproached >= STAY_UP_MSEC)
        StartLift(lift, false);
}

void Bobber_Start(entity_t& bobber, float reach, float periodSeconds, int32_t flags) {
    bobber.shared.s.pos = Swing({}, reach, periodSeconds, flags);
    bobber.shared.r.currentOrigin = Path_Position(bobber.shared.s.pos, level.time);
    SystemCall(trap_LinkEntity, &bobber.shared);
}

// It is linked once over the whole of its way, so that it is sent wherever it is seen from.
void Lamp_Start(entity_t& lamp, float reach, float periodSeconds, int32_t flags, int32_t intensity) {
    constexpr vector3_t SIZE = {8, 8, 8};
    sharedEntity_t& shared = lamp.shared;
    shared.s.eType = KIND_LAMP;
    shared.s.pos = Swing(shared.r.currentOrigin, reach, periodSeconds, flags);
    shared.s.constantLight = Lamp_Light(255, 200, 120, intensity);
    const vector3_t way = shared.s.pos.trDelta;
    const vector3_t extent = vector3_t{__builtin_fabsf(way.x), __builtin_fabsf(way.y), __builtin_fabsf(way.z)} + SIZE;
    shared.r.mins = -extent;
    shared.r.maxs = extent;
    SystemCall(trap_LinkEntity, &shared);
}
