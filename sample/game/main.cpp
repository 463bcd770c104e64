// The engine's calls.
#include "game/level.h"

level_t level;

namespace {

constexpr int WORD_SIZE = 64;
constexpr int ALL_CLIENTS = -1;

bool CommandIs(const char* name) {
    char word[WORD_SIZE];
    SystemCall(trap_Argv, 0, word, sizeof word);
    return Text_Equal(word, name);
}

void Init(int32_t time, bool restart) {
    // Zeroing also sets each role to ROLE_NONE and the record to none.
    Mem_Fill(&level, 0, sizeof level);
    level.time = time;
    // The first MAX_CLIENTS entries are kept for clients, so that a client number is also an
    // entity number; the map's entities follow them.
    level.entityCount = MAX_CLIENTS;
    Level_Spawn();
    SystemCall(trap_SetConfigstring, CFG_RECORD, "");
    Bot_Init(restart);
}

// The map outlives a restart of the module, and its portals with it.
void Shutdown(bool restart) {
    for (entity_t& entity : level.entities)
        if (entity.role == ROLE_DOOR) Door_SetPortal(entity, false);
    Bot_Shutdown(restart);
}

void RunFrame(int32_t time) {
    // Set first, because the thinking below reads the time from level. Client slots have the
    // lowest numbers, so pacers send their commands before doors, lifts and bobbers are handled.
    level.time = time;
    for (int number = 0; number < level.entityCount; ++number) {
        entity_t& entity = level.entities[number];
        if (entity.role == ROLE_RUNNER && level.runners[number].isPacer) Pacer_Think(number);
        if (entity.role == ROLE_DOOR) Door_Think(entity);
        if (entity.role == ROLE_LIFT) Lift_Think(entity);
        if (entity.role == ROLE_BOBBER) Mover_Move(entity, Path_Position(entity.shared.s.pos, level.time));
    }
}

// A bot that stays over a restart was set up by the module before it.
void Connect(int clientNum, bool isBot) {
    // Bot_Reconnect is asked about bots only; a bot that it does not take back becomes a pacer.
    level.runners[clientNum].isPacer = isBot && !Bot_Reconnect(clientNum);
    Runner_ReadUserinfo(clientNum);
}

void Say(int clientNum) {
    text_t line;
    line.Add(level.runners[clientNum].name).Add("^7:");
    char word[WORD_SIZE];
    // Word 0 is the command itself: "say hello there" from Ann becomes "Ann^7: hello there".
    for (int i = 1; i < SystemCall(trap_Argc); ++i) {
        SystemCall(trap_Argv, i, word, sizeof word);
        line.Add(" ").Add(word);
    }
    Level_Announce(line.chars);
}

void ClientCommand(int clientNum) {
    // A retry from a client that is not a runner falls through to the help line.
    if (CommandIs("retry") && level.entities[clientNum].role == ROLE_RUNNER)
        Runner_Begin(clientNum);
    else if (CommandIs("say"))
        Say(clientNum);
    else
        SystemCall(trap_SendServerCommand, clientNum, "print \"The commands here are retry and say.\n\"");
}

bool ConsoleCommand() {
    if (CommandIs("addpacer"))
        Pacer_Add();
    else if (CommandIs("addbot"))
        Bot_Add();
    else
        return false;
    return true;
}

}  // namespace

void Level_Announce(const char* line) {
    if (SystemCall(trap_Cvar_VariableIntegerValue, "dedicated") != 0)
        SystemCall(trap_Print, text_t{}.Add(line).Add("\n").chars);
    SystemCall(trap_SendServerCommand, ALL_CLIENTS, text_t{}.Add("print \"").Add(line).Add("\n\"").chars);
}

// The meaning of the arguments depends on the call: first is a time, a client number or a restart
// flag, and third is the restart flag of GAME_INIT or the bot flag of GAME_CLIENT_CONNECT. Only a
// console command has a result of its own.
intptr_t Module_Main(int32_t call, int32_t first, int32_t, int32_t third) {
    switch (call) {
    case GAME_INIT: Init(first, third != 0); break;
    case GAME_SHUTDOWN: Shutdown(first != 0); break;
    case GAME_CLIENT_CONNECT: Connect(first, third != 0); break;
    case GAME_CLIENT_BEGIN: Runner_Begin(first); break;
    case GAME_CLIENT_USERINFO_CHANGED: Runner_ReadUserinfo(first); break;
    case GAME_CLIENT_DISCONNECT: Runner_Leave(first); break;
    case GAME_CLIENT_COMMAND: ClientCommand(first); break;
    case GAME_CLIENT_THINK: Runner_Think(first); break;
    case GAME_RUN_FRAME: RunFrame(first); break;
    case GAME_CONSOLE_COMMAND: return ConsoleCommand();
    case GAME_BOT_START_FRAME: Bot_StartFrame(first); break;
    }
    return 0;
}
