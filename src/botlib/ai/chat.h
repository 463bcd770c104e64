// The chat state of each bot: what it heard, the lines it says on its own, and replies to what it heard, made from
// the chat files into one pending message that it then says. A bad handle is printed, changes nothing and gives 0.
#pragma once

#include <array>
#include <span>

#include "abi/bot_chat.h"
#include "abi/bot_navigation.h"

// Texts for the variables 0 to 7; null for one that is not given.
using chatVariables_t = std::array<const char*, MAX_MATCH_VARIABLES>;

// Loads the synonyms, random strings, match templates and, unless "nochat" is set, the reply chats. Never fails.
botlib_error_t BotSetupChat();
void BotShutdownChat();

// 0 when no handle is left.
int BotCreateChatState();
void BotDestroyChatState(int handle);

// The queue of what the bot heard. The text is cut at 255 characters.
void BotAppendConsoleMessage(int handle, int type, const char* text);
void BotDeleteConsoleMessage(int handle, int messageHandle);

// The oldest message, and its handle; 0, with `message` left alone, when there is none.
int BotPeekConsoleMessage(int handle, bot_consolemessage_t& message);
int BotCountConsoleMessages(int handle);

// The lines of the chat name in the file, which are shared while bot_reloadcharacters is 0.
botlib_error_t BotLoadInitialChats(int handle, const char* fileName, const char* chatName);
int BotCountInitialChats(int handle, const char* type);

// These make the pending message: a line of that type, or a reply to the heard text. True when a reply was made.
void BotPickInitialChat(int handle, const char* type, int context, const chatVariables_t& variables);
bool BotPickReplyChat(int handle, const char* text, int context, int variableContext, const chatVariables_t& variables);

int BotChatMessageLength(int handle);

// Says the pending message, as a chatSendMode_t, and forgets it.
void BotSendChatMessage(int handle, int targetClient, int mode);

// Cut to the buffer and terminated. The pending message is forgotten.
void BotTakeChatMessage(int handle, std::span<char> buffer);

// A chatGender_t; an unknown one is neuter.
void BotSetChatGender(int handle, int gender);

// The name is cut at 31 characters.
void BotSetChatNameAndClient(int handle, const char* name, int client);
