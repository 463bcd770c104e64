// Runners: their names, their moves and their stopwatches.
#include "abi/surface.h"
#include "game/level.h"

namespace {

constexpr int USERINFO_SIZE = 1024;
constexpr int MAX_COMMAND_LEAD_MSEC = 200;  // a client's clock may not run further ahead
constexpr int REST_AT_FINISH_MSEC = 3000;

// Copies up to the next backslash, and returns what follows that.
const char* ReadField(const char* info, char (&field)[NAME_SIZE]) {
    int length = 0;
    // A field that is too long is cut to 31 characters but still read to its end, so the next call
    // starts at the right place. Quotes are dropped, since names end up inside quoted commands.
    for (; *info != '\0' && *info != '\\'; ++info)
        if (length + 1 < NAME_SIZE && *info != '"') field[length++] = *info;
    field[length] = '\0';
    return *info == '\\' ? info + 1 : info;
}

// Copies what others need of the player state into the entity. The two are separate, so a change
// of origin reaches the engine's world only through this.
void Link(int clientNum) {
    const playerState_t& state = level.runners[clientNum].state;
    sharedEntity_t& body = level.entities[clientNum].shared;
    body.s.eFlags = state.eFlags;
    body.s.pos.trBase = body.r.currentOrigin = state.origin;
    body.s.apos.trBase = state.viewangles;
    SystemCall(trap_LinkEntity, &body);
}

void Finish(runner_t& runner) {
    // The phase and the finish time go in before Run_Msec, which has only the state to work from.
    runner.state.stats[STAT_RUN_PHASE] = RUN_FINISHED;
    runner.state.powerups[CLOCK_FINISHED] = runner.state.commandTime;

    const int32_t msec = Run_Msec(runner.state);
    text_t news;
    // A run of 83456 ms splits into 83 seconds and a remainder of 456, shown as 83.456.
    news.Add(runner.name).Add("^7 finished in ").Add(msec / MSEC_PER_SECOND).Add(".").Add(msec % MSEC_PER_SECOND, 3);
    Level_Announce(news.chars);

    Bot_Finished(runner.state.clientNum);
    // Only a faster run replaces the record; an equal one leaves it. The bot has been told by now,
    // whatever the time was.
    if (level.record != 0 && msec >= level.record) return;
    level.record = msec;
    SystemCall(trap_SetConfigstring, CFG_RECORD, text_t{}.Add(msec).chars);
}

// The stopwatch starts when the runner last touches the start line.
void Touch(runner_t& runner, const entity_t& trigger) {
    playerState_t& state = runner.state;
    // Touching the start line resets the stopwatch in any phase. The finish counts only in
    // RUN_RUNNING, and Finish leaves that phase, so standing on the line does not announce the run
    // again.
    if (trigger.role == ROLE_START_LINE) {
        state.stats[STAT_RUN_PHASE] = RUN_RUNNING;
        state.powerups[CLOCK_STARTED] = state.commandTime;
    } else if (trigger.role == ROLE_FINISH_LINE && state.stats[STAT_RUN_PHASE] == RUN_RUNNING) {
        Finish(runner);
    } else if (trigger.role == ROLE_TELEPORTER) {
        Teleporter_Touch(trigger, state.clientNum);
    } else if (trigger.role == ROLE_JUMP_PAD) {
        JumpPad_Touch(trigger, state.clientNum);
    }
}

// The box covers the whole move, so that no line is skipped.
void TouchLines(runner_t& runner, vector3_t from) {
    // Starts as a point and is stretched on each axis towards the new origin: a move from x 100 to
    // x 140 gives 100 to 140, and one back to x 60 gives 60 to 100. The runner's own box is added
    // afterwards.
    bounds_t way = {from, from};
    for (int axis = 0; axis < 3; ++axis) {
        const float to = runner.state.origin[axis];
        (to < from[axis] ? way.mins : way.maxs)[axis] = to;
    }

    const bounds_t box = {way.mins + RUNNER_BOX.mins, way.maxs + RUNNER_BOX.maxs};
    Level_ForEachInBox(box, [&](const entity_t& other) {
        if (other.shared.r.contents != CONTENTS_TRIGGER) return;
        // The box query goes by bounds; this asks whether the box really meets the trigger's
        // shape.
        if (SystemCall(trap_EntityContact, &box.mins, &box.maxs, &other.shared)) Touch(runner, other);
    });
}

usercmd_t LatestCommand(int clientNum) {
    usercmd_t command;
    SystemCall(trap_GetUsercmd, clientNum, &command);
    return command;
}

}  // namespace

// Sweeps the runner's box from start to end. The client number makes the trace ignore the runner
// itself.
trace_t Move_Trace(vector3_t start, vector3_t end, int32_t clientNum) {
    trace_t trace;
    SystemCall(trap_Trace, &trace, &start, &RUNNER_BOX.mins, &RUNNER_BOX.maxs, &end, clientNum, MASK_BLOCKS_PLAYER);
    return trace;
}

int32_t Move_Contents(vector3_t point, int32_t clientNum) {
    return SystemCall(trap_PointContents, &point, clientNum);
}

void Runner_ReadUserinfo(int clientNum) {
    runner_t& runner = level.runners[clientNum];
    Runner_UserinfoValue(clientNum, "name", runner.name);
    // ReadField serves here as a copy that keeps within the size of the name.
    if (runner.name[0] == '\0') ReadField("runner", runner.name);
    SystemCall(trap_SetConfigstring, CFG_RUNNER_NAMES + clientNum, runner.name);
}

void Runner_UserinfoValue(int clientNum, const char* key, char (&value)[NAME_SIZE]) {
    char userinfo[USERINFO_SIZE];
    SystemCall(trap_GetUserinfo, clientNum, userinfo, sizeof userinfo);

    char field[NAME_SIZE];
    value[0] = '\0';
    // Keys and values alternate after an optional leading backslash. In \name\Ann\rate\5 the first
    // pass reads name, then Ann, and copies Ann if name was wanted. The loop runs on after a
    // match, so the last of several equal keys wins.
    for (const char* rest = userinfo + (userinfo[0] == '\\'); *rest != '\0';) {
        rest = ReadField(rest, field);
        const bool wanted = Text_Equal(field, key);
        rest = ReadField(rest, field);
        if (wanted) ReadField(field, value);
    }
}

void Runner_Face(int clientNum, int32_t yaw) {
    const usercmd_t command = LatestCommand(clientNum);
    const auto turnTo = [&command](int which, int32_t degrees) {
        // The view is the command's angle plus this delta, so the delta is the wanted angle less
        // the client's. The mask wraps it into one turn: a wanted quarter turn against a client at
        // a half turn gives minus a quarter, kept as three quarters.
        return (degrees * FULL_TURN / 360 - (command.angles[which] & (FULL_TURN - 1))) & (FULL_TURN - 1);
    };
    playerState_t& state = level.runners[clientNum].state;
    state.delta_angles[ANGLE_PITCH] = turnTo(ANGLE_PITCH, 0);
    state.delta_angles[ANGLE_YAW] = turnTo(ANGLE_YAW, yaw);
    state.viewangles = {0, static_cast<float>(yaw), 0};
}

void Runner_Carry(int clientNum, vector3_t delta) {
    playerState_t& state = level.runners[clientNum].state;
    // The trace stops at the first obstacle, so a blocked runner is moved only part of the way.
    state.origin = Move_Trace(state.origin, state.origin + delta, clientNum).endpos;
    Link(clientNum);
}

void Runner_Begin(int clientNum) {
    playerState_t& state = level.runners[clientNum].state;
    // The new state is built in full before it is assigned, so the right-hand sides still read the
    // old one. What is not named becomes zero, including velocity, stats and clocks. Flipping the
    // teleport bit marks the jump to the start as one not to be smoothed over.
    state = {
        .commandTime = level.time,
        .origin = level.startOrigin,
        .gravity = RUNNER_GRAVITY,
        .speed = RUNNER_SPEED,
        .groundEntityNum = ENTITY_NONE,
        .eFlags = state.eFlags ^ RUNNER_TELEPORT_BIT,
        .eventSequence = state.eventSequence,
        .clientNum = clientNum,
        .viewheight = RUNNER_EYE_HEIGHT,
    };
    // Has to follow the reset, which would otherwise wipe the delta angles.
    Runner_Face(clientNum, level.startYaw);

    // Runners have no contents: they pass through each other.
    entity_t& entity = level.entities[clientNum];
    entity.role = ROLE_RUNNER;
    entity.shared.s.number = entity.shared.s.clientNum = clientNum;
    entity.shared.s.eType = KIND_RUNNER;
    entity.shared.r.svFlags = level.runners[clientNum].isPacer || Bot_IsBot(clientNum) ? SVF_BOT : 0;
    entity.shared.r.mins = RUNNER_BOX.mins;
    entity.shared.r.maxs = RUNNER_BOX.maxs;
    entity.shared.r.ownerNum = ENTITY_NONE;
    Link(clientNum);
    Bot_Restarted(clientNum);
}

void Runner_Think(int clientNum) {
    usercmd_t command = LatestCommand(clientNum);
    // At level time 10000 a command stamped 10500 is treated as 10200.
    if (command.serverTime > level.time + MAX_COMMAND_LEAD_MSEC)
        command.serverTime = level.time + MAX_COMMAND_LEAD_MSEC;

    runner_t& runner = level.runners[clientNum];
    playerState_t& state = runner.state;
    // Kept before the move, because TouchLines needs both ends of it.
    const vector3_t from = state.origin;
    Move_Run(state, command);
    Link(clientNum);
    TouchLines(runner, from);

    // Before a finish the clock is 0 and this can be true as well, so the phase is checked with
    // it. A finish at 50000 leads back to the start at 53000.
    const bool hasRested = state.commandTime - state.powerups[CLOCK_FINISHED] >= REST_AT_FINISH_MSEC;
    if (state.stats[STAT_RUN_PHASE] == RUN_FINISHED && hasRested) Runner_Begin(clientNum);
}

void Runner_Leave(int clientNum) {
    Bot_Leave(clientNum);
    entity_t& entity = level.entities[clientNum];
    // A client that leaves before it has begun has no runner to unlink.
    if (entity.role == ROLE_RUNNER) SystemCall(trap_UnlinkEntity, &entity.shared);
    entity.role = ROLE_NONE;
    SystemCall(trap_SetConfigstring, CFG_RUNNER_NAMES + clientNum, "");
}
