// Bots: runners that the bot library drives to the item at the finish, by the same user commands as a player's.
#include "abi/bot_chat.h"
#include "abi/bot_goal.h"
#include "abi/bot_input.h"
#include "abi/bot_movement.h"
#include "abi/bot_navigation.h"
#include "abi/bot_routing.h"
#include "game/level.h"

namespace {

constexpr const char* CHARACTER_FILE = "bots/runner_c.c";
// Used when the add command names no skill. The runner's own file has a block for 4, so such a bot
// reacts after 0.25 seconds.
constexpr int DEFAULT_SKILL = 4;
constexpr int MIN_SKILL = 1;
constexpr int MAX_SKILL = 5;

// What the characters' numbers mean.
enum characteristic_t {
    CHARACTERISTIC_NAME,
    CHARACTERISTIC_GENDER,
    CHARACTERISTIC_CHAT_FILE,
    CHARACTERISTIC_CHAT_NAME,
    CHARACTERISTIC_ITEM_WEIGHTS,
    CHARACTERISTIC_WEAPON_WEIGHTS,
    CHARACTERISTIC_REACTION_TIME,
};

constexpr int CONTEXT_NORMAL = 1;  // as the chat files number it
// Must match the type in runner_t.c, from which Arrive has a line picked.
constexpr const char* FINISH_CHAT = "finish";

constexpr int32_t BOT_ENTITY_PLAYER = 1;
// UpdateEntities reports this number in place of the entity's own model index, so it has to equal
// the modelindex of item_finish in items.c.
constexpr int32_t ITEM_MODEL = 1;  // the item configuration's model index of the finish
// The same box as the mins and maxs of item_finish in items.c; a change belongs in both.
constexpr bounds_t ITEM_BOX = {{-15, -15, -15}, {15, 15, 15}};

// The ways of travel a runner may use. Pursue passes the same set when it chooses a goal and when
// it moves, so that no goal is chosen by a route that the movement is then forbidden to take.
constexpr int32_t TRAVEL_FLAGS = TRAVELFLAG_WALK | TRAVELFLAG_CROUCH | TRAVELFLAG_BARRIERJUMP | TRAVELFLAG_JUMP |
                                 TRAVELFLAG_LADDER | TRAVELFLAG_WALKOFFLEDGE | TRAVELFLAG_SWIM | TRAVELFLAG_WATERJUMP |
                                 TRAVELFLAG_TELEPORT | TRAVELFLAG_ELEVATOR | TRAVELFLAG_JUMPPAD | TRAVELFLAG_AIR |
                                 TRAVELFLAG_WATER | TRAVELFLAG_FUNCBOB;

constexpr int MAX_INVENTORY = 256;  // the library reads this many
constexpr int PATH_SIZE = 64;
constexpr int COMMAND_SIZE = 1024;
constexpr int CHECKSUM_SIZE = 16;
constexpr float DEGREES_PER_RADIAN = 57.2957795f;
constexpr float RADIANS_PER_DEGREE = 0.0174532925f;

// One bot's slot. The library's states are held as handles, where 0 means there is none;
// FreeStates relies on this to release a slot that was only partly set up. The all-zero slot is
// the empty one.
struct bot_t {
    bool inUse;
    bool hasArrived;  // at the item, in this run
    bool hasFinished;
    int32_t character;
    int32_t goalState;
    int32_t moveState;
    int32_t chatState;
    int32_t weaponState;
    int32_t lastThinkTime;
    int32_t startTime;  // of this run
    int32_t reactionMsec;
    int32_t inventory[MAX_INVENTORY];
};

// The module's own settings, and the library's settings that follow the engine's variables. A runner steps up 18
// units and swims at 180 units a second, where the library would expect 19 and 150.
struct libraryVariable_t {
    const char* name;
    const char* value;  // null to copy the engine's variable of the name `from`
    const char* from;
};

constexpr libraryVariable_t LIBRARY_VARIABLES[] = {
    {"phys_maxstep", "18"},
    {"phys_maxswimvelocity", "180"},
    {"bot_developer", nullptr, "bot_developer"},
    {"bot_reloadcharacters", nullptr, "bot_reloadcharacters"},
    {"bot_testichat", nullptr, "bot_testichat"},
    {"bot_testrchat", nullptr, "bot_testrchat"},
    {"nochat", nullptr, "bot_nochat"},
    {"forceclustering", nullptr, "bot_forceclustering"},
    {"forcereachability", nullptr, "bot_forcereachability"},
    {"forcewrite", nullptr, "bot_forcewrite"},
    {"aasoptimize", nullptr, "bot_aasoptimize"},
    {"saveroutingcache", nullptr, "bot_saveroutingcache"},
};

// True only while the library is set up with a map loaded. Bot_Add, Bot_Reconnect and
// Bot_StartFrame do nothing with the library without it.
bool isLibraryReady;
// Indexed by client number, the same number that finds the bot in level.runners and
// level.entities.
bot_t bots[MAX_CLIENTS];

// The range is tested before the array is read, so the public functions may be handed a number
// outside the table.
bool IsBotSlot(int clientNum) {
    return clientNum >= 0 && clientNum < MAX_CLIENTS && bots[clientNum].inUse;
}

void SetLibraryVariable(const char* name, const char* value) {
    SystemCall(trap_BotLibSetVariable, name, value);
}

// Runs before the library's setup, so that the values are in place when setup and map loading
// begin. Numbers are turned into text because a library variable is set from a string.
void SetLibraryVariables() {
    char value[PATH_SIZE];
    for (const libraryVariable_t& variable : LIBRARY_VARIABLES) {
        if (variable.value) {
            SetLibraryVariable(variable.name, variable.value);
            continue;
        }
        SystemCall(trap_Cvar_VariableStringBuffer, variable.from, value, sizeof value);
        SetLibraryVariable(variable.name, value);
    }
    SetLibraryVariable("maxclients", text_t{}.Add(MAX_CLIENTS).chars);
    SetLibraryVariable("maxentities", text_t{}.Add(MAX_LEVEL_ENTITIES).chars);

    // The area file must have been made for this map.
    char checksum[CHECKSUM_SIZE];
    SystemCall(trap_Cvar_VariableStringBuffer, "sv_mapChecksum", checksum, sizeof checksum);
    SetLibraryVariable("sv_mapChecksum", checksum);
}

// Setup and map loading succeed together or not at all. If the map fails to load, the library is
// shut down here, since Bot_Shutdown skips a library that was never marked ready.
bool SetUpLibrary() {
    SetLibraryVariables();
    if (SystemCall(trap_BotLibSetup) != BOTLIB_ERR_NONE) return false;

    char mapName[PATH_SIZE];
    SystemCall(trap_Cvar_VariableStringBuffer, "mapname", mapName, sizeof mapName);
    if (SystemCall(trap_BotLoadMap, mapName) == BOTLIB_ERR_NONE) return true;

    SystemCall(trap_BotLibShutdown);
    return false;
}

void ReadCharacteristic(int32_t character, characteristic_t which, char (&text)[PATH_SIZE]) {
    SystemCall(trap_BotCharacteristicAsString, character, which, text, sizeof text);
}

// Only the first letter counts, in either case: the runner's "male" gives male, while the default
// character's "it" gives neuter, as does an empty text.
chatGender_t Gender(int32_t character) {
    char gender[PATH_SIZE];
    ReadCharacteristic(character, CHARACTERISTIC_GENDER, gender);
    if (gender[0] == 'f' || gender[0] == 'F') return GENDER_FEMALE;
    return gender[0] == 'm' || gender[0] == 'M' ? GENDER_MALE : GENDER_NEUTER;
}

// Releases what the slot holds and clears it, which also makes inUse false and sets the handles to
// 0. Calling it on an empty slot, or twice, therefore releases nothing more.
void FreeStates(bot_t& bot) {
    if (bot.goalState != 0) SystemCall(trap_BotDestroyGoalState, bot.goalState);
    if (bot.moveState != 0) SystemCall(trap_BotDestroyMoveState, bot.moveState);
    if (bot.chatState != 0) SystemCall(trap_BotDestroyChatState, bot.chatState);
    if (bot.weaponState != 0) SystemCall(trap_BotDestroyWeaponState, bot.weaponState);
    if (bot.character != 0) SystemCall(trap_BotReleaseCharacter, bot.character);
    Mem_Fill(&bot, 0, sizeof bot);
}

bool LoadGoals(bot_t& bot, int clientNum) {
    char weights[PATH_SIZE];
    ReadCharacteristic(bot.character, CHARACTERISTIC_ITEM_WEIGHTS, weights);
    // The handle goes into the slot before the weights are loaded, so that if loading fails SetUp
    // can still release the state through FreeStates. LoadWeapons and LoadChat do the same with
    // theirs.
    bot.goalState = SystemCall(trap_BotCreateGoalState, clientNum);
    return bot.goalState != 0 && SystemCall(trap_BotLoadItemWeights, bot.goalState, weights) == BOTLIB_ERR_NONE;
}

bool LoadWeapons(bot_t& bot) {
    char weights[PATH_SIZE];
    ReadCharacteristic(bot.character, CHARACTERISTIC_WEAPON_WEIGHTS, weights);
    bot.weaponState = SystemCall(trap_BotCreateWeaponState);
    return bot.weaponState != 0 && SystemCall(trap_BotLoadWeaponWeights, bot.weaponState, weights) == BOTLIB_ERR_NONE;
}

bool LoadChat(bot_t& bot, int clientNum, const char* name) {
    char file[PATH_SIZE];
    char chatName[PATH_SIZE];
    ReadCharacteristic(bot.character, CHARACTERISTIC_CHAT_FILE, file);
    ReadCharacteristic(bot.character, CHARACTERISTIC_CHAT_NAME, chatName);
    bot.chatState = SystemCall(trap_BotCreateChatState);
    if (bot.chatState == 0 || SystemCall(trap_BotLoadInitialChats, bot.chatState, file, chatName) != BOTLIB_ERR_NONE)
        return false;

    SystemCall(trap_BotSetChatGender, bot.chatState, Gender(bot.character));
    SystemCall(trap_BotSetChatNameAndClient, bot.chatState, name, clientNum);
    return true;
}

// Loads the character and makes the bot's states; on failure the bot has none.
bool SetUp(int clientNum, int skill) {
    bot_t& bot = bots[clientNum];
    // Whatever the slot still holds is released first; otherwise the assignments below would
    // overwrite the old handles and lose them.
    FreeStates(bot);
    bot.character = SystemCall(trap_BotLoadCharacterAtSkill, CHARACTER_FILE, static_cast<float>(skill));
    if (bot.character == 0) return false;

    char name[PATH_SIZE];
    ReadCharacteristic(bot.character, CHARACTERISTIC_NAME, name);
    bot.moveState = SystemCall(trap_BotCreateMoveState);
    // The tests stop at the first failure, leaving the later handles at 0, and FreeStates releases
    // just those that were made.
    if (bot.moveState == 0 || !LoadGoals(bot, clientNum) || !LoadWeapons(bot) || !LoadChat(bot, clientNum, name)) {
        FreeStates(bot);
        return false;
    }

    const float reaction =
        SystemCallFloat(trap_BotCharacteristicClampedFloat, bot.character, CHARACTERISTIC_REACTION_TIME, 0.0f, 1.0f);
    // Kept in milliseconds to compare with level times: at skill 4 the runner's 0.25 becomes 250.
    bot.reactionMsec = static_cast<int32_t>(reaction * MSEC_PER_SECOND);
    bot.inUse = true;
    // FreeStates has set this to 0. Left so, a bot added at level time 60000 would report about 60
    // seconds as its first thinking step.
    bot.lastThinkTime = level.time;
    return true;
}

// Reads back the skill that Bot_Add put into the bot's userinfo, which is where it is kept outside
// the bots table.
int SkillOf(int clientNum) {
    char skill[NAME_SIZE];
    Runner_UserinfoValue(clientNum, "skill", skill);
    return Text_ToInt(skill);
}

// Keeps a skill within the range that the character files' blocks span: 0 becomes 1, 9 becomes 5
// and 3 stays 3.
int ClampedSkill(int skill) {
    return skill < MIN_SKILL ? MIN_SKILL : skill > MAX_SKILL ? MAX_SKILL : skill;
}

// What the library must know of the world: the runners, the movers and the item.
void UpdateEntities() {
    for (int number = 0; number < level.entityCount; ++number) {
        const entity_t& entity = level.entities[number];
        const entityShared_t& body = entity.shared.r;
        // Both origins are the current one, so the library is given no movement between them.
        bot_entity_update_t update = {.origin = body.currentOrigin, .oldOrigin = body.currentOrigin};
        if (entity.role == ROLE_RUNNER) {
            // A runner's entity number is also its client number, hence the same index into
            // level.runners.
            const playerState_t& state = level.runners[number].state;
            update.type = BOT_ENTITY_PLAYER;
            update.angles = state.viewangles;
            update.box = RUNNER_BOX;
            update.details.groundEntity = state.groundEntityNum;
        } else if (entity.role == ROLE_DOOR || entity.role == ROLE_LIFT || entity.role == ROLE_BOBBER) {
            update.type = BOT_ENTITY_MOVER;
            update.box = {body.mins, body.maxs};
            update.details.solid = BOT_SOLID_MODEL;
            update.details.modelIndex = entity.shared.s.modelindex;
        } else if (entity.role == ROLE_ITEM) {
            update.type = BOT_ENTITY_ITEM;
            update.box = ITEM_BOX;
            update.details.modelIndex = ITEM_MODEL;
        } else {
            // Other roles are not reported to the library at all.
            continue;
        }
        SystemCall(trap_BotUpdateEntity, number, &update);
    }
    // Comes after the loop, so that the level items are refreshed from the entities just reported.
    SystemCall(trap_BotUpdateLevelItems);
}

// A bot's reliable commands are read so that its queue never overflows. It answers some of the lines it hears.
void ReadServerCommands(const bot_t& bot, int clientNum) {
    char command[COMMAND_SIZE];
    while (SystemCall(trap_BotGetServerCommand, clientNum, command, sizeof command))
        BotChat_Hear(bot.chatState, clientNum, command);
}

// Gives the library the runner's true position, speed and view as the game has them. It has to
// come before Pursue in a frame, because the move toward the goal works from this same move state.
void UpdateMoveState(const bot_t& bot, int clientNum, float seconds) {
    const playerState_t& state = level.runners[clientNum].state;
    const bot_initmove_t move = {
        .origin = state.origin,
        .velocity = state.velocity,
        .viewOffset = {0, 0, static_cast<float>(state.viewheight)},
        .entityNum = clientNum,
        .client = clientNum,
        .thinkTime = seconds,
        .presenceType = PRESENCETYPE_STAND,
        .viewAngles = state.viewangles,
        .flags = state.groundEntityNum != ENTITY_NONE ? MSF_ONGROUND : 0,
    };
    SystemCall(trap_BotUpdateMoveState, bot.moveState, &move);
}

// Ends the pursuit for this run. With the goal popped the stack may be empty, and hasArrived then
// keeps Pursue from choosing the finish again until Bot_Restarted clears it.
void Arrive(bot_t& bot, int clientNum) {
    bot.hasArrived = true;
    SystemCall(trap_BotGoalStackPop, bot.goalState);
    // The null arguments are the chat's variables: the runner's finish line uses none, only a
    // random string, giving for example "finish line, made it!".
    SystemCall(trap_BotPickInitialChat, bot.chatState, FINISH_CHAT, CONTEXT_NORMAL, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr);
    SystemCall(trap_BotSendChatMessage, bot.chatState, clientNum, CHATSEND_ALL);
    // Set by Bot_Finished, so the line is printed only if that call came earlier in the run than
    // this one.
    if (bot.hasFinished)
        SystemCall(trap_Print, text_t{}.Add(level.runners[clientNum].name).Add("^7: course finished\n").chars);
}

// Turns the bot along its way, unless the move chose a view of its own.
void Look(int clientNum, const bot_moveresult_t& result) {
    if (result.flags & MRF_VIEWSET) return;
    // Here the move gives the exact angles it needs, pitch included, and they are passed on as
    // they are.
    if (result.flags & (MRF_MOVEVIEW | MRF_SWIMVIEW)) {
        SystemCall(trap_BotActionView, clientNum, &result.idealViewAngles);
        return;
    }
    const vector3_t way = result.moveDir;
    // With no horizontal direction there is no yaw to work out, so the view stays as it was.
    if (way.x == 0 && way.y == 0) return;
    // Turns the direction into a yaw with level pitch: a way of (0, 1, 0) gives 90 degrees.
    const vector3_t angles = {0, SystemCallFloat(trap_Atan2, way.y, way.x) * DEGREES_PER_RADIAN, 0};
    SystemCall(trap_BotActionView, clientNum, &angles);
}

// Runs toward the goal on top of the goal stack, choosing one when there is none.
void Pursue(bot_t& bot, int clientNum) {
    const playerState_t& state = level.runners[clientNum].state;
    bot_goal_t goal;
    if (!SystemCall(trap_BotGoalStackTop, bot.goalState, &goal)) {
        if (bot.hasArrived) return;
        if (!SystemCall(trap_BotChooseLongTermItemGoal, bot.goalState, &state.origin, bot.inventory, TRAVEL_FLAGS))
            return;
        // Choosing a goal puts it on the stack without handing it back, so it is read from there.
        SystemCall(trap_BotGoalStackTop, bot.goalState, &goal);
    }
    // Tested before moving, so a bot already at the item arrives without another step toward it.
    if (SystemCall(trap_BotIsTouchingGoal, &state.origin, &goal)) return Arrive(bot, clientNum);

    bot_moveresult_t result;
    SystemCall(trap_BotMoveTowardGoal, &result, bot.moveState, &goal, TRAVEL_FLAGS);
    Look(clientNum, result);
}

// Scales degrees to the command's units and wraps them into 0 to FULL_TURN - 1. For example, 90
// becomes a quarter of FULL_TURN and -90 three quarters. The mask wraps correctly only while
// FULL_TURN is a power of two.
int32_t ToCommandAngle(float degrees) {
    return static_cast<int32_t>(degrees * (FULL_TURN / 360.0f)) & (FULL_TURN - 1);
}

// Limits the value before the cast, as one beyond the range of int8_t could not be held: a share
// of 1.5 gives FULL_MOVE, and -0.5 gives half of it backward.
int8_t ToKey(float share) {
    const float key = share * FULL_MOVE;
    return static_cast<int8_t>(key > FULL_MOVE ? FULL_MOVE : key < -FULL_MOVE ? -FULL_MOVE : key);
}

// The library's wish as keys and a view. In water the view is kept level, so that up and down are keys of their own.
usercmd_t ToCommand(const bot_input_t& input, const playerState_t& state, int32_t time) {
    const bool swimming = (state.pm_flags & MOVE_SWIMMING) != 0;
    const vector3_t view = {swimming ? 0 : input.viewAngles.x, input.viewAngles.y, 0};
    usercmd_t command = {.serverTime = time};
    for (int which = 0; which < 3; ++which)
        command.angles[which] = (ToCommandAngle(view[which]) - state.delta_angles[which]) & (FULL_TURN - 1);

    const float yaw = view.y * RADIANS_PER_DEGREE;
    // The axes come from yaw alone, so looking up or down does not shorten the run. At yaw 90,
    // forward is about (0, 1, 0) and right about (1, 0, 0), so a full-speed wish along x becomes
    // the right key alone.
    const vector3_t forward = {SystemCallFloat(trap_Cos, yaw), SystemCallFloat(trap_Sin, yaw), 0};
    const vector3_t right = {forward.y, -forward.x, 0};
    const vector3_t way = input.moveDir * (input.moveSpeed / BOT_FULL_SPEED);
    command.forwardmove = ToKey(Vec3_Dot(way, forward));
    command.rightmove = ToKey(Vec3_Dot(way, right));
    if (swimming) command.upmove = ToKey(way.z);
    // The action bits come after the direction and replace what it gave. Where opposite bits are
    // both set the later line wins: back over forward, left over right, and crouch or down over
    // jump or up.
    if (input.actionBits & BOTACT_MOVEFORWARD) command.forwardmove = FULL_MOVE;
    if (input.actionBits & BOTACT_MOVEBACK) command.forwardmove = -FULL_MOVE;
    if (input.actionBits & BOTACT_MOVERIGHT) command.rightmove = FULL_MOVE;
    if (input.actionBits & BOTACT_MOVELEFT) command.rightmove = -FULL_MOVE;
    if (input.actionBits & (BOTACT_JUMP | BOTACT_MOVEUP)) command.upmove = FULL_MOVE;
    if (input.actionBits & (BOTACT_CROUCH | BOTACT_MOVEDOWN)) command.upmove = -FULL_MOVE;
    return command;
}

// One bot's frame. The library is told where the runner is, may be asked to move it, and its
// collected input is then sent as a user command. The command goes out even while the bot is still
// waiting to react.
void Think(bot_t& bot, int clientNum, int32_t time) {
    ReadServerCommands(bot, clientNum);
    // The time since this bot's last thought, in seconds: 50 milliseconds gives 0.05.
    const float seconds = static_cast<float>(time - bot.lastThinkTime) / MSEC_PER_SECOND;
    bot.lastThinkTime = time;

    const playerState_t& state = level.runners[clientNum].state;
    UpdateMoveState(bot, clientNum, seconds);
    // Holds the bot at the start for its reaction time: with a start at 10000 and a reaction of
    // 250, pursuit begins at 10250.
    if (time - bot.startTime >= bot.reactionMsec) Pursue(bot, clientNum);

    bot_input_t input;
    SystemCall(trap_BotActionGetInput, clientNum, seconds, &input);
    // Cleared once read, so that an action asked for in this frame is not repeated in the next.
    SystemCall(trap_BotActionResetInput, clientNum);
    const usercmd_t command = ToCommand(input, state, time);
    SystemCall(trap_BotUserCommand, clientNum, &command);
}

}  // namespace

// Starts with an empty table in either case. After a restart the library is expected to be still
// running, as Bot_Shutdown leaves it then, so it is only asked whether its world is loaded;
// otherwise it is set up afresh.
void Bot_Init(bool restart) {
    Mem_Fill(bots, 0, sizeof bots);
    isLibraryReady = false;
    if (SystemCall(trap_Cvar_VariableIntegerValue, "bot_enable") == 0) return;

    if (restart) {
        isLibraryReady = SystemCall(trap_AAS_WorldInitialized) != 0;
    } else {
        isLibraryReady = SetUpLibrary();
    }
    if (!isLibraryReady) SystemCall(trap_Print, "The bot library could not be set up; there are no bots.\n");
}

// The bots' states are released before the library that owns them goes down. They are released on
// a restart too, since Bot_Init clears the table and their handles would be lost while the library
// runs on.
void Bot_Shutdown(bool restart) {
    for (bot_t& bot : bots)
        if (bot.inUse) FreeStates(bot);
    if (isLibraryReady && !restart) SystemCall(trap_BotLibShutdown);
    isLibraryReady = false;
}

// Adds a bot at the skill given as the command's first argument. Each step that fails undoes the
// ones before it, so a failed add keeps no client slot.
void Bot_Add() {
    if (!isLibraryReady) {
        SystemCall(trap_Print, "Bots are not enabled.\n");
        return;
    }

    char word[NAME_SIZE];
    SystemCall(trap_Argv, 1, word, sizeof word);
    const int skill = ClampedSkill(word[0] == '\0' ? DEFAULT_SKILL : Text_ToInt(word));

    const int clientNum = SystemCall(trap_BotAllocateClient);
    if (clientNum < 0) {
        SystemCall(trap_Print, "No slot is free for a bot.\n");
        return;
    }
    // Comes before the userinfo is written, because the bot's name is read from the character
    // loaded here.
    if (!SetUp(clientNum, skill)) {
        SystemCall(trap_Print, "The bot's files could not be loaded.\n");
        SystemCall(trap_BotFreeClient, clientNum);
        return;
    }

    char name[PATH_SIZE];
    ReadCharacteristic(bots[clientNum].character, CHARACTERISTIC_NAME, name);
    // The skill is stored after clamping, so it is at least 1; Bot_Reconnect depends on that to
    // tell a stored skill from a missing one.
    SystemCall(trap_SetUserinfo, clientNum, text_t{}.Add("\\name\\").Add(name).Add("\\skill\\").Add(skill).chars);
    level.runners[clientNum].isPacer = false;
    Runner_ReadUserinfo(clientNum);
    Runner_Begin(clientNum);
}

// Rebuilds a bot from the skill in its userinfo. Zero is tested before clamping, which would turn
// it into 1 and hide that no skill was stored. False means that the client has no bot set up here.
bool Bot_Reconnect(int clientNum) {
    const int skill = SkillOf(clientNum);
    return isLibraryReady && skill != 0 && SetUp(clientNum, ClampedSkill(skill));
}

// Does nothing for a client that is not a bot, as do Bot_Finished and Bot_Restarted, so callers
// need not ask first.
void Bot_Leave(int clientNum) {
    if (IsBotSlot(clientNum)) FreeStates(bots[clientNum]);
}

bool Bot_IsBot(int clientNum) {
    return IsBotSlot(clientNum);
}

void Bot_Finished(int clientNum) {
    if (IsBotSlot(clientNum)) bots[clientNum].hasFinished = true;
}

// Begins a new run with the loaded character and states kept. The goal and movement of the last
// run are dropped, the finish may be chosen again, and the reaction time counts from now.
void Bot_Restarted(int clientNum) {
    if (!IsBotSlot(clientNum)) return;
    bot_t& bot = bots[clientNum];
    bot.hasArrived = bot.hasFinished = false;
    bot.startTime = level.time;
    SystemCall(trap_BotGoalStackClear, bot.goalState);
    SystemCall(trap_BotClearMoveState, bot.moveState);
}

// The library first gets the frame's time in seconds, then the state of the world, and only then
// do the bots think, so that they all decide on the same reported entities. A bot whose entity is
// not a runner is passed over.
void Bot_StartFrame(int32_t time) {
    if (!isLibraryReady) return;
    SystemCall(trap_BotStartFrame, static_cast<float>(time) / MSEC_PER_SECOND);
    UpdateEntities();
    for (int clientNum = 0; clientNum < MAX_CLIENTS; ++clientNum)
        if (bots[clientNum].inUse && level.entities[clientNum].role == ROLE_RUNNER)
            Think(bots[clientNum], clientNum, time);
}
