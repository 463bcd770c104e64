// The client's end of the channel, and the commands that it sends reliably.
#include "base/error.h"
#include "base/print.h"
#include "client/client.h"
#include "client/connection/connection.h"
#include "client/input/user_commands.h"
#include "client/state.h"
#include "common/state.h"
#include "filesystem/pure.h"

namespace {

constexpr size_t MAX_CHECKSUM_COMMAND = 1022;
constexpr std::string_view USERINFO_COMMAND = "userinfo";  // only the engine may send it

// The key is made of what the message itself begins with, which stays readable.
void MaskOutgoing(msg_t message) {
    MSG_BeginReading(message);
    const int32_t serverId = MSG_ReadLong(message);
    const int32_t messageAcknowledge = MSG_ReadLong(message);
    const int32_t commandAcknowledge = MSG_ReadLong(message);
    Netchan_ApplyLegacyMask(MSG_Bytes(message), CLIENT_MASK_START, connection.challenge ^ serverId ^ messageAcknowledge,
                            connection.serverCommands.Text(commandAcknowledge));
}

void UnmaskIncoming(msg_t message, int32_t sequence) {
    // Worked out before the read below, which moves readCount. The key uses the text of our own
    // command that the server last acknowledged, so that text must still be in the ring.
    const int start = message.readCount + SERVER_MASK_START;
    MSG_UseHuffman(message);
    const int32_t commandAcknowledge = MSG_ReadLong(message);
    Netchan_ApplyLegacyMask(MSG_Bytes(message), start, connection.challenge ^ sequence,
                            connection.reliableCommands.Text(commandAcknowledge));
}

}  // namespace

void CL_Netchan_Transmit(netchan_t& channel, msg_t& message) {
    // The end mark is written before the overflow test, so that a message with no room for it is
    // caught too.
    MSG_WriteByte(message, clc_EOF);
    if (message.overflowed) {
        // Leaving must succeed, with or without a farewell.
        if (CL_HasServer()) cls.state = CONN_CONNECTING;
        if (cls.disconnecting) return;
        Com_Error(ERROR_DROP, "%s: message overflowed", "CL_Netchan_Transmit");
    }
    // Masking comes after the last write, so that it covers the end mark. A message no longer than
    // the readable beginning has nothing to mask.
    if (channel.compat && message.curSize > CLIENT_MASK_START) MaskOutgoing(message);

    Netchan_Transmit(channel, MSG_Bytes(message));
    // All fragments go out at once, not one per frame.
    while (channel.unsentFragments) {
        Com_DevPrintf("^3%s: unsent fragments\n", "CL_Netchan_Transmit");
        Netchan_TransmitNextFragment(channel);
    }
}

bool CL_Netchan_Process(netchan_t& channel, msg_t& message) {
    if (!Netchan_Process(channel, message)) return false;
    // The key needs the sequence number of this very packet, which Netchan_Process stores in the
    // channel, so unmasking cannot come first.
    if (channel.compat) UnmaskIncoming(message, channel.incomingSequence);
    return true;
}

void CL_AddReliableCommand(std::string_view command, bool isDisconnect) {
    if (connection.serverAddress.type == NA_BAD) return;

    commandRing_t& ring = connection.reliableCommands;
    // Counts the commands not yet acknowledged. A disconnect may go one beyond the limit, so that
    // a full ring does not keep the client from leaving.
    if (ring.sequence - connection.reliableAcknowledge >= MAX_RELIABLE_COMMANDS + (isDisconnect ? 1 : 0)) {
        // Raising another error while one is being handled, or while leaving, would start the
        // clean-up again, so the command is dropped.
        if (com.errorEntered || cls.disconnecting) return;
        Com_Error(ERROR_DROP, "Client command overflow");
    }
    // The sequence is raised first: command n lies in the slot for n, and `sequence` is the number
    // of the newest.
    Y_strncpyz(ring.Slot(++ring.sequence), command);
}

void CL_SendDisconnect() {
    CL_AddReliableCommand("disconnect", true);
    CL_SendPacketNow(REPEATS_OF_URGENT_PACKET);
}

void CL_SendPureChecksums() {
    if (!connection.pureServer || connection.playback.active) return;

    const std::string prefix = Str_Format("cp %d ", cl.serverId);
    // The prefix counts towards the limit: "cp 12345 " takes 9 characters and leaves 1013 for the
    // list.
    CL_AddReliableCommand(prefix + FS_PureChecksumList(MAX_CHECKSUM_COMMAND - prefix.size()));
}

void CL_ForwardToServer_f() {
    if (cls.state != CONN_ACTIVE || connection.playback.active) {
        Com_Printf("Not connected to a server.\n");
        return;
    }
    if (Cmd_Argc() > 1 && Cmd_Argv(1) != USERINFO_COMMAND) CL_AddReliableCommand(Cmd_ArgsFrom(1));
}

void CL_ForwardCommandToServer(const char* line) {
    const std::string_view command = Cmd_Argv(0);
    // The release half of a button command is dropped without a word, while its "+" half is
    // reported as unknown below.
    if (command.starts_with('-') || command == USERINFO_COMMAND) return;

    if (connection.playback.active || cls.state < CONN_CONNECTED || command.starts_with('+')) {
        Com_Printf("Unknown command \"%s^7\"\n", Cmd_Argv(0));
        return;
    }
    // With arguments the line goes out as typed, which keeps its quotes; a lone command is sent as
    // the bare word.
    CL_AddReliableCommand(Cmd_Argc() > 1 ? line : command);
}
