// The elementary actions. Whatever is decided for a bot ends as a part of its input record, or as a client command.
// For a client that has no record, as before set-up, they do nothing.
#pragma once

#include "abi/bot_input.h"

void BotActionSetup(int maxClients);
void BotActionShutdown();

// These run at once, as commands of that client.
void BotActionCommand(int client, const char* command);
void BotActionSay(int client, const char* text);
void BotActionSayTeam(int client, const char* text);

// Any botAction_t; a jump given this way is never held back.
void BotActionAddFlags(int client, int flags);

void BotActionGesture(int client);
void BotActionTalk(int client);
void BotActionAttack(int client);
void BotActionUse(int client);
void BotActionRespawn(int client);
void BotActionMoveUp(int client);
void BotActionMoveDown(int client);
void BotActionMoveForward(int client);
void BotActionMoveBack(int client);
void BotActionMoveLeft(int client);
void BotActionMoveRight(int client);
void BotActionCrouch(int client);
void BotActionWalk(int client);

// Held back in the frame after a jump, since the key must come up in between.
void BotActionJump(int client);
void BotActionDelayedJump(int client);

void BotActionSelectWeapon(int client, int weapon);
void BotActionMove(int client, vector3_t direction, float speed);
void BotActionView(int client, vector3_t viewAngles);

// The end of a frame's regular actions; it does nothing.
void BotActionNoOp(int client);

// Zeros for a client without a record.
bot_input_t BotActionGetInput(int client, float thinkSeconds);

// Begins the next frame. The view and the weapon stay.
void BotActionResetInput(int client);
