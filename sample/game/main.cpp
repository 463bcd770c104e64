// The engine's calls.
#include "game/level.h"

level_t level;

namespace {

constexpr int WORD_SIZE = 64;

bool CommandIs(const char* name) {
    char word[WORD_SIZE];
    SystemCall(trap_Argv, 0, word, sizeof word);
    return Text_Equal(word, name);
}

void Init(int32_t time) {
    Mem_Fill(&level, 0, sizeof level);
    level.time = time;
    level.entityCount = MAX_CLIENTS;
    Level_Spawn();
    SystemCall(trap_SetConfigstring, CFG_RECORD, "");
}

// The map outlives a restart of the module, and its portals with it.
void Shutdown() {
    for (entity_t& entity : level.entities)
        if (entity.role == ROLE_DOOR) Door_SetPortal(entity, false);
}

void RunFrame(int32_t time) {
    level.time = time;
    for (int number = 0; number < level.entityCount; ++number) {
        entity_t& entity = level.entities[number];
        if (entity.role == ROLE_RUNNER && level.runners[number].isPacer) Pacer_Think(number);
        if (entity.role == ROLE_DOOR) Door_Think(entity);
    }
}

void Connect(int clientNum, bool isBot) {
    level.runners[clientNum].isPacer = isBot;
    Runner_ReadUserinfo(clientNum);
}

void ClientCommand(int clientNum) {
    if (CommandIs("retry") && level.entities[clientNum].role == ROLE_RUNNER)
        Runner_Begin(clientNum);
    else
        SystemCall(trap_SendServerCommand, clientNum, "print \"The only command here is retry.\n\"");
}

bool ConsoleCommand() {
    if (!CommandIs("addpacer")) return false;
    Pacer_Add();
    return true;
}

}  // namespace

intptr_t Module_Main(int32_t call, int32_t first, int32_t, int32_t third) {
    switch (call) {
    case GAME_INIT: Init(first); break;
    case GAME_SHUTDOWN: Shutdown(); break;
    case GAME_CLIENT_CONNECT: Connect(first, third != 0); break;
    case GAME_CLIENT_BEGIN: Runner_Begin(first); break;
    case GAME_CLIENT_USERINFO_CHANGED: Runner_ReadUserinfo(first); break;
    case GAME_CLIENT_DISCONNECT: Runner_Leave(first); break;
    case GAME_CLIENT_COMMAND: ClientCommand(first); break;
    case GAME_CLIENT_THINK: Runner_Think(first); break;
    case GAME_RUN_FRAME: RunFrame(first); break;
    case GAME_CONSOLE_COMMAND: return ConsoleCommand();
    }
    return 0;
}
