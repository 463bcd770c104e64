// The server's side of the bot library, and the slots of bots.
#pragma once

// Both are part of SV_Init.
void SV_BotInitCvars();
void SV_BotInitBotLib();

// Lets the game module think for its bots, if they are enabled.
void SV_BotFrame(int time);

// A bad number is a drop error.
void SV_BotFreeClient(int clientNum);
