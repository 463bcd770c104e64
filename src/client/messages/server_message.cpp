// A message's operations, and the commands among them.
#include <iterator>

#include "base/error.h"
#include "base/print.h"
#include "client/client.h"
#include "client/downloads/downloads.h"
#include "client/messages/messages.h"
#include "client/modules/modules.h"
#include "client/state.h"
#include "client/variables.h"

namespace {

constexpr const char* OPERATION_NAMES[] = {
    "svc_bad",      "svc_nop",      "svc_gamestate", "svc_configstring", "svc_baseline", "svc_serverCommand",
    "svc_download", "svc_snapshot", "svc_EOF",       "svc_voipSpeex",    "svc_voipOpus",
};

void ShowOperation(const msg_t& message, int operation) {
    if (operation == svc_EOF) {
        CL_ShowNet(message, "END OF MESSAGE");
    } else if (operation >= 0 && operation < std::ssize(OPERATION_NAMES)) {
        CL_ShowNet(message, OPERATION_NAMES[operation]);
    } else if (cl_vars.shownet->intValue >= SHOWNET_OPERATIONS) {
        Com_Printf("%3i:BAD CMD %i\n", message.readCount - 1, operation);
    }
}

// An acknowledgement of what the ring does not hold must not make the client send stale slots.
void ReadAcknowledge(msg_t& message) {
    const int32_t latest = connection.reliableCommands.sequence;
    const int32_t acknowledge = MSG_ReadLong(message);
    const bool plausible = acknowledge >= latest - MAX_RELIABLE_COMMANDS && acknowledge <= latest;
    connection.reliableAcknowledge = plausible ? acknowledge : latest;
}

// The module runs commands with its snapshots, so it would never see a farewell that comes before the first: on the
// whole way from the connection to the first snapshot, the engine listens. Only a client that has left for a web
// transfer hears its own farewell answered.
bool EngineMustWatchForDisconnect() {
    if (connection.download.disconnectedForHttp) return false;
    return cls.state >= CONN_CONNECTED && cls.state <= CONN_PRIMED;
}

bool HandleEarlyDisconnect(const char* command) {
    Cmd_TokenizeString(command);
    if (!Str_EqualNoCase(Cmd_Argv(0), "disconnect")) return false;

    const std::string reason =
        Cmd_Argc() > 1 ? Str_Format("Server disconnected: %s", Cmd_Argv(1)) : "Server disconnected.";
    Cvar_Set("com_errorMessage", reason.c_str());
    Com_Printf("%s\n", reason.c_str());
    if (!CL_DisconnectIfRunning(true)) CL_FlushMemory();
    return true;
}

void ParseServerCommand(msg_t& message) {
    commandRing_t& ring = connection.serverCommands;
    const int32_t sequence = MSG_ReadLong(message);
    const char* text = MSG_ReadString(message);
    if (cl_vars.shownet->intValue >= SHOWNET_DETAILS) Com_Printf(" %3i(%3i) %s\n", sequence, ring.sequence, text);
    if (sequence <= ring.sequence) return;

    ring.sequence = sequence;
    Y_strncpyz(ring.Slot(sequence), text);
    connection.serverCommandApplied[sequence & RELIABLE_MASK] = false;

    if (EngineMustWatchForDisconnect() && HandleEarlyDisconnect(text)) return;
    connection.messageContent |= MESSAGE_COMMAND;
}

// False when the message ends here.
bool ParseOperation(msg_t& message) {
    const int operation = MSG_ReadByte(message);
    if (MSG_IsPastEnd(message)) Com_Error(ERROR_DROP, "CL_ParseServerMessage: read past end of server message");

    ShowOperation(message, operation);
    switch (operation) {
    case svc_EOF: return false;
    case svc_nop: return true;
    case svc_serverCommand: ParseServerCommand(message); return true;
    case svc_gamestate: CL_ParseGamestate(message); return true;
    case svc_snapshot: CL_ParseSnapshot(message); return true;
    case svc_download: return !connection.playback.active && CL_ParseDownload(message);
    case svc_voipSpeex:
    case svc_voipOpus: connection.recording.fitsLegacy = false; return false;
    default: Com_Error(ERROR_DROP, "CL_ParseServerMessage: Illegible server message");
    }
}

}  // namespace

void CL_ShowNet(const msg_t& message, const char* name) {
    if (cl_vars.shownet->intValue >= SHOWNET_OPERATIONS) Com_Printf("%3i:%s\n", message.readCount - 1, name);
}

void CL_ParseServerMessage(msg_t& message) {
    if (cl_vars.shownet->intValue == SHOWNET_SIZES) Com_Printf("%i ", message.curSize);
    if (cl_vars.shownet->intValue >= SHOWNET_OPERATIONS) Com_Printf("------------------\n");

    connection.messageContent = 0;
    MSG_UseHuffman(message);
    ReadAcknowledge(message);

    // An operation may end the connection, and the rest of the message with it.
    while (CL_HasServer() && ParseOperation(message)) {
    }
}
