// The life of the navigation world.
#pragma once

#include "abi/bot_navigation.h"

// Makes the slots of the game's entities.
void AAS_WorldSetup(int maxEntities);
void AAS_WorldShutdown();

// Reads the map's entities and its area file. What the file lacks is worked out in the frames that follow.
botlib_error_t AAS_WorldLoadMap(const char* mapName);

// `time` is in seconds.
void AAS_WorldFrame(float time);

// Whether routes can be asked for yet.
bool AAS_WorldInitialized();

// The time of the current frame.
float AAS_WorldTime();

int AAS_WorldPointContents(vector3_t point);
