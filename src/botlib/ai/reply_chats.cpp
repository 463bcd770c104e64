/*
 * Loads canned answers from a script and picks one for a bot that has heard a line of text. A
 * script entry gives keys, a priority and messages; reading turns it into an element of one list,
 * which stays in memory until the next load or free. For a heard line, the entries whose keys hold
 * compete by priority, and a message of the winner is expanded into the bot's pending message.
 * Loading has to come before picking, since an empty list yields no answer.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/scalar.h"
#include "base/text.h"
#include "botlib/aas/navigation.h"
#include "botlib/aas/world.h"
#include "botlib/ai/chat_state.h"
#include "botlib/ai/chat_text.h"
#include "botlib/variables.h"

namespace {

// The first two bits say how a key counts, the others what it tests. A key read from the script
// has at most one of the first group and exactly one of the second.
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

// Shared by the bots: a rest time that one bot's answer sets on a message here counts for the
// others too.
std::vector<replyChat_t> replyChats;

// The next key, with its prefix. Null after the source's error.
bool ReadReplyKey(precompSource_t& source, replyKey_t& key) {
    // Only one prefix is taken. After &, a ! would be read as the key itself and end in the error
    // for an unknown key.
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
            // The backslash stands between names only, so <"Al", "Ice"> becomes Al\Ice. Without it
            // the two would run together and the list would seem to hold "Alice".
            if (!key.text.empty()) key.text += '\\';
            key.text += Script_StripDoubleQuotes(token.text);
        } while (Precomp_CheckString(source, ","));
        return Precomp_ExpectString(source, ">");
    } else {
        return Precomp_SourceError(source, "unknown reply chat key %s", token.text.c_str());
    }
    return true;
}

// Whether a text that matches the template can also contain the given string. A variable can take
// up any text, so one is enough; otherwise the string must lie within a single alternative. A
// template of just "hi" leaves no room for "bye".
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
    // Prefixed keys can only rule a reply out, so without a plain key it would never qualify. An
    // empty key list gets this warning too.
    if (std::ranges::all_of(keys, &replyKey_t::HasPrefix))
        Precomp_SourceWarning(source, "all keys have a & or ! prefix");

    bool hasVariables = false;
    bool hasPlainString = false;
    for (const replyKey_t& key : keys) {
        if (key.Is(RCK_TEMPLATE)) hasVariables |= std::ranges::any_of(key.pieces, &matchPiece_t::IsVariable);
        // A plain string can qualify the reply by itself, while the template that would fill the
        // variables has not matched.
        if (key.Is(RCK_STRING) && !key.HasPrefix()) hasPlainString = true;
        if (!key.Is(RCK_STRING)) continue;

        for (const replyKey_t& other : keys) {
            if (&other == &key) continue;
            // A template with ! must fail for the reply to qualify, so its text can't conflict
            // with the other keys.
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

// Reads on from behind the opening bracket, which the caller has taken: keys, "]", "=", a number,
// "{" and the messages. Warnings about the keys don't stop the load.
bool ReadReplyChat(precompSource_t& source, replyChat_t& reply) {
    while (!Precomp_CheckString(source, "]")) {
        replyKey_t key;
        if (!ReadReplyKey(source, key)) return false;
        reply.keys.insert(reply.keys.begin(), std::move(key));
        // The result is ignored, so commas between keys are optional.
        Precomp_CheckString(source, ",");
    }
    ReplyChat_CheckKeys(source, reply.keys);

    parseToken_t priority;
    if (!Precomp_ExpectString(source, "=") || !Precomp_ExpectType(source, TOKEN_NUMBER, 0, priority) ||
        !Precomp_ExpectString(source, "{"))
        return false;
    reply.priority = priority.floatValue;
    return Chat_ReadMessages(source, reply.messages);
}

bool ReadReplyChats(precompSource_t& source, std::vector<replyChat_t>& replies) {
    for (parseToken_t token; Precomp_ReadToken(source, token);) {
        if (!token.Is(PUNCT_OPEN_BRACKET))
            return Precomp_SourceError(source, "expected [, found %s", token.text.c_str());
        replyChat_t reply;
        if (!ReadReplyChat(source, reply)) return false;
        // Put in front, so the list runs from the last entry of the script to the first. This
        // decides ties in BotPickReplyChat.
        replies.insert(replies.begin(), std::move(reply));
    }
    return true;
}

// Tests the key without regard to its prefix, which ReplyChat_Qualifies applies. Only a template
// uses `match`; the other kinds look at the text or at the bot's name and gender.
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

// Every & key must hold, no ! key may, and at least one plain key must. With the keys "hi",
// "hello" and ! "bye", "hi" qualifies, but "hi and bye" does not. An & key that holds is no
// substitute for a plain one.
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

void ReplyChats_Load() {
    replyChats.clear();
    const char* fileName = BotLibVarDeclareString("rchatfile", "rchat.c");
    std::optional<precompSource_t> source = Precomp_LoadSource("botfiles", fileName);
    if (!source) {
        BotPrint(BOTPRINT_ERROR, "counldn't load %s\n", fileName);
        return;
    }
    if (!ReadReplyChats(*source, replyChats)) {
        // Drops the entries read before the error, so a broken script gives no replies rather than
        // some.
        replyChats.clear();
        return;
    }

    BotPrint(BOTPRINT_MESSAGE, "loaded %s\n", fileName);
    if (aas.developer) {
        std::vector<std::string> reported;
        for (const replyChat_t& reply : replyChats) Chat_CheckMessages(reply.messages, reported);
    }
    if (replyChats.empty()) BotPrint(BOTPRINT_MESSAGE, "no rchats\n");
}

void ReplyChats_Free() {
    replyChats.clear();
}

// False when the handle is bad or no reply with messages qualifies; the pending message is then
// left as it was.
bool BotPickReplyChat(int handle, const char* text, int context, int variableContext,
                      const chatVariables_t& variables) {
    bot_chatstate_t* state = ChatState_Find(handle);
    if (!state) return false;

    bot_match_t match = {};
    Y_strncpyz(match.matchText, text);
    // Taken from the match's buffer, not from `text`, so that string keys see the same, possibly
    // shortened, line as the templates.
    const std::string heard = match.matchText;

    replyChat_t* bestReply = nullptr;
    chatMessage_t* bestMessage = nullptr;
    bot_match_t bestMatch = {};
    float bestPriority = -1;
    for (replyChat_t& reply : replyChats) {
        // An equal priority doesn't replace the best so far. Of two qualifying replies with
        // priority 5, the one later in the script is met first and stays; a 7 would still displace
        // it. As the start is -1, a priority of -1 or less is never chosen.
        if (!ReplyChat_Qualifies(reply, *state, heard, match) || reply.priority <= bestPriority) continue;
        if (reply.messages.empty()) continue;

        const std::vector<chatMessage_t*> free = Chat_FreeMessages(reply.messages);
        // When every message is resting, the first is used anyway, so a qualifying reply is not
        // lost.
        bestMessage = free.empty() ? &reply.messages.front() : Chat_RandomMessage(free);
        bestReply = &reply;
        // Copied because `match` goes on to be used for the remaining replies, including ones that
        // lose.
        bestMatch = match;
        bestPriority = static_cast<float>(Math_FloatToInt(reply.priority));
    }
    if (!bestMessage) return false;

    Chat_AppendVariables(bestMatch, variables);
    // In this test mode each message of the winning reply is expanded and printed. None is put to
    // rest, and the last one remains as the pending message.
    if (BotLibVarValueOf("bot_testrchat") != 0) {
        for (const chatMessage_t& message : bestReply->messages) {
            Chat_Expand(*state, message.text, context, bestMatch, variableContext, true);
            Chat_StripTildes(state->pendingMessage);
            BotPrint(BOTPRINT_MESSAGE, "%s\n", state->pendingMessage.c_str());
        }
        return true;
    }
    // A point in world time, not a duration. The pointer leads into `replyChats`, so the change
    // outlasts this call.
    bestMessage->restTime = AAS_WorldTime() + CHAT_REST_TIME;
    Chat_Expand(*state, bestMessage->text, context, bestMatch, variableContext, true);
    return true;
}
