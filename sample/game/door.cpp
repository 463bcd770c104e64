/*
 * Keeps a door's position, its opening state and its area portal in step with the runners near it.
 * Each Door_Think first takes the position for the current time from the door's path and relinks
 * the entity if it changed, then looks for runners and may set a new path.
 */
#include "game/level.h"

namespace {

// Far enough that a runner never waits, and that the door never comes down on one.
constexpr vector3_t SENSOR_REACH = {160, 160, 0};

constexpr int TRAVEL_MSEC = 300;
constexpr int STAY_OPEN_MSEC = 1000;
constexpr float LIP = 8;  // of it that stays in sight

// The box is the model's own, without currentOrigin, so the sensor stays round the doorway however
// high the door is.
bool IsApproached(const entityShared_t& door) {
    bool found = false;
    Level_ForEachInBox({door.mins - SENSOR_REACH, door.maxs + SENSOR_REACH},
                       [&found](const entity_t& other) { found |= other.role == ROLE_RUNNER; });
    return found;
}

void StartMoving(entity_t& door, bool open) {
    const entityShared_t& body = door.shared.r;
    const vector3_t goal = {0, 0, open ? body.maxs.z - body.mins.z - LIP : 0};
    door.shared.s.pos = {0, level.time, TRAVEL_MSEC, body.currentOrigin, goal - body.currentOrigin};
    door.opening = open;
}

}  // namespace

void Door_SetPortal(entity_t& door, bool open) {
    if (open != door.portalOpen) SystemCall(trap_AdjustAreaPortalState, &door.shared, open);
    door.portalOpen = open;
}

void Door_Think(entity_t& door) {
    const vector3_t position = Path_Position(door.shared.s.pos, level.time);
    if (position != door.shared.r.currentOrigin) {
        door.shared.r.currentOrigin = position;
        SystemCall(trap_LinkEntity, &door.shared);
    }

    if (IsApproached(door.shared.r)) {
        door.lastApproached = level.time;
        if (!door.opening) StartMoving(door, true);
    } else if (door.opening && level.time - door.lastApproached >= STAY_OPEN_MSEC) {
        StartMoving(door, false);
    }
    // Since opening is set by now, the portal opens while the door is still at its origin.
    Door_SetPortal(door, door.opening || position != vector3_t{});
}
