// The server's record of one client.
#pragma once

#include <array>
#include <cstdint>

#include "abi/game.h"
#include "abi/level.h"
#include "abi/player.h"
#include "abi/services.h"
#include "base/info.h"
#include "base/path.h"
#include "base/text.h"
#include "network/channel.h"
#include "network/protocol.h"
#include "server/rate_limit.h"

constexpr int MAX_NAME_LENGTH = 32;  // terminator included
constexpr int UNKNOWN_PING = 999;

// The order counts.
enum clientState_t {
    CS_FREE,
    CS_ZOMBIE,     // dropped; its packets are swallowed and it is told so for a while
    CS_CONNECTED,  // accepted, without a game state
    CS_PRIMED,     // has been sent the game state
    CS_ACTIVE,     // in the world
};

// What went out in one message, kept as the base of later deltas.
struct clientSnapshot_t {
    int areabytes = 0;
    std::array<uint8_t, AREA_MASK_BYTES> areabits = {};  // a set bit is an area that cannot be seen
    playerState_t ps = {};
    int num_entities = 0;
    int messageSent = 0;
    int messageAcked = 0;  // 0 until it is acknowledged
    int messageSize = 0;
    int frameNum = 0;                                                   // of the shared list that `ents` point into
    std::array<const entityState_t*, MAX_SNAPSHOT_ENTITIES> ents = {};  // by ascending number
};

struct queuedMessage_t;
struct downloadWindow_t;

struct client_t {
    clientState_t state = CS_FREE;
    char userinfo[INFO_STRING_SIZE] = {};
    char name[MAX_NAME_LENGTH] = {};
    char tld[3] = {};  // the country's code; "**" on the LAN
    const char* country = "";
    sharedEntity_t* gentity = nullptr;

    // Commands for the client.
    char reliableCommands[MAX_RELIABLE_COMMANDS][MAX_STRING_CHARS] = {};
    int32_t reliableSequence = 0;
    int32_t reliableAcknowledge = 0;
    int32_t reliableSent = 0;                            // the last that a message has carried
    bool longCommands = false;                           // it takes commands that fill their slot
    std::array<bool, MAX_CONFIGSTRINGS> csUpdated = {};  // changed while it was CS_PRIMED

    // Commands from the client.
    int32_t lastClientCommand = 0;
    char lastClientCommandString[MAX_STRING_CHARS] = {};
    usercmd_t lastUsercmd = {};
    rateLimit_t floodBucket;
    rateLimit_t userinfoBucket;
    rateLimit_t gamestateBucket;

    // The channel, which also has the challenge and the protocol, and the messages that wait for it.
    netchan_t netchan;
    queuedMessage_t* queue = nullptr;
    int rate = 0;  // bytes a second; 0 is unlimited
    int ping = 0;

    // Sequence numbers of the channel.
    int32_t messageAcknowledge = 0;
    int32_t gamestateMessageNum = 0;  // -1 before the first
    int32_t deltaMessage = 0;         // the base of the next snapshot; -1 for none

    std::array<clientSnapshot_t, PACKET_BACKUP> frames;
    int snapshotMsec = 0;
    bool rateDelayed = false;
    int oldServerTime = 0;  // keeps its clock from running back until it has the new map's game state

    // On the server's clock.
    int lastPacketTime = 0;
    int lastConnectTime = 0;
    int lastDisconnectTime = 0;
    int lastSnapshotTime = 0;
    int timeoutCount = 0;
    bool awaitingFirstMessage = false;

    // A slot let go before its client was ever heard keeps the channel, so that the client can be told to connect
    // again when at last it gets through.
    bool freedUnheard = false;
    rateLimit_t connectAgainLimit;

    bool gotCP = false;          // it has answered the pure check for this game state
    bool pureAuthentic = false;  // and passed it

    char downloadName[MAX_GAME_PATH] = {};  // empty for none
    downloadWindow_t* download = nullptr;   // once the file is open
};

inline bool SV_IsBot(const client_t& client) {
    return client.netchan.remoteAddress.type == NA_BOT;
}

inline bool SV_IsLocalClient(const client_t& client) {
    return NET_IsLoopbackAdr(client.netchan.remoteAddress);
}

// The record of the message that goes out next.
inline clientSnapshot_t& SV_OutgoingFrame(client_t& client) {
    return client.frames[client.netchan.outgoingSequence & PACKET_MASK];
}
