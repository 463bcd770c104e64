/*
 * Keeps, behind a handle for each bot, a stack of goals, a list of items to avoid for a while and
 * the weights that say how much each item is wanted. The two choosers run the level's items
 * through the same scoring, push the winner on the stack and put it on the avoid list, so that the
 * next choice tends to fall on something else. Setup and then the loading of weights have to come
 * first, since without an item configuration and weights nothing is chosen. Avoid times are
 * absolute world times, so entries lapse by themselves as the clock passes them.
 */
#include "botlib/ai/goals.h"

#include <algorithm>
#include <array>
#include <vector>

#include "abi/surface.h"
#include "botlib/aas/entities.h"
#include "botlib/aas/navigation.h"
#include "botlib/aas/reachability.h"
#include "botlib/aas/routing.h"
#include "botlib/aas/sampling.h"
#include "botlib/ai/level_items.h"
#include "botlib/ai/movement.h"
#include "botlib/ai/state_table.h"
#include "botlib/log.h"
#include "botlib/variables.h"

namespace {

constexpr int MAX_GOALSTACK = 8;  // entry 0 is never used
constexpr int MAX_AVOIDGOALS = 256;

constexpr float MIN_AVOID_SECONDS = 10;
constexpr float UNKNOWN_RESPAWN_SECONDS = 30;
constexpr float DROPPED_AVOID_SECONDS = 10;

// An item is still avoided on arrival when more than this share of the travel time is left; times are hundredths.
constexpr float AVOIDED_ON_ARRIVAL = 0.009f;
constexpr int NO_LONG_TERM_TIME = 99999;
constexpr float GONE_AFTER_SECONDS = 0.5f;

// The avoid arrays run in parallel: one slot is a number and the world time until which it is
// avoided. `stackDepth` is also the index of the top goal, so 0 means an empty stack. A negative
// entry in `weightIndexOfItem` marks an item info without a weight.
struct bot_goalstate_t {
    weightConfigRef_t weightConfig;
    std::vector<int> weightIndexOfItem;  // for each item info
    int ownerClient = 0;
    int lastRoutableArea = 0;
    std::array<bot_goal_t, MAX_GOALSTACK> stackGoals = {};
    int stackDepth = 0;
    std::array<int, MAX_AVOIDGOALS> avoidNumbers = {};
    std::array<float, MAX_AVOIDGOALS> avoidUntil = {};
};

stateTable_t<bot_goalstate_t> goalStates = {"goal"};

// A slot that ends exactly now still counts as in use. AvoidGoal_Add agrees with this, as it takes
// over only slots that ended before now.
bool InUse(float until) {
    return until >= AAS_WorldTime();
}

// A number that already has a slot gets its new time there, even if the slot has lapsed or the new
// time is shorter, so a nonzero number never holds two slots. Without this first pass AvoidSlot
// could find an older entry in place of the new one.
void AvoidGoal_Add(bot_goalstate_t& state, int number, float seconds) {
    const float now = AAS_WorldTime();
    for (int slot = 0; slot < MAX_AVOIDGOALS; ++slot) {
        if (state.avoidNumbers[slot] != number) continue;
        state.avoidUntil[slot] = now + seconds;
        return;
    }
    // Otherwise the first lapsed slot is taken over. When all 256 are in use the request is
    // dropped without a message.
    for (int slot = 0; slot < MAX_AVOIDGOALS; ++slot) {
        if (state.avoidUntil[slot] >= now) continue;
        state.avoidNumbers[slot] = number;
        state.avoidUntil[slot] = now + seconds;
        return;
    }
}

// The slot that avoids the number now; -1 when none does.
int AvoidSlot(const bot_goalstate_t& state, int number) {
    for (int slot = 0; slot < MAX_AVOIDGOALS; ++slot) {
        if (state.avoidNumbers[slot] == number && InUse(state.avoidUntil[slot])) return slot;
    }
    return -1;
}

// Seconds, not the hundredths of travel times. A number that isn't avoided, or whose time has
// lapsed, gives 0.
float AvoidTimeLeft(const bot_goalstate_t& state, int number) {
    const int slot = AvoidSlot(state, number);
    return slot < 0 ? 0 : state.avoidUntil[slot] - AAS_WorldTime();
}

// The result goes straight to a %s, so an item without a name must give an empty string and not
// null.
const char* ItemName(int number) {
    const char* name = BotLevelItemName(number);
    return name ? name : "";
}

void DumpGoalStack(const bot_goalstate_t& state) {
    for (int entry = 1; entry <= state.stackDepth; ++entry)
        BotLogPrintf("%d: %s", entry, ItemName(state.stackGoals[entry].goalNumber));
}

void PushGoal(bot_goalstate_t& state, const bot_goal_t& goal) {
    // Goals live in entries 1 to 7, so a depth of 7 is full. A push beyond that prints the stack
    // to the log and leaves it unchanged; the oldest goal isn't pushed out.
    if (state.stackDepth >= MAX_GOALSTACK - 1) {
        BotPrint(BOTPRINT_ERROR, "goal heap overflow\n");
        DumpGoalStack(state);
        return;
    }
    state.stackGoals[++state.stackDepth] = goal;
}

// A respawn time of 0 means that none is known and gives 30 seconds. Others are raised to at least
// 10: 5 becomes 10, while 25 stays 25.
float RespawnAvoidSeconds(const iteminfo_t& info) {
    return info.respawntime == 0 ? UNKNOWN_RESPAWN_SECONDS : std::max(info.respawntime, MIN_AVOID_SECONDS);
}

// The area to route from, or 0.
int StartArea(bot_goalstate_t& state, vector3_t origin) {
    // An area without reachability can't serve as a start, so the last good one is kept and used
    // until the bot is in a routable area again. The result is 0 only as long as no such area has
    // been found for this state.
    const int area = BotFindStartArea(origin, state.ownerClient);
    if (area != 0 && AAS_AreaReachability(area) != 0) state.lastRoutableArea = area;
    return state.lastRoutableArea;
}

// What stays the same for all items during one choice. It refers to the state and doesn't own it,
// so it must not outlive the call that built it.
struct itemChoice_t {
    bot_goalstate_t& state;
    vector3_t origin;
    int startArea;
    botInventory_t inventory;
    int travelFlags;
};

// The travel time, in hundredths of a second, is kept beside the score so that the nearby chooser
// can test its limit without routing again.
struct itemScore_t {
    float score;
    int travelTime;
};

// Nothing for an item that is not worth going to.
std::optional<itemScore_t> ScoreItem(const itemChoice_t& choice, const levelitem_t& item) {
    if (!LevelItem_IsForBots(item) || item.goalArea == 0) return std::nullopt;
    // An item without an entity is considered only when it is a roam item.
    if (item.entityNumber == 0 && !(item.itemFlags & LIF_ROAM)) return std::nullopt;

    const std::vector<int>& indexes = choice.state.weightIndexOfItem;
    // The cast turns a negative index into a huge one, so a single comparison rejects both ends.
    // It also rejects everything while the index table is still empty.
    if (static_cast<size_t>(item.infoIndex) >= indexes.size() || indexes[item.infoIndex] < 0) return std::nullopt;
    const int weightIndex = indexes[item.infoIndex];

    float weight = WeightConfig_EvaluateRandom(choice.inventory, *choice.state.weightConfig, weightIndex);
    // The bonus for dropped items is added before the roam factor, so a dropped roam item has its
    // bonus scaled too.
    if (item.IsDropped()) weight += BotLibVarValueOf("droppedweight");
    if (item.itemFlags & LIF_ROAM) weight *= item.roamWeight;
    // Written as a negation so that a NaN weight is rejected along with zero and negative ones.
    // Items that fail here never cost a route query.
    if (!(weight > 0)) return std::nullopt;

    const int time = AAS_GoalAreaTravelTime(choice.startArea, choice.origin, item.goalArea, choice.travelFlags);
    // Besides leaving out items with no usable time, this keeps the division in the score away
    // from zero.
    if (time <= 0) return std::nullopt;
    // With a travel time of 500, five seconds, the limit is 4.5 seconds: an item avoided for 4.6
    // more seconds is skipped, and one with 4.4 left is worth setting out for now.
    if (AvoidTimeLeft(choice.state, item.levelNumber) > AVOIDED_ON_ARRIVAL * static_cast<float>(time))
        return std::nullopt;
    // Weight per travel time, so a near item can beat a heavier one: weight 50 at time 200 scores
    // 25, weight 100 at time 500 scores 20.
    return itemScore_t{weight * 100 / static_cast<float>(time), time};
}

// A dropped item is avoided for a fixed 10 seconds, as its info's respawn time is not used for it;
// other items follow RespawnAvoidSeconds.
void TakeItemGoal(bot_goalstate_t& state, const levelitem_t& item) {
    bot_goal_t goal = LevelItem_Goal(item);
    if (item.itemFlags & LIF_ROAM) goal.goalFlags |= GOALF_ROAM;

    AvoidGoal_Add(state, item.levelNumber,
                  item.IsDropped() ? DROPPED_AVOID_SECONDS : RespawnAvoidSeconds(LevelItem_Info(item)));
    PushGoal(state, goal);
}

// The start area, or 0 when no item can be chosen.
int PrepareChoice(bot_goalstate_t& state, vector3_t origin) {
    // The start area is looked up before the other checks, so the last routable area stays current
    // even while there are no weights. ScoreItem dereferences the weights without a test and
    // relies on the check here.
    const int area = StartArea(state, origin);
    if (area == 0 || !state.weightConfig || !LevelItems_Config() || LevelItems_All().empty()) return 0;
    return area;
}

// Null for a bad handle as well as for a state without weights, so callers need only one test
// before they dereference the weights.
bot_goalstate_t* WeightedState(int handle) {
    bot_goalstate_t* state = goalStates.Find(handle);
    return state && state->weightConfig ? state : nullptr;
}

}  // namespace

botlib_error_t BotSetupGoals() {
    return LevelItems_Setup();
}

void BotShutdownGoals() {
    LevelItems_Shutdown();
    goalStates.DestroyAll();
}

int BotCreateGoalState(int client) {
    const int handle = goalStates.Create();
    // Handles start at 1 and slots at 0, which leaves handle 0 free to mean failure. The client is
    // stored because the search for a start area needs it.
    if (handle != 0) goalStates.slots[handle - 1]->ownerClient = client;
    return handle;
}

void BotDestroyGoalState(int handle) {
    // The range has to be tested first, as the next test already indexes the slots with the
    // handle.
    if (!stateTable_t<bot_goalstate_t>::InRange(handle)) {
        BotPrint(BOTPRINT_FATAL, "goal state handle %d out of range\n", handle);
    } else if (!goalStates.slots[handle - 1]) {
        BotPrint(BOTPRINT_FATAL, "invalid goal state handle %d\n", handle);
    } else {
        goalStates.slots[handle - 1].reset();
    }
}

// Weights, owner and last routable area survive, so the bot can choose again at once without
// reloading.
void BotClearGoalState(int handle) {
    if (bot_goalstate_t* state = goalStates.Find(handle)) {
        state->stackGoals = {};
        state->stackDepth = 0;
        state->avoidNumbers = {};
        state->avoidUntil = {};
    }
}

void BotGoalStackPush(int handle, const bot_goal_t& goal) {
    if (bot_goalstate_t* state = goalStates.Find(handle)) PushGoal(*state, goal);
}

void BotGoalStackPop(int handle) {
    bot_goalstate_t* state = goalStates.Find(handle);
    if (state && state->stackDepth > 0) --state->stackDepth;
}

void BotGoalStackClear(int handle) {
    if (bot_goalstate_t* state = goalStates.Find(handle)) state->stackDepth = 0;
}

bool BotGoalStackTop(int handle, bot_goal_t& goal) {
    const bot_goalstate_t* state = goalStates.Find(handle);
    if (!state || state->stackDepth == 0) return false;
    goal = state->stackGoals[state->stackDepth];
    return true;
}

bool BotGoalStackSecond(int handle, bot_goal_t& goal) {
    const bot_goalstate_t* state = goalStates.Find(handle);
    // At a depth of 1 the entry below the top would be entry 0, which never holds a goal.
    if (!state || state->stackDepth < 2) return false;
    goal = state->stackGoals[state->stackDepth - 1];
    return true;
}

void BotSetAvoidGoalTime(int handle, int number, float seconds) {
    bot_goalstate_t* state = goalStates.Find(handle);
    if (!state) return;

    // The item's own time needs both the item configuration and a level item of that number; if
    // either is lacking, the avoid list stays as it was. Zero is not negative and avoids the item
    // just until the clock moves on.
    if (seconds < 0) {
        const levelitem_t* item = LevelItems_Config() ? LevelItems_Find(number) : nullptr;
        if (!item) return;
        seconds = RespawnAvoidSeconds(LevelItem_Info(*item));
    }
    AvoidGoal_Add(*state, number, seconds);
}

float BotAvoidGoalTimeLeft(int handle, int number) {
    const bot_goalstate_t* state = goalStates.Find(handle);
    return state ? AvoidTimeLeft(*state, number) : 0;
}

void BotRemoveAvoidGoal(int handle, int number) {
    bot_goalstate_t* state = goalStates.Find(handle);
    if (!state) return;
    // Only the time is cleared. The number stays in the slot, where it no longer counts and
    // AvoidGoal_Add can find it again.
    if (const int slot = AvoidSlot(*state, number); slot >= 0) state->avoidUntil[slot] = 0;
}

void BotClearAvoidGoals(int handle) {
    if (bot_goalstate_t* state = goalStates.Find(handle)) {
        state->avoidNumbers = {};
        state->avoidUntil = {};
    }
}

void BotDumpGoalStack(int handle) {
    if (const bot_goalstate_t* state = goalStates.Find(handle)) DumpGoalStack(*state);
}

void BotDumpAvoidGoals(int handle) {
    const bot_goalstate_t* state = goalStates.Find(handle);
    if (!state) return;

    for (int slot = 0; slot < MAX_AVOIDGOALS; ++slot) {
        if (!InUse(state->avoidUntil[slot])) continue;
        const int number = state->avoidNumbers[slot];
        BotLogPrintf("avoid goal %s, number %d for %f seconds", ItemName(number), number,
                     state->avoidUntil[slot] - AAS_WorldTime());
    }
}

botlib_error_t BotLoadItemWeights(int handle, const char* fileName) {
    bot_goalstate_t* state = goalStates.Find(handle);
    if (!state) return BOTLIB_ERR_ITEMWEIGHTS;

    // The old weights are replaced before the result is known, so after a failed load the state
    // has none and the choosers return false.
    state->weightConfig = WeightConfig_Load(fileName);
    if (!state->weightConfig) {
        BotPrint(BOTPRINT_FATAL, "couldn't load weights\n");
        return BOTLIB_ERR_ITEMWEIGHTS;
    }
    const itemconfig_t* config = LevelItems_Config();
    if (!config) return BOTLIB_ERR_ITEMWEIGHTS;

    // The table follows the order of the item configuration, which is why that has to be loaded
    // before the weights.
    state->weightIndexOfItem = ItemConfig_WeightIndex(*config, *state->weightConfig);
    return BOTLIB_ERR_NONE;
}

void BotFreeItemWeights(int handle) {
    if (bot_goalstate_t* state = goalStates.Find(handle)) {
        // Both go together, because the indexes mean nothing without the weights that they point
        // into.
        state->weightConfig.reset();
        state->weightIndexOfItem = {};
    }
}

// Nothing happens unless all three states have weights. The child needs a set of its own
// beforehand, since its existing one is handed over to be changed.
void BotInterbreedGoalWeights(int parent1, int parent2, int child) {
    const bot_goalstate_t* first = WeightedState(parent1);
    const bot_goalstate_t* second = WeightedState(parent2);
    bot_goalstate_t* offspring = WeightedState(child);
    if (first && second && offspring)
        WeightConfig_Interbreed(*first->weightConfig, *second->weightConfig, *offspring->weightConfig);
}

void BotMutateGoalWeights(int handle) {
    if (bot_goalstate_t* state = WeightedState(handle)) WeightConfig_Mutate(*state->weightConfig);
}

void BotGoalWeightsNoOp(int) {}

bool BotChooseLongTermItemGoal(int handle, vector3_t origin, botInventory_t inventory, int travelFlags) {
    bot_goalstate_t* state = goalStates.Find(handle);
    if (!state) return false;
    const int startArea = PrepareChoice(*state, origin);
    if (startArea == 0) return false;

    const itemChoice_t choice = {*state, origin, startArea, inventory, travelFlags};
    const levelitem_t* best = nullptr;
    float bestScore = 0;
    for (const levelitem_t& item : LevelItems_All()) {
        const std::optional<itemScore_t> score = ScoreItem(choice, item);
        // The first item with a score is always taken; later ones must be strictly better, so on a
        // tie the earlier item in the list wins.
        if (!score || (best && score->score <= bestScore)) continue;
        best = &item;
        bestScore = score->score;
    }
    if (!best) return false;

    TakeItemGoal(*state, *best);
    return true;
}

bool BotChooseNearbyItemGoal(int handle, vector3_t origin, botInventory_t inventory, int travelFlags,
                             const bot_goal_t* longTermGoal, float maxTime) {
    bot_goalstate_t* state = goalStates.Find(handle);
    if (!state) return false;
    const int startArea = PrepareChoice(*state, origin);
    if (startArea == 0) return false;

    // The bot's own time to the long-term goal is the yardstick for detours and is the same for
    // all items, so it is worked out once before the loop.
    const int longTermTime = longTermGoal
                                 ? AAS_GoalAreaTravelTime(startArea, origin, longTermGoal->goalArea, travelFlags)
                                 : NO_LONG_TERM_TIME;
    const itemChoice_t choice = {*state, origin, startArea, inventory, travelFlags};
    const levelitem_t* best = nullptr;
    float bestScore = 0;
    for (const levelitem_t& item : LevelItems_All()) {
        const std::optional<itemScore_t> score = ScoreItem(choice, item);
        // The limit is exclusive: with a `maxTime` of 150 an item at 149 passes and one at 150
        // does not.
        if (!score || !(static_cast<float>(score->travelTime) < maxTime)) continue;
        // Tested before the detour, so that the second route query is made only for items that
        // would become the best. If the bot is 800 from its long-term goal, an item 900 from it is
        // passed over and one at exactly 800 is kept. Dropped items are exempt.
        if (best && score->score <= bestScore) continue;

        // A detour must not take the bot farther from where it is going.
        if (longTermGoal && !item.IsDropped() &&
            AAS_GoalAreaTravelTime(item.goalArea, item.goalOrigin, longTermGoal->goalArea, travelFlags) > longTermTime)
            continue;
        best = &item;
        bestScore = score->score;
    }
    if (!best) return false;

    TakeItemGoal(*state, *best);
    return true;
}

bool BotIsTouchingGoal(vector3_t origin, const bot_goal_t& goal) {
    // The goal's box is grown by the standing body, which reduces the overlap of two boxes to a
    // point in a box. For a goal at x = 100, with both boxes reaching from -15 to 15, origins from
    // 70 to 130 touch it, ends included.
    const bounds_t body = AAS_PresenceTypeBoundingBox(PRESENCETYPE_STAND);
    const vector3_t mins = goal.goalOrigin + goal.box.mins - body.maxs;
    const vector3_t maxs = goal.goalOrigin + goal.box.maxs - body.mins;
    return origin.x >= mins.x && origin.x <= maxs.x && origin.y >= mins.y && origin.y <= maxs.y && origin.z >= mins.z &&
           origin.z <= maxs.z;
}

bool BotItemGoalInViewButGone(int viewer, vector3_t eye, const bot_goal_t& goal) {
    if (!(goal.goalFlags & GOALF_ITEM)) return false;

    // The line runs to the low corner of the goal's box, not to its origin, and only solid
    // contents block it. The viewer is passed along to the trace.
    const world_trace_t sight =
        bot_services.traceWorld(eye, {}, goal.goalOrigin + goal.box.mins, viewer, CONTENTS_SOLID);
    // A blocked view proves nothing about the item, so the answer is false. The entity number must
    // be from 1 to the count less one before its info is read.
    if (sight.fraction < 1 || goal.entityNumber <= 0 || goal.entityNumber >= AAS_EntityCount()) return false;
    // An entity counts as gone after more than half a second without an update: at time 20 one
    // last updated at 19.4 is gone, one at 19.6 is not.
    return AAS_EntityInfo(goal.entityNumber).lastUpdateTime < AAS_WorldTime() - GONE_AFTER_SECONDS;
}
