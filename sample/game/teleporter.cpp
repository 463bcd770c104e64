// Teleporters and jump pads: triggers that send a runner towards a named spot.
#include "game/level.h"

namespace {

constexpr float ARRIVAL_SPEED = 400;
constexpr float RADIANS_PER_DEGREE = 0.0174532925f;

const spot_t* SpotOf(const entity_t& trigger) {
    const spot_t* spot = Level_Spot(trigger.target);
    if (!spot) SystemCall(trap_Print, text_t{}.Add("No spot is named ").Add(trigger.target).Add(".\n").chars);
    return spot;
}

}  // namespace

void Teleporter_Touch(const entity_t& teleporter, int clientNum) {
    const spot_t* spot = SpotOf(teleporter);
    if (!spot) return;

    playerState_t& state = level.runners[clientNum].state;
    const float yaw = static_cast<float>(spot->yaw) * RADIANS_PER_DEGREE;
    state.origin = spot->origin;
    state.velocity = vector3_t{SystemCallFloat(trap_Cos, yaw), SystemCallFloat(trap_Sin, yaw), 0} * ARRIVAL_SPEED;
    state.groundEntityNum = ENTITY_NONE;
    state.eFlags ^= RUNNER_TELEPORT_BIT;
    Runner_Face(clientNum, spot->yaw);
    Runner_Carry(clientNum, {});  // which links it at its new place
}

// The flight rises to the spot's height in the time that it takes to fall from there, and covers the distance across
// to the spot in the same time.
void JumpPad_Touch(const entity_t& pad, int clientNum) {
    const spot_t* spot = SpotOf(pad);
    if (!spot) return;

    const entityShared_t& body = pad.shared.r;
    const vector3_t middle = (body.mins + body.maxs) / 2 + body.currentOrigin;
    const float height = spot->origin.z - middle.z;
    if (height <= 0) return;

    playerState_t& state = level.runners[clientNum].state;
    const float gravity = static_cast<float>(state.gravity);
    const float rise = SystemCallFloat(trap_Sqrt, 2 * gravity * height);
    const float seconds = rise / gravity;
    state.velocity = {(spot->origin.x - middle.x) / seconds, (spot->origin.y - middle.y) / seconds, rise};
    state.groundEntityNum = ENTITY_NONE;
}
