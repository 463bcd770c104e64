// What the sample's game and client-game modules agree on: the meaning of configstrings, entities and player fields.
#pragma once

#include "abi/entity.h"
#include "abi/player.h"

enum sampleConfigstring_t : int32_t {
    CFG_MUSIC = 2,          // a sound file
    CFG_MESSAGE = 3,        // the map's title
    CFG_RECORD = 4,         // the best run on this map in milliseconds; empty before the first
    CFG_RUNNER_NAMES = 64,  // one for each client
};

// entityState_t::eType
enum entityKind_t : int32_t {
    KIND_UNSEEN,
    KIND_RUNNER,  // looks along apos.trBase
    KIND_DOOR,    // inline model `modelindex`, a door or any other mover; each move is a new `pos`
    KIND_LAMP,    // a light that goes along `pos`, of the colour and intensity in `constantLight`
};

// entityState_t::constantLight of a lamp: red, green and blue in the low three bytes, and a quarter of the
// intensity in the high one.
constexpr int32_t Lamp_Light(uint8_t red, uint8_t green, uint8_t blue, int32_t intensity) {
    return red | green << 8 | blue << 16 | (intensity / 4 & 0xff) << 24;
}

constexpr int32_t CONTENTS_TRIGGER = 0x40000000;

// playerState_t::stats
enum runnerStat_t { STAT_RUN_PHASE };
enum runPhase_t : int32_t { RUN_WAITING, RUN_RUNNING, RUN_FINISHED };

// playerState_t::powerups, the one array that is sent with all 32 bits. They are times of the runner's commands.
enum runnerClock_t { CLOCK_STARTED, CLOCK_FINISHED };

// playerState_t::eFlags: flips when the runner is put somewhere else, so that nobody smooths over the jump.
constexpr int32_t RUNNER_TELEPORT_BIT = 1;

// playerState_t::events. Movement raises them, so they can be predicted. Event n lies at n % EVENT_SLOTS, and
// eventSequence is the number of the next.
enum moveEvent_t : int32_t { EVENT_NONE, EVENT_FOOTSTEP, EVENT_JUMP, EVENT_LAND, EVENT_SPLASH };
constexpr int EVENT_SLOTS = 2;

constexpr int MSEC_PER_SECOND = 1000;

// What the runner's stopwatch shows.
constexpr int32_t Run_Msec(const playerState_t& runner) {
    const int32_t phase = runner.stats[STAT_RUN_PHASE];
    if (phase == RUN_WAITING) return 0;
    return (phase == RUN_RUNNING ? runner.commandTime : runner.powerups[CLOCK_FINISHED]) -
           runner.powerups[CLOCK_STARTED];
}

// trajectory_t::trType
enum pathKind_t : int32_t {
    PATH_LINEAR,  // from trBase by trDelta in trDuration milliseconds, beginning at trTime, and then at rest
    PATH_SWING,   // from trBase towards trBase + trDelta and on to trBase - trDelta, round once in trDuration
};

// Sine of a share of a full turn, by a short series after folding it into the quarter about zero.
constexpr float Path_TurnSine(float turns) {
    turns -= static_cast<float>(static_cast<int32_t>(turns));
    if (turns < 0) turns += 1;
    if (turns > 0.75f)
        turns -= 1;
    else if (turns > 0.25f)
        turns = 0.5f - turns;
    const float x = turns * 6.28318531f;
    return x * (1 - x * x / 6 * (1 - x * x / 20 * (1 - x * x / 42 * (1 - x * x / 72))));
}

constexpr vector3_t Path_Position(const trajectory_t& path, int32_t time) {
    const int32_t elapsed = time - path.trTime;
    if (path.trType == PATH_SWING) {
        const int32_t phase = path.trDuration > 0 ? elapsed % path.trDuration : 0;
        return Vec3_MA(path.trBase, Path_TurnSine(static_cast<float>(phase) / static_cast<float>(path.trDuration)),
                       path.trDelta);
    }
    if (elapsed >= path.trDuration) return path.trBase + path.trDelta;
    if (elapsed <= 0) return path.trBase;
    return Vec3_MA(path.trBase, static_cast<float>(elapsed) / static_cast<float>(path.trDuration), path.trDelta);
}

// Whether the path still moves at that time.
constexpr bool Path_IsMoving(const trajectory_t& path, int32_t time) {
    return path.trType == PATH_SWING || time < path.trTime + path.trDuration;
}
