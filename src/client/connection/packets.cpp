// Packets as they arrive, and the remote console, which needs no connection.
#include <vector>

#include "base/bytes.h"
#include "base/print.h"
#include "client/browser/browser.h"
#include "client/client.h"
#include "client/connection/connection.h"
#include "client/demo/demo.h"
#include "client/messages/messages.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/state.h"

namespace {

// Four bytes for the sequence number or the out-of-band marker, and at least one of content: a
// packet of 4 bytes is dropped, one of 5 is read.
constexpr int SHORTEST_PACKET = sizeof(int32_t) + 1;

bool IsServer(const netadr_t& from) {
    return NET_CompareAdr(from, connection.serverAddress);
}

// The host that last got a remote console command may answer too, even if it isn't the game
// server.
bool MayTalkToUser(const netadr_t& from) {
    return IsServer(from) || NET_CompareAdr(from, cls.rconAddress);
}

// The remote console host gets its echo as well, but only an echo asked for by the server counts
// as a sign of life.
bool HandleEcho(const netadr_t& from) {
    if (MayTalkToUser(from)) NET_OutOfBandPrint(NS_CLIENT, from, "%s", Cmd_Argv(1));
    return IsServer(from);
}

bool HandlePrint(const netadr_t& from, msg_t& message) {
    if (MayTalkToUser(from)) {
        connection.serverMessage = MSG_ReadString(message);
        Com_Printf("%s", connection.serverMessage.c_str());
    }
    // The server also passes the test above, so serverMessage holds the text of this very packet
    // here. Text from the remote console host is shown but can't touch the handshake.
    if (IsServer(from)) CL_HandleServerText(connection.serverMessage);
    return IsServer(from);
}

// Tells whether the packet shows the server to be alive.
bool HandleConnectionless(const netadr_t& from, msg_t& message) {
    MSG_BeginReadingOOB(message);
    MSG_ReadLong(message);
    const char* line = MSG_ReadStringLine(message);
    // The handlers below take their arguments from Cmd_Argv, so this has to come first. Those that
    // are given the message read on behind this line.
    Cmd_TokenizeString(line);
    if (Cvar_IsOn(com.developer)) Com_Printf("CL packet %s: %s\n", NET_AdrToStringWithPort(from), line);

    const std::string_view command = Cmd_Argv(0);
    if (Str_EqualNoCase(command, "challengeResponse")) return CL_HandleChallengeResponse(from);
    if (Str_EqualNoCase(command, "connectResponse")) return CL_HandleConnectResponse(from);
    if (Str_EqualNoCase(command, "echo")) return HandleEcho(from);
    if (Str_EqualNoCase(command, "print")) return HandlePrint(from, message);
    if (Str_EqualNoCase(command, CONNECT_AGAIN)) return CL_HandleConnectAgain(from);

    // Answers for the server browser may come from hosts we aren't connected to, so these branches
    // end in false and don't renew lastPacketTime.
    if (Str_EqualNoCase(command, "infoResponse")) {
        CL_ParseInfoResponse(from, message);
    } else if (Str_EqualNoCase(command, "statusResponse")) {
        CL_ParseStatusResponse(from, message);
    } else if (command.starts_with("getserversExtResponse")) {
        // The addresses follow the name at once, so the first word holds some of them.
        CL_ParseServerList(from, message, true);
    } else if (command.starts_with("getserversResponse")) {
        CL_ParseServerList(from, message, false);
    } else {
        Com_DevPrintf("Unknown connectionless packet command.\n");
    }
    return false;
}

void HandleSequenced(const netadr_t& from, msg_t& message) {
    // The channel is set up by CL_HandleConnectResponse just before the state becomes
    // CONN_CONNECTED. Before that there is no remote address to compare with.
    if (cls.state < CONN_CONNECTED) return;
    if (!NET_CompareAdr(from, connection.channel.remoteAddress)) {
        Com_DevPrintf("%s:sequenced packet without connection\n", NET_AdrToStringWithPort(from));
        return;
    }
    if (!CL_Netchan_Process(connection.channel, message)) return;

    connection.serverMessageSequence = connection.channel.incomingSequence;
    connection.lastPacketTime = cls.realTime;
    // Noted between the channel's header and the parsing, which moves readCount on. The demo
    // recorder needs it to find where the body begins.
    const int bodyStart = message.readCount;
    CL_ParseServerMessage(message);
    CL_AppendDemoMessage(message, bodyStart);
}

// The address is kept in cls, which a disconnect doesn't wipe as it does the connection, so that
// MayTalkToUser still lets a late reply through. While connected, the server takes precedence over
// the cvar.
bool ChooseRconAddress() {
    if (CL_HasServer()) {
        cls.rconAddress = connection.channel.remoteAddress;
        return true;
    }
    if (*cl_vars.rconAddress->text == '\0') {
        Com_Printf("You must either be connected,\nor set the 'rconAddress' cvar\nto issue rcon commands\n");
        return false;
    }
    if (NET_StringToAdr(cl_vars.rconAddress->text, cls.rconAddress, NA_BAD) == ADR_UNRESOLVED) return false;
    if (cls.rconAddress.port == 0) cls.rconAddress.port = Endian_Swap16(DEFAULT_PORT);
    return true;
}

}  // namespace

// The size is tested first because telling the two kinds of packet apart takes the leading four
// bytes. HandleSequenced renews lastPacketTime itself, once the channel accepts the packet; for
// the other kind the handler's answer decides.
void CL_PacketEvent(const netadr_t& from, msg_t& message) {
    if (message.curSize < SHORTEST_PACKET) {
        Com_DevPrintf("%s: Runt packet\n", NET_AdrToStringWithPort(from));
    } else if (!NET_IsOutOfBand(MSG_Bytes(message))) {
        HandleSequenced(from, message);
    } else if (HandleConnectionless(from, message)) {
        connection.lastPacketTime = cls.realTime;
    }
}

void CL_Rcon_f() {
    const std::string password = cl_vars.rconPassword->text;
    if (password.empty()) {
        Com_Printf("You must set 'rconpassword' before\nissuing an rcon command.\n");
        return;
    }
    if (!ChooseRconAddress()) return;

    // The rest of the line goes out as typed, with its quotes.
    const char* line = Str_SkipChars(Cmd_RawText(), " \t");
    // Steps over the command's own name: from rcon say "a b" it leaves say "a b", quotes included.
    const char* rest = Cmd_Argc() > 1 ? Str_SkipFields(line, 1, " \t") : "";
    // A password with a space is quoted so that it arrives as one word: two words is sent as "two
    // words".
    const char* quote = password.find(' ') == std::string::npos ? "" : "\"";

    std::vector<uint8_t> packet;
    Bytes_AppendRecord(packet, OUT_OF_BAND_MARKER);
    Bytes_Append(packet, Bytes_OfText(Str_FormatTemp("rcon %s%s%s %s", quote, password.c_str(), quote, rest)));
    // The receiver reads the command as a string, which needs its closing zero.
    packet.push_back('\0');
    NET_SendPacket(NS_CLIENT, packet, cls.rconAddress);
}
