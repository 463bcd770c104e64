// The places that a map names, and those that it recommends for lying in wait. The last one in the map comes first.
#pragma once

#include "abi/bot_goal.h"

void MapSpots_Load();
void MapSpots_Free();

// The name has no case. Without such a location the goal is left alone.
bool BotFindMapLocationGoal(const char* name, bot_goal_t& goal);

// Returns the index of the next spot to ask for, or 0 when there was none at this one.
int BotCampSpotGoalByIndex(int index, bot_goal_t& goal);
