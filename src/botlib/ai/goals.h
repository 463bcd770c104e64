// What a bot is after: its item weights, a stack of goals, and the items that it leaves alone for a while. A bad
// handle is printed, changes nothing and gives 0.
#pragma once

#include "abi/bot_goal.h"
#include "abi/bot_navigation.h"
#include "botlib/ai/weights.h"

botlib_error_t BotSetupGoals();
void BotShutdownGoals();

// 0 when no handle is left.
int BotCreateGoalState(int client);
void BotDestroyGoalState(int handle);

// Empties the stack and the avoid list.
void BotClearGoalState(int handle);

// The stack holds seven goals. The two that read it leave `goal` alone when there is no such entry.
void BotGoalStackPush(int handle, const bot_goal_t& goal);
void BotGoalStackPop(int handle);
void BotGoalStackClear(int handle);
bool BotGoalStackTop(int handle, bot_goal_t& goal);
bool BotGoalStackSecond(int handle, bot_goal_t& goal);

// By the numbers of level items. Negative seconds stand for the time that the item takes to come back.
void BotSetAvoidGoalTime(int handle, int number, float seconds);
float BotAvoidGoalTimeLeft(int handle, int number);
void BotRemoveAvoidGoal(int handle, int number);
void BotClearAvoidGoals(int handle);

// To the library's log.
void BotDumpGoalStack(int handle);
void BotDumpAvoidGoals(int handle);

botlib_error_t BotLoadItemWeights(int handle, const char* fileName);
void BotFreeItemWeights(int handle);

// Cached weights change for all bots that loaded the same file.
void BotInterbreedGoalWeights(int parent1, int parent2, int child);
void BotMutateGoalWeights(int handle);
void BotGoalWeightsNoOp(int handle);

// These push the item with the most weight for its travel time, and avoid it until it is back.
bool BotChooseLongTermItemGoal(int handle, vector3_t origin, botInventory_t inventory, int travelFlags);

// Only items nearer than `maxTime`, in hundredths of a second, that are no farther from the long-term goal than the
// bot is. That goal may be null.
bool BotChooseNearbyItemGoal(int handle, vector3_t origin, botInventory_t inventory, int travelFlags,
                             const bot_goal_t* longTermGoal, float maxTime);

// For a standing player at the origin.
bool BotIsTouchingGoal(vector3_t origin, const bot_goal_t& goal);

// The item's place can be seen, but its entity is no longer updated.
bool BotItemGoalInViewButGone(int viewer, vector3_t eye, const bot_goal_t& goal);
