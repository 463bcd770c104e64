// Moving a bot, frame by frame, through its elementary actions. A bad handle is printed, changes nothing and gives 0.
#pragma once

#include "abi/bot_goal.h"
#include "abi/bot_movement.h"

void BotSetupMove();
void BotShutdownMove();

// Learns from the map's entities which inline models are platforms, doors and the like.
void BotClassifyMoverModels();

// 0 when no handle is left.
int BotCreateMoveState();
void BotDestroyMoveState(int handle);
void BotClearMoveState(int handle);

// In each frame, before the bot is moved.
void BotUpdateMoveState(int handle, const bot_initmove_t& body);

// A reachability that was tried five times in a row is avoided for a while. The second gives it one more try.
void BotClearAvoidReach(int handle);
void BotExpireAvoidReach(int handle);

// No way is chosen that leads nearer into such a sphere. `type` is an avoidSpotType_t. A state holds 32.
void BotAddAvoidSpot(int handle, vector3_t origin, float radius, int type);

// One frame of the way. When no move is made, the result keeps its weapon, direction and view. A null goal fails.
void BotMoveTowardGoal(bot_moveresult_t& result, int handle, const bot_goal_t* goal, int travelFlags);

// False, and no action, when the move would do harm or lead nowhere. `moveType` is of moveType_t.
bool BotMoveAlongDirection(int handle, vector3_t direction, float speed, int moveType);

// The area from which to plan routes for the entity at that origin, or 0.
int BotFindStartArea(vector3_t origin, int entity);

// The point that lies this far ahead on the bot's way.
bool BotLookAheadTarget(int handle, const bot_goal_t* goal, int travelFlags, float distance, vector3_t& target);

// Where someone who comes from the origin will first be seen from the goal.
bool BotPredictVisibleRoutePoint(vector3_t origin, int area, const bot_goal_t* goal, int travelFlags,
                                 vector3_t& target);
