// The records of bot chat that the game module holds: a line that was heard, and what a match made of one.
#pragma once

#include <stdint.h>

constexpr int MAX_MESSAGE_SIZE = 256;  // a chat text, the terminator included
constexpr int MAX_MATCH_VARIABLES = 8;

struct bot_consolemessage_t {
    int32_t msgHandle;
    float msgTime;  // seconds of the library, when it was queued
    int32_t msgType;
    char msgText[MAX_MESSAGE_SIZE];
};
static_assert(sizeof(bot_consolemessage_t) == 268);

struct bot_matchvariable_t {
    int8_t varOffset;  // into the text; negative when unset, so a variable cannot start beyond 127
    uint8_t spare[3];
    int32_t varLength;
};

struct bot_match_t {
    char matchText[MAX_MESSAGE_SIZE];
    int32_t matchType;
    int32_t matchSubtype;
    bot_matchvariable_t variables[MAX_MATCH_VARIABLES];
};
static_assert(sizeof(bot_match_t) == 328);

// How a chat message is said.
enum chatSendMode_t : int32_t { CHATSEND_ALL, CHATSEND_TEAM, CHATSEND_TELL };

enum chatGender_t : int32_t { GENDER_NEUTER, GENDER_FEMALE, GENDER_MALE };
