// The runner's steps, the two lines of the course, the doors and the music.
#include "cgame/game.h"

namespace {

enum soundChannel_t : int32_t { CHANNEL_ANY, CHANNEL_LOCAL = 6 };

// The index is the event's number, so the order matters. Two kinds of landing share one sound.
constexpr const char* EVENT_SOUNDS[] = {nullptr, "sound/player/step.wav", "sound/player/jump.wav",
                                        "sound/player/land.wav", "sound/player/land.wav"};
constexpr int EVENT_COUNT = sizeof EVENT_SOUNDS / sizeof *EVENT_SOUNDS;

struct {
    int32_t events[EVENT_COUNT];
    int32_t start;
    int32_t finish;
    int32_t door;
    int32_t hum;

    bool listening;  // what happened before the first frame is not heard
    // The event number up to which events have been dealt with; the next one to play has this
    // number.
    int32_t nextEvent;
    int32_t phase;
    int32_t doorMoves[MAX_GAME_ENTITIES];  // when each began
} sounds;

int32_t Register(const char* name) {
    return SystemCall(trap_S_RegisterSound, name, false);
}

// The same event is predicted in several frames and then confirmed, but its number is new only once.
void PlayRunnerEvents() {
    const playerState_t& runner = game.runner;
    // The narrow cast lets the difference survive a sequence that wraps at 16 bits. A sequence of
    // 10 with nextEvent at 8 gives 2, and events 8 and 9 are played.
    const int fresh = static_cast<int16_t>(runner.eventSequence - sounds.nextEvent);
    // A small step back means that a predicted event was withdrawn. Keeping nextEvent stops it
    // from sounding again when its number returns. A larger step back is taken as a new count,
    // which is adopted below without a sound.
    if (fresh < 0 && fresh >= -EVENT_SLOTS && sounds.listening) return;

    // The ring holds no more than EVENT_SLOTS events, so older ones are lost, and the rest play
    // oldest first.
    for (int age = fresh < EVENT_SLOTS ? fresh : EVENT_SLOTS; age > 0 && sounds.listening; --age) {
        const int32_t event = runner.events[static_cast<uint32_t>(runner.eventSequence - age) % EVENT_SLOTS];
        // Keeps numbers without a sound, and those beyond the table, from being used as an index.
        if (event > EVENT_NONE && event < EVENT_COUNT)
            SystemCall(trap_S_StartSound, nullptr, runner.clientNum, CHANNEL_ANY, sounds.events[event]);
    }
    sounds.nextEvent = runner.eventSequence;
}

void PlayPhase() {
    const int32_t phase = game.runner.stats[STAT_RUN_PHASE];
    if (phase != sounds.phase && phase != RUN_WAITING && sounds.listening)
        SystemCall(trap_S_StartLocalSound, phase == RUN_RUNNING ? sounds.start : sounds.finish, CHANNEL_LOCAL);
    // Stored even when nothing was played, so the first frame only notes the phase that it finds.
    sounds.phase = phase;
}

// An inline model's origin is only how far it has moved.
vector3_t MiddleOfDoor(const entityState_t& door) {
    bounds_t bounds;
    SystemCall(trap_R_ModelBounds, View_DoorModel(door), &bounds.mins, &bounds.maxs);
    // The bounds lie where the map was built. A door from 100 to 164 that has moved by 32 has its
    // middle at 132 + 32 = 164.
    return Path_Position(door.pos, game.time) + (bounds.mins + bounds.maxs) / 2;
}

void PlayDoor(const entityState_t& door) {
    constexpr vector3_t AT_REST = {};
    const vector3_t middle = MiddleOfDoor(door);
    // The hum belongs to a door at rest too. It has to be added in every frame, because
    // Sounds_Update clears the loops first.
    SystemCall(trap_S_AddLoopingSound, door.number, &middle, &AT_REST, sounds.hum);

    const bool moving = Path_IsMoving(door.pos, game.time);
    // A new start time marks a new movement, so the sound plays once for each and not in every
    // frame of it.
    if (moving && door.pos.trTime != sounds.doorMoves[door.number])
        SystemCall(trap_S_StartSound, &middle, door.number, CHANNEL_ANY, sounds.door);
    sounds.doorMoves[door.number] = door.pos.trTime;
}

}  // namespace

void Sounds_Init() {
    Mem_Fill(&sounds, 0, sizeof sounds);
    for (int event = EVENT_NONE + 1; event < EVENT_COUNT; ++event) sounds.events[event] = Register(EVENT_SOUNDS[event]);
    sounds.start = Register("sound/world/start.wav");
    sounds.finish = Register("sound/world/finish.wav");
    sounds.door = Register("sound/world/door.wav");
    sounds.hum = Register("sound/world/hum.wav");
    SystemCall(trap_S_StartBackgroundTrack, Game_Configstring(CFG_MUSIC), "");
}

void Sounds_Update() {
    SystemCall(trap_S_ClearLoopingSounds, false);
    for (int i = 0; i < game.latest->entityCount; ++i) {
        if (game.latest->entities[i].eType == KIND_DOOR) PlayDoor(game.latest->entities[i]);
    }
    PlayRunnerEvents();
    PlayPhase();
    // Set after the events and the phase have been noted once, so that what they held on the first
    // frame stays silent.
    sounds.listening = true;

    // The listener takes the directions of the view, so left and right in the sound agree with the
    // picture.
    const axis_t axes = View_Axes();
    SystemCall(trap_S_Respatialize, game.runner.clientNum, &game.runner.origin, &axes, false);
}
