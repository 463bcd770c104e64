/*
 * Keeps the chat state behind each handle and carries a bot's messages in and out. What a bot
 * hears is queued in its state and charged to one budget that all states share. Lines to say are
 * read from chat files into lists that states may share through a cache, and a picked line is
 * expanded into the pending message, which stays until it is sent, taken or replaced. Setup must
 * run before messages can be queued, as the budget is 0 until then; shutdown destroys the states
 * and empties the cache.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/scalar.h"
#include "base/text.h"
#include "botlib/aas/navigation.h"
#include "botlib/aas/world.h"
#include "botlib/ai/actions.h"
#include "botlib/ai/chat.h"
#include "botlib/ai/chat_state.h"
#include "botlib/ai/chat_text.h"
#include "botlib/ai/state_table.h"
#include "botlib/ai/weights.h"
#include "botlib/script/source.h"
#include "botlib/variables.h"

namespace {

constexpr int MAX_CACHED_CHATS = 64;
constexpr size_t MAX_NAME_LENGTH = 31;
constexpr size_t MAX_CACHED_NAME = 63;
constexpr int MAX_MESSAGE_HANDLE = 8192;

// The game module chooses the size of the pool; this keeps it from choosing all memory.
constexpr int MAX_CONSOLE_MESSAGES = 1 << 16;

struct cachedChats_t {
    initialChatsRef_t chats;  // null for a free entry
    std::string fileName;
    std::string chatName;
};

// The free count and the messages queued in all states add up to the budget set at setup, so a
// path that drops messages has to give them back.
struct {
    stateTable_t<bot_chatstate_t> states = {"chat"};
    std::array<cachedChats_t, MAX_CACHED_CHATS> cache;
    int consoleMessagesFree = 0;
} chat;

bool CacheOn() {
    return Math_FloatToInt(BotLibVarValueOf("bot_reloadcharacters")) == 0;
}

std::string Cut(std::string_view text, size_t length) {
    return std::string{text.substr(0, length)};
}

// Reads the types of one chat up to its closing brace. Each goes to the front, so a type given
// twice is kept twice and FindType meets the later one first.
bool ReadChatBlock(precompSource_t& source, initialChats_t& chats) {
    for (parseToken_t token; Precomp_ExpectAny(source, token);) {
        if (token.Is(PUNCT_CLOSE_BRACE)) return true;
        if (token.text != "type") return Precomp_SourceError(source, "expected type found %s", token.text.c_str());
        if (!Precomp_ExpectType(source, TOKEN_STRING, 0, token) || !Precomp_ExpectString(source, "{")) return false;
        chats.insert(chats.begin(), {Cut(Script_StripDoubleQuotes(token.text), MAX_NAME_LENGTH)});
        if (!Chat_ReadMessages(source, chats.front().messages)) return false;
    }
    return false;
}

// Every block of that name. Null, with a message, when there is none or the file is bad.
initialChatsRef_t InitialChats_Load(const char* fileName, const char* chatName) {
    std::optional<precompSource_t> source = Precomp_LoadSource("botfiles", fileName);
    if (!source) {
        BotPrint(BOTPRINT_ERROR, "counldn't load %s\n", fileName);
        return nullptr;
    }

    auto chats = std::make_shared<initialChats_t>();
    bool found = false;
    // The whole file is read even after the chat is found: blocks of the same name add to one
    // list, and an unknown definition behind the wanted block still fails the load.
    for (parseToken_t token; Precomp_ReadToken(*source, token);) {
        if (token.text != "chat") {
            Precomp_SourceError(*source, "unknown definition %s", token.text.c_str());
            return nullptr;
        }
        if (!Precomp_ExpectType(*source, TOKEN_STRING, 0, token) || !Precomp_ExpectString(*source, "{")) return nullptr;
        if (!Str_EqualNoCase(Script_StripDoubleQuotes(token.text), chatName)) {
            if (!Precomp_SkipBlock(*source)) return nullptr;
            continue;
        }
        found = true;
        if (!ReadChatBlock(*source, *chats)) return nullptr;
    }
    if (!found) {
        BotPrint(BOTPRINT_ERROR, "couldn't find chat %s in %s\n", chatName, fileName);
        return nullptr;
    }

    BotPrint(BOTPRINT_MESSAGE, "loaded %s from %s\n", chatName, fileName);
    if (aas.developer) {
        std::vector<std::string> reported;
        for (const chatType_t& type : *chats) Chat_CheckMessages(type.messages, reported);
    }
    return chats;
}

chatType_t* FindType(bot_chatstate_t& state, std::string_view type) {
    if (!state.initialChats) return nullptr;
    const auto found = std::ranges::find_if(
        *state.initialChats, [&](const chatType_t& candidate) { return Str_EqualNoCase(candidate.name, type); });
    return found != state.initialChats->end() ? &*found : nullptr;
}

// Picks by chance among the messages that do not rest. When all rest, the one due soonest is taken
// and its time is left as it is: with rests until 30 and 32 at time 15, the first is chosen. The
// times sit in the list itself, so states that share a cached chat also share the rests.
chatMessage_t* InitialChats_Choose(bot_chatstate_t& state, std::string_view type) {
    chatType_t* chats = FindType(state, type);
    if (!chats || chats->messages.empty()) return nullptr;

    const std::vector<chatMessage_t*> free = Chat_FreeMessages(chats->messages);
    if (free.empty()) {
        return &*std::ranges::min_element(chats->messages, {}, &chatMessage_t::restTime);
    }
    chatMessage_t* chosen = Chat_RandomMessage(free);
    chosen->restTime = AAS_WorldTime() + CHAT_REST_TIME;
    return chosen;
}

void ConsoleMessage_InitHeap() {
    const int count = Math_FloatToInt(BotLibVarDeclareValue("max_messages", "1024"));
    // Sets the full budget without counting queued messages, so none may be queued when it runs. A
    // negative setting gives 0, and then each message is refused.
    chat.consoleMessagesFree = std::clamp(count, 0, MAX_CONSOLE_MESSAGES);
}

void ReturnConsoleMessages(bot_chatstate_t& state) {
    chat.consoleMessagesFree += static_cast<int>(state.consoleMessages.size());
    state.consoleMessages.clear();
}

}  // namespace

bot_chatstate_t* ChatState_Find(int handle) {
    return chat.states.Find(handle);
}

std::vector<chatMessage_t*> Chat_FreeMessages(std::vector<chatMessage_t>& messages) {
    std::vector<chatMessage_t*> free;
    for (chatMessage_t& message : messages)
        if (message.restTime <= AAS_WorldTime()) free.push_back(&message);
    return free;
}

chatMessage_t* Chat_RandomMessage(std::span<chatMessage_t* const> messages) {
    // The list must not be empty, or the last index would wrap round. With 4 messages a draw of
    // 0.6 gives 2.4 and so index 2; the min keeps a draw of 1 on the last message.
    const auto index = static_cast<size_t>(Bot_Random() * static_cast<float>(messages.size()));
    return messages[std::min(index, messages.size() - 1)];
}

bool Chat_ReadMessages(precompSource_t& source, std::vector<chatMessage_t>& messages) {
    while (!Precomp_CheckString(source, "}")) {
        std::string text;
        if (!ChatMessage_Read(source, text)) return false;
        messages.insert(messages.begin(), {std::move(text)});
    }
    return true;
}

void Chat_CheckMessages(std::span<const chatMessage_t> messages, std::vector<std::string>& reported) {
    for (const chatMessage_t& message : messages) BotCheckChatMessageIntegrety(message.text, reported);
}

botlib_error_t BotSetupChat() {
    // The tables come first, because the check of chat messages in developer mode looks random
    // strings up in them.
    Chat_LoadTables();
    if (BotLibVarDeclareValue("nochat", "0") == 0) ReplyChats_Load();
    ConsoleMessage_InitHeap();
    return BOTLIB_ERR_NONE;
}

void BotShutdownChat() {
    // Asking the slots directly spares the message that ChatState_Find prints for an unused
    // handle. The states go before the budget is set to 0, because each gives its messages back to
    // it.
    for (int handle = 1; handle <= MAX_BOT_STATES; ++handle)
        if (chat.states.slots[handle - 1]) BotDestroyChatState(handle);
    chat.cache = {};
    chat.consoleMessagesFree = 0;
    ReplyChats_Free();
    Chat_FreeTables();
}

int BotCreateChatState() {
    return chat.states.Create();
}

void BotDestroyChatState(int handle) {
    bot_chatstate_t* state = ChatState_Find(handle);
    if (!state) return;
    // Without this the messages still queued would be missing from the shared budget until the
    // next setup.
    ReturnConsoleMessages(*state);
    chat.states.Destroy(handle);
}

void BotAppendConsoleMessage(int handle, int type, const char* text) {
    bot_chatstate_t* state = ChatState_Find(handle);
    if (!state) return;
    if (chat.consoleMessagesFree == 0) {
        BotPrint(BOTPRINT_ERROR, "empty console message heap\n");
        return;
    }

    --chat.consoleMessagesFree;
    // Handles run from 1 to 8192 and then start again at 1, since 8192 % 8192 + 1 is 1. 0 is never
    // given out, as BotPeekConsoleMessage returns it for an empty queue.
    state->lastMessageHandle = state->lastMessageHandle % MAX_MESSAGE_HANDLE + 1;
    bot_consolemessage_t& message = state->consoleMessages.emplace_back();
    message = {.msgHandle = state->lastMessageHandle, .msgTime = AAS_WorldTime(), .msgType = type};
    Y_strncpyz(message.msgText, text);
}

void BotDeleteConsoleMessage(int handle, int messageHandle) {
    bot_chatstate_t* state = ChatState_Find(handle);
    if (!state) return;
    // The search starts at the oldest, so of two messages with the same handle the older one goes.
    // An unknown handle changes nothing, the budget included.
    const auto found = std::ranges::find(state->consoleMessages, messageHandle, &bot_consolemessage_t::msgHandle);
    if (found == state->consoleMessages.end()) return;
    state->consoleMessages.erase(found);
    ++chat.consoleMessagesFree;
}

int BotPeekConsoleMessage(int handle, bot_consolemessage_t& message) {
    const bot_chatstate_t* state = ChatState_Find(handle);
    if (!state || state->consoleMessages.empty()) return 0;
    // The message stays queued; the caller deletes it by the returned handle, or meets it again.
    message = state->consoleMessages.front();
    return message.msgHandle;
}

int BotCountConsoleMessages(int handle) {
    const bot_chatstate_t* state = ChatState_Find(handle);
    return state ? static_cast<int>(state->consoleMessages.size()) : 0;
}

botlib_error_t BotLoadInitialChats(int handle, const char* fileName, const char* chatName) {
    bot_chatstate_t* state = ChatState_Find(handle);
    if (!state) return BOTLIB_ERR_INITIALCHATS;
    // The cache, if it holds them, keeps them for others.
    state->initialChats.reset();

    // With the cache off freeEntry stays null, and the chats loaded below belong to this state
    // alone.
    const bool cacheOn = CacheOn();
    cachedChats_t* freeEntry = nullptr;
    if (cacheOn) {
        // Names are compared with case here, though the file is searched for the chat's name
        // without it, so two spellings take two entries.
        for (cachedChats_t& entry : chat.cache) {
            if (!entry.chats) {
                if (!freeEntry) freeEntry = &entry;
            } else if (entry.fileName == fileName && entry.chatName == chatName) {
                state->initialChats = entry.chats;
                return BOTLIB_ERR_NONE;
            }
        }
        // Entries are freed only at shutdown, so once all are taken a new chat is refused rather
        // than loaded uncached.
        if (!freeEntry) {
            BotPrint(BOTPRINT_FATAL, "ichatdata table full; couldn't load chat %s from %s\n", chatName, fileName);
            return BOTLIB_ERR_INITIALCHATS;
        }
    }

    state->initialChats = InitialChats_Load(fileName, chatName);
    if (!state->initialChats) {
        BotPrint(BOTPRINT_FATAL, "couldn't load chat %s from %s\n", chatName, fileName);
        return BOTLIB_ERR_INITIALCHATS;
    }
    // Stored only after a good load, so a failed one takes no entry and is tried again next time.
    if (freeEntry) *freeEntry = {state->initialChats, Cut(fileName, MAX_CACHED_NAME), Cut(chatName, MAX_CACHED_NAME)};
    return BOTLIB_ERR_NONE;
}

int BotCountInitialChats(int handle, const char* type) {
    bot_chatstate_t* state = ChatState_Find(handle);
    if (!state) return 0;
    const chatType_t* chats = FindType(*state, type);
    const int count = chats ? static_cast<int>(chats->messages.size()) : 0;
    if (BotLibVarValueOf("bot_testichat") != 0) {
        BotPrint(BOTPRINT_MESSAGE, "%s has %d chat lines\n", type, count);
        BotPrint(BOTPRINT_MESSAGE, "-------------------\n");
    }
    return count;
}

void BotPickInitialChat(int handle, const char* type, int context, const chatVariables_t& variables) {
    bot_chatstate_t* state = ChatState_Find(handle);
    if (!state) return;
    const chatMessage_t* message = InitialChats_Choose(*state, type);
    // With no line to pick, the pending message stays as it was.
    if (!message) return;

    bot_match_t match = {};
    Chat_AppendVariables(match, variables);
    // A variable context of 0 shares no bit with any synonym group, so the given texts go in
    // without being normalized; only the swap by context over the whole message can change them.
    Chat_Expand(*state, message->text, context, match, 0, false);
}

int BotChatMessageLength(int handle) {
    const bot_chatstate_t* state = ChatState_Find(handle);
    return state ? static_cast<int>(state->pendingMessage.size()) : 0;
}

void BotSendChatMessage(int handle, int targetClient, int mode) {
    bot_chatstate_t* state = ChatState_Find(handle);
    if (!state || state->pendingMessage.empty()) return;

    Chat_StripTildes(state->pendingMessage);
    // In this test mode the line is printed and no client command is made, yet the message is
    // forgotten all the same.
    if (BotLibVarValueOf("bot_testichat") != 0) {
        BotPrint(BOTPRINT_MESSAGE, "%s\n", state->pendingMessage.c_str());
    } else if (mode == CHATSEND_TEAM) {
        BotActionCommand(state->client, Str_Format("say_team %s", state->pendingMessage.c_str()).c_str());
    } else if (mode == CHATSEND_TELL) {
        BotActionCommand(state->client, Str_Format("tell %d %s", targetClient, state->pendingMessage.c_str()).c_str());
    } else {
        BotActionCommand(state->client, Str_Format("say %s", state->pendingMessage.c_str()).c_str());
    }
    state->pendingMessage.clear();
}

void BotTakeChatMessage(int handle, std::span<char> buffer) {
    bot_chatstate_t* state = ChatState_Find(handle);
    if (!state) return;
    Chat_StripTildes(state->pendingMessage);
    // An empty buffer takes nothing, but the message is still forgotten.
    if (!buffer.empty()) Y_strncpyz(buffer, state->pendingMessage);
    state->pendingMessage.clear();
}

void BotSetChatGender(int handle, int gender) {
    bot_chatstate_t* state = ChatState_Find(handle);
    if (!state) return;
    state->gender = gender == GENDER_FEMALE || gender == GENDER_MALE ? gender : GENDER_NEUTER;
}

void BotSetChatNameAndClient(int handle, const char* name, int client) {
    bot_chatstate_t* state = ChatState_Find(handle);
    if (!state) return;
    state->client = client;
    state->botName = Cut(name, MAX_NAME_LENGTH);
}
