// The sample's game: runners race against the clock from a start line to a finish line.
#pragma once

#include "abi/game.h"
#include "runtime/module.h"
#include "shared/movement.h"
#include "shared/rules.h"

using enum gameSyscall_t;

constexpr int MAX_LEVEL_ENTITIES = MAX_CLIENTS + 64;
constexpr int NAME_SIZE = 32;

enum role_t {
    ROLE_NONE,
    ROLE_RUNNER,
    ROLE_DOOR,
    ROLE_LIFT,
    ROLE_BOBBER,
    ROLE_START_LINE,
    ROLE_FINISH_LINE,
    ROLE_TELEPORTER,
    ROLE_JUMP_PAD,
    ROLE_LAMP,
    ROLE_ITEM,
};

constexpr int TARGET_NAME_SIZE = 32;

struct entity_t {
    sharedEntity_t shared;
    role_t role;

    // Of a door or a lift.
    bool opening;
    bool portalOpen;
    int32_t lastApproached;

    // Of a lift: how far below where it was built it rests, and how fast it goes.
    float travel;
    float speed;

    // Of a teleporter or a jump pad: the spot that it sends runners to, or over.
    char target[TARGET_NAME_SIZE];
};

// A named point that a teleporter or jump pad aims at.
struct spot_t {
    char name[TARGET_NAME_SIZE];
    vector3_t origin;
    int32_t yaw;  // in degrees
};
constexpr int MAX_SPOTS = 16;

struct runner_t {
    playerState_t state;
    char name[NAME_SIZE];
    bool isPacer;
};

struct level_t {
    int32_t time;
    int32_t record;  // 0 for none
    vector3_t startOrigin;
    int32_t startYaw;  // in degrees
    int32_t entityCount;
    int32_t spotCount;
    entity_t entities[MAX_LEVEL_ENTITIES];
    spot_t spots[MAX_SPOTS];
    runner_t runners[MAX_CLIENTS];
};

extern level_t level;

// Makes the entities that the map describes.
void Level_Spawn();

// Shows a line in every client's console, and in the console of a dedicated server. A listen server's console is its
// own player's, which shows the line once that client has it.
void Level_Announce(const char* line);

// Calls `visit` with each linked entity that touches the box.
void Level_ForEachInBox(const bounds_t& box, const auto& visit) {
    int32_t numbers[MAX_LEVEL_ENTITIES];
    const int count = SystemCall(trap_EntitiesInBox, &box.mins, &box.maxs, numbers, MAX_LEVEL_ENTITIES);
    for (int i = 0; i < count; ++i) visit(level.entities[numbers[i]]);
}

// A door rises while a runner is near, and keeps its area portal open until it is down again.
void Door_Think(entity_t& door);
void Door_SetPortal(entity_t& door, bool open);

// A lift rests at the bottom until a runner stands on it, rises, and goes down again once it has stood empty at the
// top for a while. A bobbing platform swings for ever. Both carry the runners that stand on them.
void Lift_Start(entity_t& lift);
void Lift_Think(entity_t& lift);
void Bobber_Start(entity_t& bobber, float reach, float periodSeconds, int32_t flags);
void Mover_Move(entity_t& mover, vector3_t position);

// A lamp swings along an axis for ever, and the client-game module lights the world round it.
void Lamp_Start(entity_t& lamp, float reach, float periodSeconds, int32_t flags, int32_t intensity);

// The spot of that name; null when there is none.
const spot_t* Level_Spot(const char* name);

// A teleporter puts a runner at its spot, facing the spot's way and moving on; a jump pad throws it so that the top
// of its flight is the spot.
void Teleporter_Touch(const entity_t& teleporter, int clientNum);
void JumpPad_Touch(const entity_t& pad, int clientNum);

// Sets the runner's view to a yaw, whatever its client's angles are.
void Runner_Face(int clientNum, int32_t yaw);

// Moves the runner along with a mover, as far as it can go.
void Runner_Carry(int clientNum, vector3_t delta);

void Runner_ReadUserinfo(int clientNum);

// Copies the value of the key in the client's userinfo; empty when it has none.
void Runner_UserinfoValue(int clientNum, const char* key, char (&value)[NAME_SIZE]);

// Puts the runner at the start.
void Runner_Begin(int clientNum);
void Runner_Think(int clientNum);
void Runner_Leave(int clientNum);

// A pacer is a runner without a client that just runs straight ahead, which is enough for the course.
void Pacer_Add();
void Pacer_Think(int clientNum);

// A bot is a runner that the bot library drives: it picks the item at the finish as its goal and runs there. The
// library is set up with a new map and kept over a restart, when the bots that stay are set up again.
void Bot_Init(bool restart);
void Bot_Shutdown(bool restart);
void Bot_Add();
// True when the client is a bot of an earlier game on this map, which is now set up again.
bool Bot_Reconnect(int clientNum);
void Bot_Leave(int clientNum);
bool Bot_IsBot(int clientNum);
// Thinks for every bot, and hands the library what it must know of the world first.
void Bot_StartFrame(int32_t time);
// Tell the bot that its runner has crossed the finish line, or is at the start again.
void Bot_Finished(int clientNum);
void Bot_Restarted(int clientNum);

// Hands a reliable command that the bot's client was sent to its chat, which answers a line that another runner said
// or a finish that another made when the reply chats have an answer to it.
void BotChat_Hear(int32_t chatState, int clientNum, const char* command);
