// The game state: all that a client must know of a level before its first snapshot.
#include "base/error.h"
#include "base/print.h"
#include "common/cvar.h"
#include "network/delta.h"
#include "server/clients.h"
#include "server/game.h"
#include "server/state.h"
#include "server/transmit.h"

namespace {

constexpr rateRule_t GAMESTATE_RULE = {.burst = 4, .periodMsec = 1000};

// What SV_GamestateRoom takes for the things that differ from client to client, and what it keeps in hand.
constexpr int32_t TYPICAL_NUMBER = 7;
constexpr int TYPICAL_COMMAND_BYTES = 256;
constexpr int SPARE_BYTES = 512;

// The parts in which a real game state and the estimate of SV_GamestateRoom differ. Both go
// through WriteGamestate, so the estimate follows a change of the format by itself.
struct gamestateHead_t {
    int32_t reliableSequence;
    int clientNum;
    const char* serverInfo;
    const char* systemInfo;
};

void WriteConfigstring(msg_t& msg, int index, const char* text) {
    // Empty strings take no space in the message. The text must not be null; StartEmptyLevel sees
    // to that by filling each entry with "".
    if (*text == '\0') return;
    MSG_WriteByte(msg, svc_configstring);
    MSG_WriteShort(msg, index);
    MSG_WriteBigString(msg, text);
}

void WriteGamestate(msg_t& msg, const gamestateHead_t& head) {
    MSG_WriteByte(msg, svc_gamestate);
    MSG_WriteLong(msg, head.reliableSequence);

    WriteConfigstring(msg, CFG_SERVERINFO, head.serverInfo);
    WriteConfigstring(msg, CFG_SYSTEMINFO, head.systemInfo);
    // The two info strings come from `head`, since the estimate takes them fresh from the
    // variables. The loop starts behind them so that they aren't written twice.
    for (int index = CFG_SYSTEMINFO + 1; index < MAX_CONFIGSTRINGS; ++index)
        WriteConfigstring(msg, index, sv.configstrings[index]);

    for (int number = 0; number < MAX_GAME_ENTITIES; ++number) {
        // CreateBaselines sets the flag for entities that were linked when the level had settled.
        if (!sv.baselineUsed[number]) continue;
        MSG_WriteByte(msg, svc_baseline);
        MSG_WriteDeltaEntity(msg, nullptr, &sv.svEntities[number].baseline, true);
    }
    // Ends the list of strings and baselines. The client number and the feed follow the end mark,
    // and the reader has to expect them there.
    MSG_WriteByte(msg, svc_EOF);

    MSG_WriteLong(msg, head.clientNum);
    MSG_WriteLong(msg, sv.checksumFeed);
}

// The message itself can't be sent, so a remote client learns of it outside the channel and is
// dropped. For the local client the error ends the level instead.
void RefuseOverflow(client_t& client) {
    if (SV_IsLocalClient(client)) Com_Error(ERROR_DROP, "gamestate overflow");
    NET_OutOfBandPrint(NS_SERVER, client.netchan.remoteAddress, "print\n^1SERVER ERROR: gamestate overflow\n");
    SV_DropPlayer(client, "gamestate overflow");
}

}  // namespace

void SV_SendClientGameState(client_t& client) {
    Com_DevPrintf("SV_SendClientGameState() for %s\n", client.name);
    if (client.state != CS_PRIMED) Com_DevPrintf("Going from CS_CONNECTED to CS_PRIMED for %s\n", client.name);
    client.state = CS_PRIMED;
    client.pureAuthentic = client.gotCP = false;
    client.gentity = &SV_GentityNum(SV_ClientNum(client));
    client.gamestateMessageNum = client.netchan.outgoingSequence;

    messageStorage_t storage;
    msg_t msg = SV_BeginMessage(client, storage);
    SV_WritePendingCommands(client, msg);
    WriteGamestate(msg, {client.reliableSequence, SV_ClientNum(client), sv.configstrings[CFG_SERVERINFO],
                         sv.configstrings[CFG_SYSTEMINFO]});

    if (SV_MessageOverflows(msg)) return RefuseOverflow(client);
    SV_SendMessageToClient(client, msg);
}

int SV_GamestateRoom() {
    messageStorage_t storage;
    msg_t msg;
    MSG_Init(msg, storage);
    MSG_WriteLong(msg, TYPICAL_NUMBER);
    for (int i = 0; i < TYPICAL_COMMAND_BYTES; ++i) MSG_WriteByte(msg, i % 128);

    const std::string serverInfo = Cvar_InfoString(CVAR_SERVERINFO);
    WriteGamestate(msg, {TYPICAL_NUMBER, TYPICAL_NUMBER, serverInfo.c_str(), Cvar_BigInfoString(CVAR_SYSTEMINFO)});
    MSG_WriteByte(msg, svc_EOF);
    // Bits are rounded up to whole bytes: 8001 bits take 1001. The result is negative when the
    // level's strings and baselines already overfill the message, so callers must compare it as a
    // signed number.
    return MAX_MSGLEN - SPARE_BYTES - (msg.bit + 7) / 8;
}

bool SV_GamestateLimitExceeded(client_t& client) {
    // A client with a queue is refused before its bucket is looked at.
    return client.queue || SV_LimitExceeded(client.gamestateBucket, GAMESTATE_RULE);
}
