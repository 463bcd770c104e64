// The runner moves at once: the commands that are still on their way are run here as the server will run them.
#include "abi/surface.h"
#include "cgame/game.h"
#include "shared/movement.h"

namespace {

// Sweeps the runner's box against a single model that has been moved to `origin` but not turned.
trace_t TraceModel(vector3_t start, vector3_t end, clipHandle_t model, vector3_t origin) {
    constexpr vector3_t UNTURNED = {};
    trace_t trace;
    SystemCall(trap_CM_TransformedBoxTrace, &trace, &start, &end, &RUNNER_BOX.mins, &RUNNER_BOX.maxs, model,
               MASK_BLOCKS_PLAYER, &origin, &UNTURNED);
    return trace;
}

// Turns the short way round. From 170 to -170 the difference of -340 becomes 20, so half the share
// gives 180. The result is not wrapped back: a full share gives 190.
float TurnTowards(float from, float to, float share) {
    float turn = to - from;
    if (turn > 180) turn -= 360;
    if (turn < -180) turn += 360;
    return from + turn * share;
}

void FollowSnapshots() {
    const playerState_t& from = game.previous->player;
    playerState_t& runner = game.runner;
    // A differing bit means a teleport between the two snapshots. The runner then stays at the
    // latest place instead of gliding across the map.
    if ((from.eFlags ^ runner.eFlags) & RUNNER_TELEPORT_BIT) return;

    const float share = Predict_SnapshotShare();
    // Predict_Runner has just copied the latest state into game.runner, so its origin and angles
    // serve as the far end of the blend.
    runner.origin = Vec3_MA(from.origin, share, runner.origin - from.origin);
    for (int i = 0; i < 3; ++i) runner.viewangles[i] = TurnTowards(from.viewangles[i], runner.viewangles[i], share);
}

void RunWaitingCommands() {
    const int32_t newest = SystemCall(trap_GetCurrentCmdNumber);
    // Covers the last USERCMD_BACKUP numbers, oldest first, since each move starts from the state
    // that the one before it left.
    for (int32_t number = newest - USERCMD_BACKUP + 1; number <= newest; ++number) {
        usercmd_t command;
        if (SystemCall(trap_GetUserCmd, number, &command) && command.serverTime <= game.time)
            Move_Run(game.runner, command);
    }
}

}  // namespace

trace_t Move_Trace(vector3_t start, vector3_t end, int32_t) {
    trace_t nearest;
    SystemCall(trap_CM_BoxTrace, &nearest, &start, &end, &RUNNER_BOX.mins, &RUNNER_BOX.maxs, WORLD_MODEL_HANDLE,
               MASK_BLOCKS_PLAYER);
    nearest.entityNum = nearest.fraction < 1 ? ENTITY_WORLD : ENTITY_NONE;

    // The box trace above meets the world alone, so each door is traced by itself, placed where it
    // was at the latest snapshot's time.
    for (int i = 0; i < game.latest->entityCount; ++i) {
        const entityState_t& door = game.latest->entities[i];
        if (door.eType != KIND_DOOR) continue;

        const trace_t trace = TraceModel(start, end, SystemCall(trap_CM_InlineModel, door.modelindex),
                                         Path_Position(door.pos, game.latest->serverTime));
        // A trace that is solid throughout wins whatever its fraction, so a runner inside a door
        // is held by that door.
        if (trace.allsolid || trace.fraction < nearest.fraction) {
            nearest = trace;
            nearest.entityNum = door.number;
        }
    }
    return nearest;
}

int32_t Move_Contents(vector3_t point, int32_t) {
    return SystemCall(trap_CM_PointContents, &point, WORLD_MODEL_HANDLE);
}

float Predict_SnapshotShare() {
    const int32_t start = game.previous->serverTime;
    const int32_t end = game.latest->serverTime;
    // These two tests also keep the division from zero. While both snapshots are the same one, any
    // time meets one of them. With snapshots at 1000 and 1050, a time of 1020 gives 0.4.
    if (game.time >= end) return 1;
    return game.time <= start ? 0 : static_cast<float>(game.time - start) / static_cast<float>(end - start);
}

void Predict_Runner(bool isDemo) {
    // Starting afresh from the server's state in every frame keeps prediction errors from adding
    // up.
    game.runner = game.latest->player;
    if (isDemo) {
        FollowSnapshots();
    } else {
        RunWaitingCommands();
    }
}
