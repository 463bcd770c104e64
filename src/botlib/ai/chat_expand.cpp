/*
 * Turns a line from a chat file into the state's pending message by resolving its escapes in
 * rounds. Each round reads the result of the one before, puts in random strings and variable
 * texts, and swaps synonyms over the whole result. Escapes inside a random string are resolved
 * only in the next round, so the rounds go on until one puts in no random string or fails. The
 * tables of random strings and synonyms must be loaded before.
 */
#include <algorithm>
#include <string>

#include "base/text.h"
#include "botlib/ai/chat_state.h"
#include "botlib/ai/chat_text.h"
#include "botlib/services.h"

namespace {

// A random string may name others; this many rounds put them in.
constexpr int MAX_EXPANSIONS = 10;

// The number after a variable's escape, in decimal; none is 0.
int VariableNumber(std::string_view payload) {
    int number = 0;
    for (const char c : payload) {
        if (!Char_IsDigit(c)) break;
        // Holding the number at the limit keeps a long row of digits from overflowing and still
        // leaves it out of range: with a limit of 8, "12" goes to 1, then to 8, and the caller
        // refuses it.
        number = std::min(number * 10 + (c - '0'), MAX_MATCH_VARIABLES);
    }
    return number;
}

std::string VariableText(const bot_match_t& match, int variable, int variableContext, bool reply) {
    std::string text{Chat_VariableText(match, variable)};
    if (reply)
        Synonyms_ReplaceAtWordStarts(text, variableContext);
    else
        Chat_NormalizeSynonyms(text, variableContext);
    return text;
}

// One round over the message into `output`: 1 when a random string was put in, 0 when none was or it failed.
int BotConstructChat(std::string& output, std::string_view message, int context, const bot_match_t& match,
                     int variableContext, bool reply) {
    const std::string quoted{message};
    output.clear();
    bool expanded = false;
    for (size_t at = 0; at < message.size(); ++at) {
        if (message[at] != ESCAPE_CHAR || at + 1 == message.size()) {
            // Plain text that runs over is cut here and still gets its synonyms, while a random
            // string or variable that does not fit ends the round at once.
            if (output.size() == MAX_MESSAGE_LENGTH) {
                BotPrint(BOTPRINT_ERROR, "BotConstructChat: message \"%s\" too long\n", quoted.c_str());
                break;
            }
            output += message[at];
            continue;
        }

        const char letter = message[at + 1];
        // Without a closing escape the payload runs to the end of the message.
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
            const std::string text = VariableText(match, variable, variableContext, reply);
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
        // Stands on the closing escape, which the loop then steps over.
        at = end;
    }
    Synonyms_ReplaceWeighted(output, context);
    return expanded;
}

}  // namespace

void Chat_Expand(bot_chatstate_t& state, std::string_view message, int context, const bot_match_t& match,
                 int variableContext, bool reply) {
    // A copy, since a round clears the pending message before it reads its input.
    std::string input{message};
    for (int round = 0; round < MAX_EXPANSIONS; ++round) {
        if (!BotConstructChat(state.pendingMessage, input, context, match, variableContext, reply)) return;
        input = state.pendingMessage;
    }
    BotPrint(BOTPRINT_WARNING, "too many expansions in chat message\n");
    BotPrint(BOTPRINT_WARNING, "%s\n", state.pendingMessage.c_str());
}

void Chat_AppendVariables(bot_match_t& match, const chatVariables_t& variables) {
    // A variable not given keeps the place it had; in an empty match that is length 0, which reads
    // as empty text.
    for (int i = 0; i < MAX_MATCH_VARIABLES; ++i)
        if (variables[i]) Chat_AppendVariable(match, i, variables[i]);
}
