// The weapons that bots know, and the weapon state of each bot: its weapon weights, by which it picks what to fight
// with. A bad handle is printed, changes nothing and gives 0.
#pragma once

#include "abi/bot_navigation.h"
#include "abi/bot_weapon.h"
#include "botlib/ai/weights.h"

// Reads the file named by the library variable "weaponconfig"; BOTLIB_ERR_WEAPONCONFIG when it fails.
botlib_error_t BotSetupWeapons();
void BotShutdownWeapons();

// 0 when no handle is left.
int BotCreateWeaponState();
void BotDestroyWeaponState(int handle);
void BotWeaponStateNoOp(int handle);

// Weights named after the weapons. BOTLIB_ERR_WEAPONWEIGHTS when the file does not load, BOTLIB_ERR_WEAPONCONFIG
// without weapons.
botlib_error_t BotLoadWeaponWeights(int handle, const char* fileName);

// The number of the weapon with the most weight above 0, or 0.
int BotChooseFightWeapon(int handle, botInventory_t inventory);

// Leaves `info` alone for a number that names no slot, or without weapons.
void BotCopyWeaponInfo(int handle, int weapon, weaponinfo_t& info);
