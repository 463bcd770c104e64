#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/scalar.h"
#include "base/text.h"
#include "botlib/aas/navigation.h"
#include "botlib/aas/world.h"
#include "botlib/ai/actions.h"
#include "botlib/ai/chat.h"
#include "botlib/ai/chat_text.h"
#include "botlib/ai/state_table.h"
#include "botlib/ai/weights.h"
#include "botlib/variables.h"

namespace {

constexpr int MAX_CACHED_CHATS = 64;
constexpr size_t MAX_NAME_LENGTH = 31;
constexpr size_t MAX_CACHED_NAME = 63;
constexpr int MAX_MESSAGE_HANDLE = 8192;

// The game module chooses the size of the pool; this keeps it from choosing all memory.
constexpr int MAX_CONSOLE_MESSAGES = 1 << 16;

// A message that was said rests this long, in seconds, before it is chosen again, unless all others rest too.
constexpr float CHAT_REST_TIME = 20;
constexpr float NEVER_SAID = -40;

constexpr int MAX_EXPANSIONS = 10;

enum replyKeyFlag_t {
    RCK_AND = 0x1,
    RCK_NOT = 0x2,
    RCK_NAME = 0x4,
    RCK_STRING = 0x8,
    RCK_TEMPLATE = 0x10,
    RCK_NAMELIST = 0x20,
    RCK_FEMALE = 0x40,
    RCK_MALE = 0x80,
    RCK_NEUTER = 0x100,
};

struct chatMessage_t {
    std::string text;
    float restTime = NEVER_SAID;  // seconds of the library, until which it is not said again
};

// Lists here are in the reverse order of their files, which is the order in which they are searched and counted.
struct chatType_t {
    std::string name;
    std::vector<chatMessage_t> messages;
};

using initialChats_t = std::vector<chatType_t>;
using initialChatsRef_t = std::shared_ptr<initialChats_t>;

struct replyKey_t {
    int flags = 0;     // replyKeyFlag_t
    std::string text;  // of a string, or the names of a list, each after a backslash
    matchPieces_t pieces;

    bool Is(replyKeyFlag_t flag) const { return (flags & flag) != 0; }
    bool HasPrefix() const { return flags & (RCK_AND | RCK_NOT); }
};

struct replyChat_t {
    std::vector<replyKey_t> keys;
    float priority = 0;
    std::vector<chatMessage_t> messages;
};

struct cachedChats_t {
    initialChatsRef_t chats;  // null for a free entry
    std::string fileName;
    std::string chatName;
};

struct bot_chatstate_t {
    int gender = GENDER_NEUTER;
    int client = 0;
    std::string botName;
    std::string pendingMessage;
    int lastMessageHandle = 0;
    std::deque<bot_consolemessage_t> consoleMessages;
    initialChatsRef_t initialChats;  // shared with the cache, which holds it too
};

struct {
    stateTable_t<bot_chatstate_t> states = {"chat"};
    std::array<cachedChats_t, MAX_CACHED_CHATS> cache;
    std::vector<replyChat_t> replyChats;
    int consoleMessagesFree = 0;
} chat;

bool CacheOn() {
    return Math_FloatToInt(BotLibVarValueOf("bot_reloadcharacters")) == 0;
}

std::string Cut(std::string_view text, size_t length) {
    return std::string{text.substr(0, length)};
}

// The messages that do not rest now.
std::vector<chatMessage_t*> FreeMessages(std::vector<chatMessage_t>& messages) {
    std::vector<chatMessage_t*> free;
    for (chatMessage_t& message : messages)
        if (message.restTime <= AAS_WorldTime()) free.push_back(&message);
    return free;
}

chatMessage_t* RandomOf(std::span<chatMessage_t* const> messages) {
    const auto index = static_cast<size_t>(Bot_Random() * static_cast<float>(messages.size()));
    return messages[std::min(index, messages.size() - 1)];
}

void CheckMessages(std::span<const chatMessage_t> messages, std::vector<std::string>& reported) {
    for (const chatMessage_t& message : messages) BotCheckChatMessageIntegrety(message.text, reported);
}

// Messages up to "}".
bool ReadMessages(precompSource_t& source, std::vector<chatMessage_t>& messages) {
    while (!Precomp_CheckString(source, "}")) {
        std::string text;
        if (!ChatMessage_Read(source, text)) return false;
        messages.insert(messages.begin(), {std::move(text)});
    }
    return true;
}

// The rest of a block whose "{" has been read.
bool SkipBlock(precompSource_t& source) {
    parseToken_t token;
    for (int depth = 1; depth > 0;) {
        if (!Precomp_ReadToken(source, token)) return false;
        if (token.Is(PUNCT_OPEN_BRACE)) ++depth;
        if (token.Is(PUNCT_CLOSE_BRACE)) --depth;
    }
    return true;
}

bool ReadChatBlock(precompSource_t& source, initialChats_t& chats) {
    for (parseToken_t token; Precomp_ExpectAny(source, token);) {
        if (token.Is(PUNCT_CLOSE_BRACE)) return true;
        if (token.text != "type") return Precomp_SourceError(source, "expected type found %s", token.text.c_str());
        if (!Precomp_ExpectType(source, TOKEN_STRING, 0, token) || !Precomp_ExpectString(source, "{")) return false;
        chats.insert(chats.begin(), {Cut(Script_StripDoubleQuotes(token.text), MAX_NAME_LENGTH)});
        if (!ReadMessages(source, chats.front().messages)) return false;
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
    for (parseToken_t token; Precomp_ReadToken(*source, token);) {
        if (token.text != "chat") {
            Precomp_SourceError(*source, "unknown definition %s", token.text.c_str());
            return nullptr;
        }
        if (!Precomp_ExpectType(*source, TOKEN_STRING, 0, token) || !Precomp_ExpectString(*source, "{")) return nullptr;
        if (!Str_EqualNoCase(Script_StripDoubleQuotes(token.text), chatName)) {
            if (!SkipBlock(*source)) return nullptr;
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
        for (const chatType_t& type : *chats) CheckMessages(type.messages, reported);
    }
    return chats;
}

chatType_t* FindType(bot_chatstate_t& state, std::string_view type) {
    if (!state.initialChats) return nullptr;
    const auto found = std::ranges::find_if(
        *state.initialChats, [&](const chatType_t& candidate) { return Str_EqualNoCase(candidate.name, type); });
    return found != state.initialChats->end() ? &*found : nullptr;
}

chatMessage_t* InitialChats_Choose(bot_chatstate_t& state, std::string_view type) {
    chatType_t* chats = FindType(state, type);
    if (!chats || chats->messages.empty()) return nullptr;

    const std::vector<chatMessage_t*> free = FreeMessages(chats->messages);
    if (free.empty()) {
        return &*std::ranges::min_element(chats->messages, {}, &chatMessage_t::restTime);
    }
    chatMessage_t* chosen = RandomOf(free);
    chosen->restTime = AAS_WorldTime() + CHAT_REST_TIME;
    return chosen;
}

// The next key, with its prefix. Null after the source's error.
bool ReadReplyKey(precompSource_t& source, replyKey_t& key) {
    if (Precomp_CheckString(source, "&"))
        key.flags |= RCK_AND;
    else if (Precomp_CheckString(source, "!"))
        key.flags |= RCK_NOT;

    parseToken_t token;
    if (!Precomp_ExpectAny(source, token)) return false;
    if (token.type == TOKEN_STRING) {
        key.flags |= RCK_STRING;
        key.text = Script_StripDoubleQuotes(token.text);
    } else if (token.text == "name") {
        key.flags |= RCK_NAME;
    } else if (token.text == "female") {
        key.flags |= RCK_FEMALE;
    } else if (token.text == "male") {
        key.flags |= RCK_MALE;
    } else if (token.text == "it") {
        key.flags |= RCK_NEUTER;
    } else if (token.Is(PUNCT_OPEN_PARENTHESIS)) {
        key.flags |= RCK_TEMPLATE;
        std::optional<matchPieces_t> pieces = MatchPieces_Read(source, ")");
        if (!pieces) return false;
        key.pieces = std::move(*pieces);
    } else if (token.Is(PUNCT_LESS)) {
        key.flags |= RCK_NAMELIST;
        do {
            if (!Precomp_ExpectType(source, TOKEN_STRING, 0, token)) return false;
            if (!key.text.empty()) key.text += '\\';
            key.text += Script_StripDoubleQuotes(token.text);
        } while (Precomp_CheckString(source, ","));
        return Precomp_ExpectString(source, ">");
    } else {
        return Precomp_SourceError(source, "unknown reply chat key %s", token.text.c_str());
    }
    return true;
}

bool TemplateLeavesRoomFor(const replyKey_t& key, std::string_view text) {
    for (const matchPiece_t& piece : key.pieces) {
        if (piece.IsVariable()) return true;
        for (const std::string& alternative : piece.alternatives)
            if (BotFindSubstring(alternative.c_str(), std::string{text}.c_str(), false) >= 0) return true;
    }
    return false;
}

bool Contains(std::string_view text, std::string_view part) {
    return BotFindSubstring(std::string{text}.c_str(), std::string{part}.c_str(), false) >= 0;
}

// Warns of keys that can never hold together, or that spoil the variables of the messages.
void ReplyChat_CheckKeys(const precompSource_t& source, std::span<const replyKey_t> keys) {
    if (std::ranges::all_of(keys, &replyKey_t::HasPrefix))
        Precomp_SourceWarning(source, "all keys have a & or ! prefix");

    bool hasVariables = false;
    bool hasPlainString = false;
    for (const replyKey_t& key : keys) {
        if (key.Is(RCK_TEMPLATE)) hasVariables |= std::ranges::any_of(key.pieces, &matchPiece_t::IsVariable);
        if (key.Is(RCK_STRING) && !key.HasPrefix()) hasPlainString = true;
        if (!key.Is(RCK_STRING)) continue;

        for (const replyKey_t& other : keys) {
            if (&other == &key) continue;
            const bool isTemplate = other.Is(RCK_TEMPLATE) && !other.Is(RCK_NOT);
            if (key.Is(RCK_AND) && isTemplate && !TemplateLeavesRoomFor(other, key.text)) {
                Precomp_SourceWarning(source,
                                      "one of the match templates does not leave space for the key %s with "
                                      "the & prefix",
                                      key.text.c_str());
            }
            if (!key.Is(RCK_NOT)) continue;
            if (other.Is(RCK_STRING) && Contains(other.text, key.text))
                Precomp_SourceWarning(source, "the key %s with prefix ! is inside the key %s", key.text.c_str(),
                                      other.text.c_str());
            if (!isTemplate) continue;
            for (const matchPiece_t& piece : other.pieces) {
                for (const std::string& alternative : piece.alternatives) {
                    if (Contains(alternative, key.text))
                        Precomp_SourceWarning(source, "the key %s with prefix ! is inside the match template string %s",
                                              key.text.c_str(), alternative.c_str());
                }
            }
        }
    }
    if (hasVariables && hasPlainString) {
        Precomp_SourceWarning(source, "variables from the match template(s) could be invalid when outputting one of "
                                      "the chat messages");
    }
}

bool ReadReplyChat(precompSource_t& source, replyChat_t& reply) {
    while (!Precomp_CheckString(source, "]")) {
        replyKey_t key;
        if (!ReadReplyKey(source, key)) return false;
        reply.keys.insert(reply.keys.begin(), std::move(key));
        Precomp_CheckString(source, ",");
    }
    ReplyChat_CheckKeys(source, reply.keys);

    parseToken_t priority;
    if (!Precomp_ExpectString(source, "=") || !Precomp_ExpectType(source, TOKEN_NUMBER, 0, priority) ||
        !Precomp_ExpectString(source, "{"))
        return false;
    reply.priority = priority.floatValue;
    return ReadMessages(source, reply.messages);
}

bool ReadReplyChats(precompSource_t& source, std::vector<replyChat_t>& replies) {
    for (parseToken_t token; Precomp_ReadToken(source, token);) {
        if (!token.Is(PUNCT_OPEN_BRACKET))
            return Precomp_SourceError(source, "expected [, found %s", token.text.c_str());
        replyChat_t reply;
        if (!ReadReplyChat(source, reply)) return false;
        replies.insert(replies.begin(), std::move(reply));
    }
    return true;
}

void ReplyChats_Load() {
    chat.replyChats.clear();
    const char* fileName = BotLibVarDeclareString("rchatfile", "rchat.c");
    std::optional<precompSource_t> source = Precomp_LoadSource("botfiles", fileName);
    if (!source) {
        BotPrint(BOTPRINT_ERROR, "counldn't load %s\n", fileName);
        return;
    }
    if (!ReadReplyChats(*source, chat.replyChats)) {
        chat.replyChats.clear();
        return;
    }

    BotPrint(BOTPRINT_MESSAGE, "loaded %s\n", fileName);
    if (aas.developer) {
        std::vector<std::string> reported;
        for (const replyChat_t& reply : chat.replyChats) CheckMessages(reply.messages, reported);
    }
    if (chat.replyChats.empty()) BotPrint(BOTPRINT_MESSAGE, "no rchats\n");
}

void ConsoleMessage_InitHeap() {
    const int count = Math_FloatToInt(BotLibVarDeclareValue("max_messages", "1024"));
    chat.consoleMessagesFree = std::clamp(count, 0, MAX_CONSOLE_MESSAGES);
}

void ReturnConsoleMessages(bot_chatstate_t& state) {
    chat.consoleMessagesFree += static_cast<int>(state.consoleMessages.size());
    state.consoleMessages.clear();
}

// The number after a variable's escape, decimal; none is 0.
int VariableNumber(std::string_view payload) {
    int number = 0;
    for (const char c : payload) {
        if (!Char_IsDigit(c)) break;
        number = std::min(number * 10 + (c - '0'), MAX_MATCH_VARIABLES);
    }
    return number;
}

// One pass over the message into `output`: 1 when a random string was put in, 0 when none was or it failed.
int BotConstructChat(std::string& output, std::string_view message, int context, const bot_match_t& match,
                     int variableContext, bool reply) {
    const std::string quoted{message};
    output.clear();
    bool expanded = false;
    for (size_t at = 0; at < message.size(); ++at) {
        if (message[at] != ESCAPE_CHAR || at + 1 == message.size()) {
            if (output.size() == MAX_MESSAGE_LENGTH) {
                BotPrint(BOTPRINT_ERROR, "BotConstructChat: message \"%s\" too long\n", quoted.c_str());
                break;
            }
            output += message[at];
            continue;
        }

        const char letter = message[at + 1];
        const size_t end = std::min(message.find(ESCAPE_CHAR, at + 2), message.size());
        const std::string payload{message.substr(at + 2, end - (at + 2))};
        if (letter == ESCAPE_RANDOM) {
            const std::string* random = RandomStrings_Pick(payload);
            if (!random) {
                BotPrint(BOTPRINT_ERROR, "BotConstructChat: unknown random string %s\n", payload.c_str());
                return 0;
            }
            if (output.size() + random->size() > MAX_MESSAGE_LENGTH) {
                BotPrint(BOTPRINT_ERROR, "BotConstructChat: message \"%s\" too long\n", quoted.c_str());
                return 0;
            }
            output += *random;
            expanded = true;
        } else if (letter == ESCAPE_VARIABLE) {
            const int variable = VariableNumber(payload);
            if (variable >= MAX_MATCH_VARIABLES) {
                BotPrint(BOTPRINT_ERROR, "BotConstructChat: message %s variable %d out of range\n", quoted.c_str(),
                         variable);
                return 0;
            }
            std::string text{Chat_VariableText(match, variable)};
            if (reply)
                Synonyms_ReplaceAtWordStarts(text, variableContext);
            else
                Chat_NormalizeSynonyms(text, variableContext);
            if (output.size() + text.size() > MAX_MESSAGE_LENGTH) {
                BotPrint(BOTPRINT_ERROR, "BotConstructChat: message %s too long\n", quoted.c_str());
                return 0;
            }
            output += text;
        } else {
            // The escape byte goes, and the letter is said as it is.
            BotPrint(BOTPRINT_FATAL, "BotConstructChat: message \"%s\" invalid escape char\n", quoted.c_str());
            continue;
        }
        at = end;
    }
    Synonyms_ReplaceWeighted(output, context);
    return expanded;
}

void Chat_Expand(bot_chatstate_t& state, std::string_view message, int context, const bot_match_t& match,
                 int variableContext, bool reply) {
    std::string input{message};
    for (int pass = 0; pass < MAX_EXPANSIONS; ++pass) {
        if (!BotConstructChat(state.pendingMessage, input, context, match, variableContext, reply)) return;
        input = state.pendingMessage;
    }
    BotPrint(BOTPRINT_WARNING, "too many expansions in chat message\n");
    BotPrint(BOTPRINT_WARNING, "%s\n", state.pendingMessage.c_str());
}

void AppendVariables(bot_match_t& match, const chatVariables_t& variables) {
    for (int i = 0; i < MAX_MATCH_VARIABLES; ++i)
        if (variables[i]) Chat_AppendVariable(match, i, variables[i]);
}

bool KeyHolds(const replyKey_t& key, const bot_chatstate_t& state, std::string_view text, bot_match_t& match) {
    if (key.Is(RCK_NAME)) return Contains(text, state.botName);
    if (key.Is(RCK_NAMELIST)) return Contains(key.text, state.botName);
    if (key.Is(RCK_FEMALE)) return state.gender == GENDER_FEMALE;
    if (key.Is(RCK_MALE)) return state.gender == GENDER_MALE;
    if (key.Is(RCK_NEUTER)) return state.gender == GENDER_NEUTER;
    if (key.Is(RCK_TEMPLATE)) return MatchPieces_Match(key.pieces, match);
    if (key.Is(RCK_STRING)) return Chat_FindWord(text, key.text, false) != std::string_view::npos;
    return false;
}

bool ReplyChat_Qualifies(const replyChat_t& reply, const bot_chatstate_t& state, std::string_view text,
                         bot_match_t& match) {
    bool plainHolds = false;
    for (const replyKey_t& key : reply.keys) {
        const bool holds = KeyHolds(key, state, text, match);
        if (key.Is(RCK_AND) && !holds) return false;
        if (key.Is(RCK_NOT) && holds) return false;
        if (!key.HasPrefix()) plainHolds |= holds;
    }
    return plainHolds;
}

}  // namespace

botlib_error_t BotSetupChat() {
    Chat_LoadTables();
    if (BotLibVarDeclareValue("nochat", "0") == 0) ReplyChats_Load();
    ConsoleMessage_InitHeap();
    return BOTLIB_ERR_NONE;
}

void BotShutdownChat() {
    for (int handle = 1; handle <= MAX_BOT_STATES; ++handle)
        if (chat.states.slots[handle - 1]) BotDestroyChatState(handle);
    chat.cache = {};
    chat.consoleMessagesFree = 0;
    chat.replyChats.clear();
    Chat_FreeTables();
}

int BotCreateChatState() {
    return chat.states.Create();
}

void BotDestroyChatState(int handle) {
    bot_chatstate_t* state = chat.states.Find(handle);
    if (!state) return;
    ReturnConsoleMessages(*state);
    chat.states.Destroy(handle);
}

void BotAppendConsoleMessage(int handle, int type, const char* text) {
    bot_chatstate_t* state = chat.states.Find(handle);
    if (!state) return;
    if (chat.consoleMessagesFree == 0) {
        BotPrint(BOTPRINT_ERROR, "empty console message heap\n");
        return;
    }

    --chat.consoleMessagesFree;
    state->lastMessageHandle = state->lastMessageHandle % MAX_MESSAGE_HANDLE + 1;
    bot_consolemessage_t& message = state->consoleMessages.emplace_back();
    message = {.msgHandle = state->lastMessageHandle, .msgTime = AAS_WorldTime(), .msgType = type};
    Y_strncpyz(message.msgText, text);
}

void BotDeleteConsoleMessage(int handle, int messageHandle) {
    bot_chatstate_t* state = chat.states.Find(handle);
    if (!state) return;
    const auto found = std::ranges::find(state->consoleMessages, messageHandle, &bot_consolemessage_t::msgHandle);
    if (found == state->consoleMessages.end()) return;
    state->consoleMessages.erase(found);
    ++chat.consoleMessagesFree;
}

int BotPeekConsoleMessage(int handle, bot_consolemessage_t& message) {
    const bot_chatstate_t* state = chat.states.Find(handle);
    if (!state || state->consoleMessages.empty()) return 0;
    message = state->consoleMessages.front();
    return message.msgHandle;
}

int BotCountConsoleMessages(int handle) {
    const bot_chatstate_t* state = chat.states.Find(handle);
    return state ? static_cast<int>(state->consoleMessages.size()) : 0;
}

botlib_error_t BotLoadInitialChats(int handle, const char* fileName, const char* chatName) {
    bot_chatstate_t* state = chat.states.Find(handle);
    if (!state) return BOTLIB_ERR_INITIALCHATS;
    // The cache, if it holds them, keeps them for others.
    state->initialChats.reset();

    const bool cacheOn = CacheOn();
    cachedChats_t* freeEntry = nullptr;
    if (cacheOn) {
        for (cachedChats_t& entry : chat.cache) {
            if (!entry.chats) {
                if (!freeEntry) freeEntry = &entry;
            } else if (entry.fileName == fileName && entry.chatName == chatName) {
                state->initialChats = entry.chats;
                return BOTLIB_ERR_NONE;
            }
        }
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
    if (freeEntry) *freeEntry = {state->initialChats, Cut(fileName, MAX_CACHED_NAME), Cut(chatName, MAX_CACHED_NAME)};
    return BOTLIB_ERR_NONE;
}

int BotCountInitialChats(int handle, const char* type) {
    bot_chatstate_t* state = chat.states.Find(handle);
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
    bot_chatstate_t* state = chat.states.Find(handle);
    if (!state) return;
    const chatMessage_t* message = InitialChats_Choose(*state, type);
    if (!message) return;

    bot_match_t match = {};
    AppendVariables(match, variables);
    Chat_Expand(*state, message->text, context, match, 0, false);
}

bool BotPickReplyChat(int handle, const char* text, int context, int variableContext,
                      const chatVariables_t& variables) {
    bot_chatstate_t* state = chat.states.Find(handle);
    if (!state) return false;

    bot_match_t match = {};
    Y_strncpyz(match.matchText, text);
    const std::string heard = match.matchText;

    replyChat_t* bestReply = nullptr;
    chatMessage_t* bestMessage = nullptr;
    bot_match_t bestMatch = {};
    float bestPriority = -1;
    for (replyChat_t& reply : chat.replyChats) {
        if (!ReplyChat_Qualifies(reply, *state, heard, match) || reply.priority <= bestPriority) continue;
        if (reply.messages.empty()) continue;

        const std::vector<chatMessage_t*> free = FreeMessages(reply.messages);
        bestMessage = free.empty() ? &reply.messages.front() : RandomOf(free);
        bestReply = &reply;
        bestMatch = match;
        bestPriority = static_cast<float>(Math_FloatToInt(reply.priority));
    }
    if (!bestMessage) return false;

    AppendVariables(bestMatch, variables);
    if (BotLibVarValueOf("bot_testrchat") != 0) {
        for (const chatMessage_t& message : bestReply->messages) {
            Chat_Expand(*state, message.text, context, bestMatch, variableContext, true);
            Chat_StripTildes(state->pendingMessage);
            BotPrint(BOTPRINT_MESSAGE, "%s\n", state->pendingMessage.c_str());
        }
        return true;
    }
    bestMessage->restTime = AAS_WorldTime() + CHAT_REST_TIME;
    Chat_Expand(*state, bestMessage->text, context, bestMatch, variableContext, true);
    return true;
}

int BotChatMessageLength(int handle) {
    const bot_chatstate_t* state = chat.states.Find(handle);
    return state ? static_cast<int>(state->pendingMessage.size()) : 0;
}

void BotSendChatMessage(int handle, int targetClient, int mode) {
    bot_chatstate_t* state = chat.states.Find(handle);
    if (!state || state->pendingMessage.empty()) return;

    Chat_StripTildes(state->pendingMessage);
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
    bot_chatstate_t* state = chat.states.Find(handle);
    if (!state) return;
    Chat_StripTildes(state->pendingMessage);
    if (!buffer.empty()) Y_strncpyz(buffer, state->pendingMessage);
    state->pendingMessage.clear();
}

void BotSetChatGender(int handle, int gender) {
    bot_chatstate_t* state = chat.states.Find(handle);
    if (!state) return;
    state->gender = gender == GENDER_FEMALE || gender == GENDER_MALE ? gender : GENDER_NEUTER;
}

void BotSetChatNameAndClient(int handle, const char* name, int client) {
    bot_chatstate_t* state = chat.states.Find(handle);
    if (!state) return;
    state->client = client;
    state->botName = Cut(name, MAX_NAME_LENGTH);
}
