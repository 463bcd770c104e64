// A game module for the server's tests: it moves entities by a formula and prints what it is told.
#include "abi/game.h"
#include "abi/game_calls.h"
#include "abi/player.h"
#include "runtime/module.h"
#include "stage.h"

using enum gameSyscall_t;

namespace {

// The server reads and writes these two arrays in place, once GAME_INIT has told it their
// addresses and element sizes.
sharedEntity_t entities[MAX_GAME_ENTITIES];
playerState_t players[MAX_CLIENTS];
int moverCount;

void Report(const char* event, int client, const char* detail = "") {
    SystemCall(trap_Print, text_t{}.Add("game: ").Add(event).Add(" ").Add(client).Add(detail).Add("\n").chars);
}

// Positions follow from the number and the time alone, so a test can work out the same ones. Each
// move is linked anew, or the server would keep the entity at its old place.
void Move(int time) {
    for (int number = STAGE_FIRST_MOVER; number < STAGE_FIRST_MOVER + moverCount; ++number) {
        sharedEntity_t& entity = entities[number];
        entity.s.number = number;
        entity.s.pos.trBase = entity.r.currentOrigin = Stage_MoverPosition(number, time);
        SystemCall(trap_LinkEntity, &entity);
    }
}

// A result other than 0 is the refusal's text, as a module address; 0 lets the client in.
intptr_t Connect(int client) {
    Report("connect", client);
    if (SystemCall(trap_Cvar_VariableIntegerValue, "stage_closed")) return Module_Word("We are closed.");

    // Wipes what the slot's previous client left, such as its count of moves.
    players[client] = {};
    players[client].clientNum = client;
    SystemCall(trap_SendServerCommand, -1, "print \"somebody connected\n\"");
    return 0;
}

// The first statistic counts the moves.
void Think(int client) {
    usercmd_t command;
    SystemCall(trap_GetUsercmd, client, &command);
    // Echoes the command in the player state, so that a test can read from a snapshot what
    // arrived.
    players[client].commandTime = command.serverTime;
    players[client].speed = command.buttons;
    ++players[client].stats[0];
}

void ClientCommand(int client) {
    // The argument is read in behind the leading space, hence one byte less of room. "command 0"
    // thus becomes "command 0 word" in the report.
    char argument[64] = " ";
    SystemCall(trap_Argv, 1, argument + 1, sizeof argument - 1);
    Report("command", client, argument);
}

}  // namespace

intptr_t Module_Main(int32_t call, int32_t first, int32_t, int32_t) {
    switch (call) {
    case GAME_INIT:
        moverCount = SystemCall(trap_Cvar_VariableIntegerValue, "stage_movers");
        SystemCall(trap_LocateGameData, entities, MAX_GAME_ENTITIES, sizeof *entities, players, sizeof *players);
        break;
    case GAME_RUN_FRAME: Move(first); break;
    case GAME_CLIENT_CONNECT: return Connect(first);
    case GAME_CLIENT_BEGIN: Report("begin", first); break;
    case GAME_CLIENT_USERINFO_CHANGED: Report("userinfo", first); break;
    case GAME_CLIENT_DISCONNECT: Report("disconnect", first); break;
    case GAME_CLIENT_COMMAND: ClientCommand(first); break;
    case GAME_CLIENT_THINK: Think(first); break;
    }
    return 0;
}
