// The two questions that lead to a channel: "getchallenge" and "connect".
#include <cstring>

#include "base/bytes.h"
#include "base/print.h"
#include "client/connection/connection.h"
#include "client/input/user_commands.h"
#include "client/state.h"
#include "common/state.h"

namespace {

constexpr int RESEND_MSEC = 3000;
constexpr const char* GAME_NAME = "Voxar3Arena";
constexpr std::string_view REFUSED_CHALLENGE = "Incorrect challenge, please reconnect.\n";

// Anyone may send the refusal in the server's name, so it can keep a client from joining only this often. A
// challenge kept longer than a server holds one has lapsed, as it does for a client waiting at a full server, and its
// refusal is believed however many came before: a forged one cannot stop a join, which takes a round trip.
constexpr int MAX_HANDSHAKE_RESTARTS = 3;
constexpr int LAPSED_CHALLENGE_MSEC = 30000;

// Beyond this the keys of the handshake might not fit behind the user info.
constexpr size_t ROOMY_USERINFO_LENGTH = 947;

std::string AnnouncedProtocol() {
    if (com.protocol->intValue != PROTOCOL_LEGACY) return com.protocol->text;
    return std::to_string(connection.compat ? PROTOCOL_LEGACY : PROTOCOL_CURRENT);
}

bool AddHandshakeKeys(std::span<char> info) {
    if (std::strlen(info.data()) > MAX_USERINFO_LENGTH) return false;

    const std::pair<const char*, std::string> pairs[] = {
        {"protocol", AnnouncedProtocol()},
        {"yport", std::to_string(Cvar_GetIntegerValue("net_yport"))},
        {"challenge", std::to_string(connection.challenge)},
        {"client", ENGINE_TITLE},
    };
    bool complete = true;
    for (const auto& [key, value] : pairs)
        complete &= Info_SetValueForKey(info.first(MAX_USERINFO_LENGTH + 1), key, value.c_str());
    return complete;
}

void SendConnectRequest() {
    char info[INFO_STRING_SIZE];
    bool truncated = false;
    Y_strncpyz(info, Cvar_InfoString(CVAR_USERINFO, &truncated));
    if (std::strlen(info) > ROOMY_USERINFO_LENGTH) {
        for (const char* key : {"xp_name", "xp_country"}) truncated |= Info_DeleteKey(info, key) > 0;
    }

    const bool complete = AddHandshakeKeys(info);
    if (!complete) Com_Printf("^3WARNING: oversize userinfo, you might be not able to join remote server!\n");
    NET_OutOfBandCompressed(NS_CLIENT, connection.serverAddress, Bytes_OfText(Str_FormatTemp("connect \"%s\"", info)));
    connection.connectSent = true;

    // What was left out follows as a reliable command.
    Cvar_ClearModifiedFlags(CVAR_USERINFO);
    if (truncated || !complete) Cvar_MarkModifiedFlags(CVAR_USERINFO);
}

// A server that names no protocol is an old one.
bool ServerIsLegacy(std::string_view protocolText) {
    if (protocolText.empty()) return true;

    const int protocol = Str_ToInt(protocolText);
    if (protocol != PROTOCOL_LEGACY && protocol != PROTOCOL_CURRENT) {
        Com_Printf("^3Warning: Server reports protocol version %d, we have %d. Trying legacy protocol %d.\n", protocol,
                   PROTOCOL_CURRENT, PROTOCOL_LEGACY);
    }
    return protocol != PROTOCOL_CURRENT;
}

bool IsOurChallenge(std::string_view text) {
    return !text.empty() && Str_ToInt(text) == connection.challenge;
}

// Null when the answer is good.
const char* FaultOfConnectResponse(const netadr_t& from) {
    if (cls.state > CONN_CHALLENGING) return "Dup connect received. Ignored.\n";
    if (cls.state != CONN_CHALLENGING) return "connectResponse packet while not connecting. Ignored.\n";
    if (!NET_CompareAdr(from, connection.serverAddress)) return "connectResponse from wrong address. Ignored.\n";
    if (connection.compat) return nullptr;
    if (*Cmd_Argv(1) == '\0') return "Bad connectResponse received. Ignored.\n";
    return IsOurChallenge(Cmd_Argv(1)) ? nullptr : "ConnectResponse with bad challenge received. Ignored.\n";
}

}  // namespace

void CL_MakeHandshakeDue() {
    connection.connectTime = Math_WrapSubtract(cls.realTime, RESEND_MSEC);
    connection.connectPacketCount = 0;
}

void CL_ResendHandshake() {
    if (connection.playback.active || (cls.state != CONN_CONNECTING && cls.state != CONN_CHALLENGING)) return;
    if (CL_TimeSince(connection.connectTime) < RESEND_MSEC) return;

    connection.connectTime = cls.realTime;
    ++connection.connectPacketCount;
    if (cls.state == CONN_CONNECTING) {
        NET_OutOfBandPrint(NS_CLIENT, connection.serverAddress, "getchallenge %d %s", connection.challenge, GAME_NAME);
    } else {
        SendConnectRequest();
    }
}

bool CL_HandleChallengeResponse(const netadr_t& from) {
    if (cls.state != CONN_CONNECTING) {
        Com_DevPrintf("Unwanted challenge response received. Ignored.\n");
        return false;
    }

    // A server with several addresses may answer from another one, and then proves itself by our challenge.
    const bool legacy = ServerIsLegacy(Cmd_Argv(3));
    const bool echoed = IsOurChallenge(Cmd_Argv(2));
    if (legacy && !echoed && !NET_CompareAdr(from, connection.serverAddress)) {
        Com_DevPrintf("Challenge response received from unexpected source. Ignored.\n");
        return false;
    }
    if (!legacy && !echoed) {
        Com_Printf("Bad challenge for challengeResponse. Ignored.\n");
        return false;
    }

    cls.state = CONN_CHALLENGING;
    connection.compat = legacy;
    connection.challenge = Str_ToInt(Cmd_Argv(1));
    connection.challengeTime = cls.realTime;
    connection.connectSent = false;
    connection.serverAddress = from;
    CL_MakeHandshakeDue();
    Com_DevPrintf("challengeResponse: %d\n", connection.challenge);
    return true;
}

bool CL_HandleConnectResponse(const netadr_t& from) {
    if (const char* fault = FaultOfConnectResponse(from)) {
        Com_Printf("%s", fault);
        return false;
    }
    Netchan_Setup(NS_CLIENT, connection.channel, from, Cvar_GetIntegerValue("net_yport"), connection.challenge,
                  connection.compat);
    cls.state = CONN_CONNECTED;
    CL_MakePacketDue();
    return true;
}

void CL_HandleServerText(std::string_view text) {
    if (cls.state != CONN_CHALLENGING || text != REFUSED_CHALLENGE) return;

    // The text names no challenge, so only a request for a slot can have earned it.
    const bool lapsed = CL_TimeSince(connection.challengeTime) >= LAPSED_CHALLENGE_MSEC;
    if (!connection.connectSent || (connection.handshakeRestarts >= MAX_HANDSHAKE_RESTARTS && !lapsed)) {
        Com_DevPrintf("Challenge refusal that answers no request, or one too many. Ignored.\n");
        return;
    }
    ++connection.handshakeRestarts;
    cls.state = CONN_CONNECTING;
    Com_RandomBytes(Bytes_OfWritableRecord(connection.challenge));
    connection.connectSent = false;
    connection.connectTime = cls.realTime;
}
