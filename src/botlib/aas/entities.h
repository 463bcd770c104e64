// The library's copy of the game's entities, and the areas in which each can be touched.
#pragma once

#include <span>

#include "abi/bot_navigation.h"

// Makes that many slots, all stale; 0 frees them.
void AAS_SetupEntities(int count);
int AAS_EntityCount();

// For a map that was just loaded, or for none: every entity is in no area.
void AAS_SetupAreaEntityLists();

// At the start of a frame: entities that were not updated in the last one leave their areas, and all become stale.
void AAS_UnlinkStaleEntities();
void AAS_MarkEntitiesStale();

// The number must be in range. Without a state the entity leaves its areas.
botlib_error_t AAS_UpdateEntity(int number, const bot_entity_update_t* state);

// The one that came last is first.
std::span<const int> AAS_EntitiesInArea(int area);

// A number out of range is printed and gives zeros; so does the info before the world is initialized.
aas_entity_info_t AAS_EntityInfo(int number);
int AAS_EntityModelindex(int number);
int AAS_EntityType(int number);
int AAS_EntityModelNum(int number);

// The origin of the first mover with this model; false, and no change, without one.
bool AAS_FindMoverOrigin(int modelNumber, vector3_t& origin);

// The next entity that has been updated in this frame, or 0.
int AAS_NextValidEntity(int number);
