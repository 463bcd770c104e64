// Bot characters: numbered characteristics that the game module reads to make a bot what it is, per skill level from
// character files, with what a file leaves out taken from the default character. Handles run from 1 to 128.
#pragma once

#include <span>

// The skill is held to 1..5; between the levels of the file it is interpolated. 0 on failure, with a message.
int BotLoadCharacterAtSkill(const char* fileName, float skill);

// While bot_reloadcharacters is 0 a released character stays loaded for the next who asks.
void BotReleaseCharacter(int handle);

// A bad handle or index, or a value of the wrong type, prints and gives 0.
float BotCharacteristicAsFloat(int handle, int index);
float BotCharacteristicClampedFloat(int handle, int index, float min, float max);
int BotCharacteristicAsInteger(int handle, int index);
int BotCharacteristicClampedInteger(int handle, int index, int min, int max);

// Cut to the buffer and terminated; the buffer is left alone when there is no such string.
void BotCharacteristicAsString(int handle, int index, std::span<char> buffer);

// At library shutdown.
void BotFreeAllCharacters();
