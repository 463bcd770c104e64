// Getting to a server, talking to it, and leaving it.
#pragma once

#include <cstddef>
#include <string_view>

#include "network/channel.h"

constexpr const char* LOCAL_SERVER_NAME = "localhost";

// The longest user info that fits into the line that carries it.
constexpr size_t MAX_USERINFO_LENGTH = 1011;

void CL_Connect_f();
void CL_Reconnect_f();
void CL_Disconnect_f();
void CL_ForwardToServer_f();
void CL_Rcon_f();

// Sets cl_guid from this run's random identity, and from the server's address when cl_guidServerUniq asks for that.
void CL_UpdateIdentity(const netadr_t* server);

// Leaves the server, frees its level and opens the main menu.
void CL_DisconnectToMenu();

// Repeats the current request of the handshake every three seconds, or at once after CL_MakeHandshakeDue.
void CL_ResendHandshake();
void CL_MakeHandshakeDue();

// The server's answers, already tokenized. Each tells whether it was accepted.
bool CL_HandleChallengeResponse(const netadr_t& from);
bool CL_HandleConnectResponse(const netadr_t& from);

// The server let the slot go before it heard from us: the handshake starts over, when the text names this
// connection's challenge and comes from its server while we wait for the game state.
bool CL_HandleConnectAgain(const netadr_t& from);

// A text that the server printed. One that refuses the challenge, which the server no longer knows (it restarted, or
// the answer was damaged), starts the handshake over at its usual pace: when it follows a request for a slot made
// with that challenge, and, since anybody can send it, at most a few times for each connect command unless the
// challenge has been kept longer than a server holds one.
void CL_HandleServerText(std::string_view text);

// Queues a command that is sent until it is acknowledged. Too many waiting is a drop error; the farewell has one more.
void CL_AddReliableCommand(std::string_view command, bool isDisconnect = false);

// Tells the server that the client is leaving, often enough for one packet to arrive.
void CL_SendDisconnect();

// Proves to a pure server which archives are in use. Nothing is sent to any other, or for a demo.
void CL_SendPureChecksums();

// Netchan_Transmit and Netchan_Process with the mask of protocol 68. An overflowed message is a drop error.
void CL_Netchan_Transmit(netchan_t& channel, msg_t& message);
bool CL_Netchan_Process(netchan_t& channel, msg_t& message);
