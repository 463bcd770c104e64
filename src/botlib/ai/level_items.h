// The items of the level: those of the map, matched with the game's entities, and for a while those dropped in play.
#pragma once

#include <span>

#include "abi/bot_goal.h"
#include "abi/bot_navigation.h"
#include "botlib/ai/item_config.h"

enum levelItemFlag_t {
    LIF_NOTFREE = 0x1,  // these three are absent from a kind of game
    LIF_NOTTEAM = 0x2,
    LIF_NOTSINGLE = 0x4,
    LIF_NOTBOT = 0x8,
    LIF_ROAM = 0x10,
};

struct levelitem_t {
    int levelNumber = 0;  // from 1 in the map's order; dropped items follow by their entity numbers
    int infoIndex = 0;
    int itemFlags = 0;  // levelItemFlag_t
    float roamWeight = 0;
    vector3_t itemOrigin = {};
    int goalArea = 0;  // 0 when it is out of reach
    vector3_t goalOrigin = {};
    int entityNumber = 0;
    float expireTime = 0;

    bool IsDropped() const { return expireTime != 0; }
};

// Reads the game type and the item configuration.
botlib_error_t LevelItems_Setup();
void LevelItems_Shutdown();

// Null when there is none.
const itemconfig_t* LevelItems_Config();

// The newest comes first. These hold until the items are loaded or updated.
std::span<const levelitem_t> LevelItems_All();
const levelitem_t* LevelItems_Find(int number);

const iteminfo_t& LevelItem_Info(const levelitem_t& item);

// Whether it is in this kind of game; and also whether bots may take it.
bool LevelItem_IsInGame(const levelitem_t& item);
bool LevelItem_IsForBots(const levelitem_t& item);
bot_goal_t LevelItem_Goal(const levelitem_t& item);

// Finds the items and the spots among the map's entities.
void BotLoadLevelItems();

// In each frame, after the entities have been updated.
void BotUpdateLevelItems();

// "" for an unknown number, and null without an item configuration.
const char* BotLevelItemName(int number);

// The next item with that name behind the one numbered `after`; the first for a negative number. Returns its number,
// or -1.
int BotFindLevelItemGoal(int after, const char* name, bot_goal_t& goal);
