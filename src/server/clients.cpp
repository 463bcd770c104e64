#include "server/clients.h"

#include <algorithm>

#include "base/print.h"
#include "common/state.h"
#include "server/bots.h"
#include "server/configstrings.h"
#include "server/download.h"
#include "server/game.h"
#include "server/masters.h"
#include "server/state.h"
#include "server/transmit.h"

namespace {

constexpr int LONG_AGO_MSEC = 9999;

// A formatted command may be longer than its slot, for clients that can take it cut.
constexpr size_t FORMATTED_COMMAND_SIZE = MAX_STRING_CHARS + 128;

void PrintPendingCommands(const client_t& client, const char* newText) {
    Com_Printf("===== pending server commands =====\n");
    for (int32_t sequence = client.reliableAcknowledge + 1; sequence <= client.reliableSequence; ++sequence)
        Com_Printf("cmd %5d: %s\n", sequence, client.reliableCommands[sequence & RELIABLE_MASK]);
    Com_Printf("cmd %5d: %s\n", client.reliableSequence + 1, newText);
}

// Keeps it on one line of the log.
void EchoBroadcast(std::string_view command) {
    constexpr int MAX_ECHO_LENGTH = 2044;
    std::string line;
    for (const char c : command) line += c == '\n' ? std::string_view{"\\n"} : std::string_view{&c, 1};
    Com_Printf("broadcast: %.*s\n", MAX_ECHO_LENGTH, line.c_str());
}

// Unlike other commands, the farewell also goes to a client on its way in, which hears nothing else from the server
// and would else go on waiting for a game state; its zombie's snapshots carry it.
void QueueFarewell(client_t& client, const std::string& reason) {
    if (client.state >= CS_PRIMED) return SV_SendReliableCommand(&client, "disconnect \"%s\"", reason.c_str());
    Y_strncpyz(client.reliableCommands[++client.reliableSequence & RELIABLE_MASK],
               Str_Format("disconnect \"%s\"", reason.c_str()));
}

}  // namespace

void SV_EnterWorld(client_t& client, const usercmd_t* command) {
    Com_DevPrintf("Going from CS_PRIMED to CS_ACTIVE for %s\n", client.name);
    client.state = CS_ACTIVE;
    SV_FlushConfigstrings(client);
    if (client.state != CS_ACTIVE) return;  // more had changed than it could be told

    const int clientNum = SV_ClientNum(client);
    client.gentity = &SV_GentityNum(clientNum);
    client.gentity->s.number = clientNum;
    client.deltaMessage = -1;
    client.lastUsercmd = command ? *command : usercmd_t{};
    SV_ForceSnapshot(client);

    SV_CallGame(GAME_CLIENT_BEGIN, clientNum);
}

void SV_DropPlayer(client_t& client, const char* reason) {
    if (client.state < CS_CONNECTED) return;
    const std::string why = reason ? reason : "";  // the game module may reuse the text's memory
    SV_ReleaseClient(client);

    // A client whose commands overflow just now is dropped from within.
    if (reason) SV_SendReliableCommand(nullptr, "print \"%s^7 %s\n\"", client.name, why.c_str());
    if (client.state < CS_CONNECTED) return;
    SV_CallGame(GAME_CLIENT_DISCONNECT, SV_ClientNum(client));
    if (reason) QueueFarewell(client, why);

    if (SV_IsBot(client)) {
        SV_BotFreeClient(SV_ClientNum(client));
    } else {
        Com_DevPrintf("Going to CS_ZOMBIE for %s\n", client.name);
        client.state = CS_ZOMBIE;
    }
    SV_SetUserinfo(SV_ClientNum(client), "");
    client.awaitingFirstMessage = false;
    client.lastDisconnectTime = svs.time;

    if (reason && SV_CountClients() == 0) SV_ScheduleHeartbeat();
}

void SV_ReleaseClient(client_t& client) {
    SV_Netchan_FreeQueue(client);
    SV_StopDownload(client);
}

void SV_ForceSnapshot(client_t& client) {
    client.lastSnapshotTime = Math_WrapSubtract(svs.time, LONG_AGO_MSEC);
}

int SV_CountClients() {
    return static_cast<int>(
        std::ranges::count_if(svs.clients, [](const client_t& client) { return client.state >= CS_CONNECTED; }));
}

int SV_CountHumans() {
    return static_cast<int>(std::ranges::count_if(
        svs.clients, [](const client_t& client) { return client.state >= CS_CONNECTED && !SV_IsBot(client); }));
}

void SV_QueueServerCommand(client_t& client, const char* text) {
    if (client.state < CS_PRIMED) return;

    // Only the first command too many counts: the drop itself queues more.
    if (++client.reliableSequence - client.reliableAcknowledge == MAX_RELIABLE_COMMANDS + 1) {
        PrintPendingCommands(client, text);
        return SV_DropPlayer(client, "Server command overflow");
    }
    Y_strncpyz(client.reliableCommands[client.reliableSequence & RELIABLE_MASK], text);
}

void SV_SendReliableCommand(client_t* client, const char* format, ...) {
    char text[FORMATTED_COMMAND_SIZE];
    va_list arguments;
    va_start(arguments, format);
    const bool isLong = static_cast<size_t>(Com_vsnprintf(text, format, arguments)) >= MAX_STRING_CHARS - 1;
    va_end(arguments);

    if (!client && Cvar_IsOn(com.dedicated) && std::string_view{text}.starts_with("print")) EchoBroadcast(text);
    for (client_t& receiver : client ? std::span{client, 1} : svs.clients)
        if (!isLong || receiver.longCommands) SV_QueueServerCommand(receiver, text);
}

void SV_WritePendingCommands(client_t& client, msg_t& msg) {
    for (int32_t sequence = client.reliableAcknowledge + 1; sequence <= client.reliableSequence; ++sequence) {
        MSG_WriteByte(msg, svc_serverCommand);
        MSG_WriteLong(msg, sequence);
        MSG_WriteString(msg, client.reliableCommands[sequence & RELIABLE_MASK]);
    }
    client.reliableSent = client.reliableSequence;
}
