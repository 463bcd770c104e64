// What a connected client sends: its acknowledgements, its reliable commands, then its user commands.
#include <cstring>
#include <utility>

#include "base/print.h"
#include "network/delta.h"
#include "network/hooks.h"
#include "server/clients.h"
#include "server/game.h"
#include "server/variables.h"

namespace {

constexpr std::string_view FAREWELL = "disconnect";

bool ReadAcknowledges(client_t& client, msg_t& msg) {
    const int32_t message = MSG_ReadLong(msg);
    const int32_t command = MSG_ReadLong(msg);

    // Only a forger knows of what has not been sent.
    if (message < 0 || message >= client.netchan.outgoingSequence || command > client.reliableSent) return false;

    const bool isInRing = command >= client.reliableSequence - MAX_RELIABLE_COMMANDS;
    client.messageAcknowledge = message;
    client.reliableAcknowledge = isInRing ? command : client.reliableSequence;
    return isInRing;
}

// A level of this map from before its latest restart. Ids are times, and so are compared across the clock's wrap.
bool IsBeforeRestart(int32_t serverId) {
    return serverId != NO_SERVER_ID && Math_WrapSubtract(serverId, sv.restartedServerId) >= 0 &&
           Math_WrapSubtract(serverId, sv.serverId) < 0;
}

// Whether the rest of the message is to be read. If the client has lost its game state, it gets another.
bool CheckServerId(client_t& client, int32_t serverId) {
    if (serverId == sv.serverId) {
        if (std::exchange(client.oldServerTime, 0) != 0) Com_DevPrintf("%s acknowledged gamestate\n", client.name);
        return true;
    }

    // A download goes on through a change of map, and so does the command that follows its last block.
    if (client.downloadName[0] != '\0' || std::strstr(client.lastClientCommandString, "nextdl")) return true;

    if (IsBeforeRestart(serverId)) {
        Com_DevPrintf("%s : ignoring pre map_restart / outdated client message\n", client.name);
    } else if (client.state != CS_ACTIVE && client.messageAcknowledge > client.gamestateMessageNum &&
               !SV_GamestateLimitExceeded(client)) {
        Com_DevPrintf("%s : dropped gamestate, resending\n", client.name);
        SV_SendClientGameState(client);
    }
    return false;
}

// A message about another level is not read, for its commands come again once the client has the game state; but a
// farewell would not. It ends the client however far the commands before it have come.
void LookForFarewell(client_t& client, msg_t& msg) {
    while (MSG_ReadByte(msg) == clc_clientCommand && !MSG_IsPastEnd(msg)) {
        const int32_t sequence = MSG_ReadLong(msg);
        const std::string text = MSG_ReadString(msg);
        if (sequence <= client.lastClientCommand || MSG_IsPastEnd(msg)) continue;

        Cmd_TokenizeString(text.c_str());
        if (std::string_view{Cmd_Argv(0)} == FAREWELL) {
            SV_RunClientCommand(client, text.c_str());
            return;
        }
    }
}

// Whether the rest of the message is to be read.
bool ReadClientCommand(client_t& client, msg_t& msg) {
    const int32_t sequence = MSG_ReadLong(msg);
    const char* received = MSG_ReadString(msg);
    if (sequence <= client.lastClientCommand) return true;

    const std::string text = received;
    Com_DevPrintf("clientCommand: %s : %i : %s\n", client.name, sequence, text.c_str());
    if (sequence - client.lastClientCommand > 1) {
        Com_Printf("Client %s lost %i clientCommands\n", client.name,
                   Math_WrapAdd(sequence - client.lastClientCommand, 1));
        SV_DropPlayer(client, "Lost reliable commands");
        return false;
    }
    if (!SV_RunClientCommand(client, text.c_str())) return false;

    client.lastClientCommand = sequence;
    Y_strncpyz(client.lastClientCommandString, text);
    return client.state >= CS_CONNECTED;
}

// Empty for a bad count.
std::span<usercmd_t> ReadUserCommands(const client_t& client, msg_t& msg, std::span<usercmd_t> storage) {
    const int count = MSG_ReadByte(msg);
    if (count < 1 || count > std::ssize(storage)) {
        Com_Printf(count < 1 ? "cmdCount < 1\n" : "cmdCount > MAX_PACKET_USERCMDS\n");
        return {};
    }

    const char* acknowledged = client.reliableCommands[client.reliableAcknowledge & RELIABLE_MASK];
    const int32_t key =
        sv.checksumFeed ^ client.messageAcknowledge ^ MSG_HashKey(acknowledged, USERCMD_KEY_TEXT_LENGTH);
    usercmd_t previous = {};
    for (usercmd_t& command : storage.first(count)) {
        MSG_ReadDeltaUsercmdKey(msg, key, previous, command);
        previous = command;
    }
    return storage.first(count);
}

// A client's first move says that it has loaded the level.
void AdmitToWorld(client_t& client, const usercmd_t& firstCommand) {
    if (client.gotCP || !Cvar_IsOn(sv_vars.pure)) return SV_EnterWorld(client, &firstCommand);
    if (SV_GamestateLimitExceeded(client)) return;

    Com_DevPrintf("%s: didn't get cp command, resending gamestate\n", client.name);
    SV_SendClientGameState(client);
}

void SV_ReadUserMove(client_t& client, msg_t& msg, bool delta) {
    client.deltaMessage = delta ? client.messageAcknowledge : -1;
    std::array<usercmd_t, MAX_PACKET_USERCMDS> storage;
    const std::span<const usercmd_t> commands = ReadUserCommands(client, msg, storage);
    if (commands.empty()) return;

    clientSnapshot_t& acknowledged = client.frames[client.messageAcknowledge & PACKET_MASK];
    if (acknowledged.messageAcked == 0) acknowledged.messageAcked = NET_Milliseconds();

    if (client.state == CS_PRIMED) AdmitToWorld(client, commands.front());
    if (client.state == CS_PRIMED) return;
    if (Cvar_IsOn(sv_vars.pure) && !client.pureAuthentic) return SV_DropPlayer(client, "Cannot validate pure client!");
    if (client.state != CS_ACTIVE) {
        client.deltaMessage = -1;
        return;
    }

    // Each command is sent several times, against loss; and those from before a restart lie in the future.
    for (const usercmd_t& command : commands)
        if (command.serverTime <= commands.back().serverTime && command.serverTime > client.lastUsercmd.serverTime)
            SV_RunUserCommand(client, command);
}

}  // namespace

void SV_ParseClientMessage(client_t& client, msg_t& msg) {
    MSG_UseHuffman(msg);
    const int32_t serverId = MSG_ReadLong(msg);
    if (!ReadAcknowledges(client, msg)) return;
    client.awaitingFirstMessage = false;
    if (!CheckServerId(client, serverId)) return LookForFarewell(client, msg);

    int operation;
    while ((operation = MSG_ReadByte(msg)) == clc_clientCommand)
        if (!ReadClientCommand(client, msg)) return;

    if (operation == clc_move || operation == clc_moveNoDelta)
        SV_ReadUserMove(client, msg, operation == clc_move);
    else if (operation != clc_EOF)
        Com_Printf("WARNING: bad command byte %i for client %i\n", operation, SV_ClientNum(client));
}

void SV_RunUserCommand(client_t& client, const usercmd_t& command) {
    client.lastUsercmd = command;
    if (client.state == CS_ACTIVE) SV_CallGame(GAME_CLIENT_THINK, SV_ClientNum(client));
}
