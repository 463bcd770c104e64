// The commands that begin a connection.
#include "base/bytes.h"
#include "base/hash.h"
#include "base/path.h"
#include "base/print.h"
#include "client/client.h"
#include "client/connection/connection.h"
#include "client/console/console.h"
#include "client/input/keys.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/state.h"

namespace {

constexpr std::string_view LINK_PREFIX = "velkor:/";
constexpr size_t IDENTITY_BYTES = 34;

// An unknown option only draws a warning. NA_BAD is also what CL_Connect_f uses when no option was
// typed, so the connect goes on with no family chosen.
netadrtype_t FamilyOfOption(std::string_view option) {
    if (option == "-4") return NA_IP;
    if (option == "-6") return NA_IP6;
    Com_Printf("^3warning: only -4 or -6 as address type understood.\n");
    return NA_BAD;
}

// A link such as "velkor://host:port/" names a server too.
std::string ServerOfLink(std::string_view link) {
    link = link.substr(0, MAX_OS_PATH - 1);
    if (Str_StartsWithNoCase(link, LINK_PREFIX)) link.remove_prefix(LINK_PREFIX.size());
    while (link.starts_with('/')) link.remove_prefix(1);
    if (link.ends_with('/')) link.remove_suffix(1);
    return std::string{link};
}

// Takes down the local server and then the client's connection. It wipes the connection record, so
// BeginHandshake has to come after it and callers must copy what they still need beforehand.
void LeaveCurrentGame(std::string_view nextServer) {
    Cvar_Set("ui_singlePlayerActive", "0");
    connection.serverMessage.clear();

    if (Cvar_IsOn(com.sv_running) && nextServer == LOCAL_SERVER_NAME) cl_hooks.shutdownServer("Server quit");
    Cvar_Set("sv_killserver", "1");
    // The frame run here lets the server side see sv_killserver before the client disconnects.
    cl_hooks.runServerFrame(0);

    // RestoreGameDirectory takes this flag back during the disconnect below. It keeps the saved
    // game directory for a later disconnect, so the file system isn't switched back on the way to
    // another server.
    cls.noGameRestart = true;
    CL_DisconnectIfRunning(true);
    Con_Close();
}

void BeginHandshake(const std::string& name, netadr_t address) {
    // Ports are kept in network byte order, hence the swap. The default goes in first, so the
    // printed address and the salt of cl_guid both contain the final port.
    if (address.port == 0) address.port = Endian_Swap16(DEFAULT_PORT);
    cls.serverName = name;
    connection.serverAddress = address;
    Com_Printf("%s resolved to %s\n", name.c_str(), NET_AdrToStringWithPort(address));
    CL_UpdateIdentity(&address);

    if (NET_IsLoopbackAdr(address)) {
        // A loopback server needs no "getchallenge": starting in this state makes
        // CL_ResendHandshake send "connect" straight away.
        cls.state = CONN_CHALLENGING;
    } else {
        cls.state = CONN_CONNECTING;
        // The server has to echo this number, which CL_HandleChallengeResponse compares before it
        // takes over the server's own challenge.
        Com_RandomBytes(Bytes_OfWritableRecord(connection.challenge));
    }
    connection.connectSent = false;
    connection.handshakeRestarts = 0;
    Key_SetCatcher(0);
    CL_MakeHandshakeDue();
}

}  // namespace

// Everything that can fail is checked before LeaveCurrentGame, so a mistyped address leaves the
// present game running.
void CL_Connect_f() {
    const int count = Cmd_Argc();
    if (count != 2 && count != 3) {
        Com_Printf("usage: connect [-4|-6] <server>\n");
        return;
    }
    const netadrtype_t family = count == 3 ? FamilyOfOption(Cmd_Argv(1)) : NA_BAD;
    const std::string name = ServerOfLink(Cmd_Argv(count - 1));
    if (name.empty()) return;

    netadr_t address;
    if (NET_StringToAdr(name.c_str(), address, family) == ADR_UNRESOLVED) {
        Com_Printf("^3Bad server address - %s\n", name.c_str());
        return;
    }

    // Of a link only the server is kept, since "//" would begin a comment when the line is run again.
    std::string arguments = Cmd_ArgsFrom(1);
    if (arguments.find("//") != std::string::npos) arguments = count == 3 ? Cmd_Argv(1) + (' ' + name) : name;

    LeaveCurrentGame(name);
    BeginHandshake(name, address);
    Cvar_Set("cl_reconnectArgs", arguments.c_str());
    Cvar_Set("cl_currentServerAddress", name.c_str());
}

void CL_Reconnect_f() {
    const std::string_view arguments = cl_vars.reconnectArgs->text;
    if (arguments.empty() || Str_EqualNoCase(arguments, LOCAL_SERVER_NAME)) return;

    Cvar_Set("ui_singlePlayerActive", "0");
    // Goes through the command buffer so that the stored text is split into words again, with its
    // option if it has one.
    Cbuf_AddText(Str_FormatTemp("connect %s\n", cl_vars.reconnectArgs->text));
}

bool CL_HandleConnectAgain(const netadr_t& from) {
    const std::string_view challenge = Cmd_Argv(1);
    // The state must be exactly CONN_CONNECTED, since a later one means that the game state is
    // already on its way or here. An empty argument is refused before it is parsed, so a missing
    // number can't count as a match.
    if (cls.state != CONN_CONNECTED || connection.playback.active ||
        !NET_CompareAdr(from, connection.channel.remoteAddress) || challenge.empty() ||
        Str_ToInt(challenge) != connection.challenge) {
        Com_DevPrintf("%s without a connection that it names. Ignored.\n", CONNECT_AGAIN);
        return false;
    }

    Com_Printf("The server gave up waiting for us. Connecting again.\n");
    // Both are copies because the disconnect in LeaveCurrentGame clears the connection record,
    // address included.
    const std::string name = cls.serverName;
    const netadr_t address = connection.serverAddress;
    LeaveCurrentGame(name);
    BeginHandshake(name, address);
    return true;
}

void CL_UpdateIdentity(const netadr_t* server) {
    // Drawn once, at the first call, and kept until the program ends, so the same salt gives the
    // same cl_guid every time.
    static const auto identity = [] {
        std::array<uint8_t, IDENTITY_BYTES> bytes;
        Com_RandomBytes(bytes);
        return bytes;
    }();

    // The port is part of the salt, so two servers on one host see different ids.
    const char* salt = server && Cvar_IsOn(cl_vars.guidServerUniq) ? NET_AdrToStringWithPort(*server) : "";
    Cvar_Set("cl_guid", Com_MD5Buffers(identity, Bytes_OfText(salt)).c_str());
}
