// The server's side of the bot library, and the slots of bots.
#pragma once

#include <span>

#include "collision/collision.h"

struct botlib_api_t;

// Both are part of SV_Init.
void SV_BotInitCvars();
void SV_BotInitBotLib();

const botlib_api_t& SV_BotLibrary();

// Sets the library up, if bots are enabled; tears it down whether or not they are. Each returns a botlib_error_t, or
// -1 when there is no library.
int SV_BotLibSetup();
int SV_BotLibShutdown();

// Takes the value of bot_enable, which holds until the next game module is created.
void SV_BotReadSwitch();

// Lets the game module think for its bots, if they are enabled.
void SV_BotFrame(int time);

// Makes the lowest free slot an active bot's and returns its number; -1 when none is free.
int SV_BotAllocateClient();

// A bad number is a drop error.
void SV_BotFreeClient(int clientNum);

// Takes the bot's next reliable command; false without one, and for a bad number. Asking keeps it from timing out.
bool SV_BotGetServerCommand(int clientNum, std::span<char> buffer);

// The number of an entity in the bot's snapshot; -1 when either number is out of range.
int SV_BotGetSnapshotEntity(int clientNum, int index);

// The polygon's number; 0 when bot_maxdebugpolys are in use or it has too many points. Deleting ignores a bad number.
int SV_BotDebugPolygonCreate(int color, std::span<const vector3_t> points);
void SV_BotDebugPolygonDelete(int number);
void SV_BotDrawDebugPolygons(drawPolygon_t drawPoly);
