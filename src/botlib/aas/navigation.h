// The life of the navigation world.
#pragma once

#include "abi/bot_navigation.h"

// Makes the slots of the game's entities, as many as the library variable "maxentities" asks for.
botlib_error_t AAS_WorldSetup();
void AAS_WorldShutdown();

// Reads the map's entities and its area file. What the file lacks is worked out in the frames that follow.
botlib_error_t AAS_WorldLoadMap(const char* mapName);

// `time` is in seconds.
void AAS_WorldFrame(float time);

// Whether an area file is loaded, and whether routes can be asked for yet.
bool AAS_WorldLoaded();
bool AAS_WorldInitialized();

// The time of the current frame.
float AAS_WorldTime();

int AAS_WorldPointContents(vector3_t point);

// Printed as fatal; the library goes on.
[[gnu::format(NEMRA_PRINTF, 1, 2)]] void AAS_FatalPrint(const char* format, ...);
