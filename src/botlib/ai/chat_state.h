// What the chat states, their replies and the making of their messages share inside the library.
#pragma once

#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "abi/bot_chat.h"
#include "botlib/ai/chat.h"
#include "botlib/script/source.h"

// A message that was said rests this long, in seconds, before it is chosen again, unless all others rest too.
constexpr float CHAT_REST_TIME = 20;
constexpr float NEVER_SAID = -40;

struct chatMessage_t {
    std::string text;
    float restTime = NEVER_SAID;  // seconds of the library, until which it is not said again
};

// Lists of chat files are kept in the reverse order of their files, which is the order in which they are searched.
struct chatType_t {
    std::string name;
    std::vector<chatMessage_t> messages;
};

using initialChats_t = std::vector<chatType_t>;
using initialChatsRef_t = std::shared_ptr<initialChats_t>;

struct bot_chatstate_t {
    int gender = GENDER_NEUTER;
    int client = 0;
    std::string botName;
    std::string pendingMessage;
    int lastMessageHandle = 0;
    std::deque<bot_consolemessage_t> consoleMessages;
    initialChatsRef_t initialChats;  // shared with the cache, which holds it too
};

// Null, with a message, for a handle that is not in use.
bot_chatstate_t* ChatState_Find(int handle);

// The messages that do not rest now, and one of some by chance.
std::vector<chatMessage_t*> Chat_FreeMessages(std::vector<chatMessage_t>& messages);
chatMessage_t* Chat_RandomMessage(std::span<chatMessage_t* const> messages);

// Messages up to "}", each put before those read earlier. False after the source's error.
bool Chat_ReadMessages(precompSource_t& source, std::vector<chatMessage_t>& messages);

// In developer mode: reports each unknown random string of the messages once.
void Chat_CheckMessages(std::span<const chatMessage_t> messages, std::vector<std::string>& reported);

// The given texts as the match's variables, after the text that it holds.
void Chat_AppendVariables(bot_match_t& match, const chatVariables_t& variables);

// Makes the state's pending message of a message from a chat file: its random strings, the match's variables and the
// synonyms of the contexts. Replies take the variables' synonyms at the starts of words.
void Chat_Expand(bot_chatstate_t& state, std::string_view message, int context, const bot_match_t& match,
                 int variableContext, bool reply);

// The reply chats of the file named by "rchatfile". A bad file leaves none.
void ReplyChats_Load();
void ReplyChats_Free();
