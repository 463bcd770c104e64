// The two lines that the client itself lets the player type: the console's, and a chat message.
#pragma once

#include "common/edit_field.h"

editField_t& Console_Line();
void Console_Key(int key);

enum chatAudience_t { CHAT_TO_ALL, CHAT_TO_TEAM, CHAT_TO_AIMED_AT, CHAT_TO_ATTACKER };

// Opens or closes the chat line. Nothing opens for a single player whom the client-game module cannot name.
void Message_Toggle(chatAudience_t audience);

editField_t& Message_Line();
bool Message_IsForTeam();
void Message_Key(int key);
