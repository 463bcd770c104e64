// What a bot makes of the lines that it hears, and how it answers them.
#include "abi/bot_chat.h"
#include "game/level.h"

namespace {

constexpr int CONTEXT_NORMAL = 1;  // as the chat files number it

// The types of match.c.
enum messageType_t : int32_t { MSG_FINISHED = 1, MSG_SAID = 2 };
constexpr int SPEAKER_VARIABLE = 0;

constexpr char COLOUR_ESCAPE = '^';

// Whether the command is one that shows a line, and if so the line, without its quotes, colours and line ends.
bool ReadLine(const char* command, char (&line)[MAX_MESSAGE_SIZE]) {
    const auto startsWith = [&command](const char* word) {
        for (int i = 0; word[i] != '\0'; ++i)
            if (command[i] != word[i]) return false;
        return true;
    };
    const char* text = startsWith("print \"") ? command + 7 : startsWith("chat \"") ? command + 6 : nullptr;
    if (!text) return false;

    int length = 0;
    for (; *text != '\0' && *text != '"' && length + 1 < MAX_MESSAGE_SIZE; ++text) {
        if (*text == COLOUR_ESCAPE && text[1] != '\0' && text[1] != COLOUR_ESCAPE) {
            ++text;
        } else if (*text != '\n') {
            line[length++] = *text;
        }
    }
    line[length] = '\0';
    return length > 0;
}

bool IsOwnLine(const bot_match_t& match, const char* name) {
    char speaker[MAX_MESSAGE_SIZE];
    SystemCall(trap_BotMatchVariable, &match, SPEAKER_VARIABLE, speaker, sizeof speaker);
    return Text_Equal(speaker, name);
}

}  // namespace

void BotChat_Hear(int32_t chatState, int clientNum, const char* command) {
    char line[MAX_MESSAGE_SIZE];
    if (!ReadLine(command, line)) return;

    bot_match_t match;
    if (!SystemCall(trap_BotMatchMessage, line, &match, CONTEXT_NORMAL)) return;
    if (match.matchType != MSG_FINISHED && match.matchType != MSG_SAID) return;
    if (IsOwnLine(match, level.runners[clientNum].name)) return;

    if (SystemCall(trap_BotPickReplyChat, chatState, line, CONTEXT_NORMAL, 0, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr))
        SystemCall(trap_BotSendChatMessage, chatState, clientNum, CHATSEND_ALL);
}
