// Finding servers: the masters' list, the LAN scan, pings for the browser's entries, and a server's full status.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "client/browser/server_lists.h"
#include "network/message.h"

// The console commands.
void CL_LocalServers_f();
void CL_GlobalServers_f();
void CL_Ping_f();
void CL_ServerStatus_f();

// The answers, as CL_PacketEvent hands them on with the first line read. None is an error.
void CL_ParseServerList(const netadr_t& from, msg_t& message, bool extended);
void CL_ParseInfoResponse(const netadr_t& from, msg_t& message);
void CL_ParseStatusResponse(const netadr_t& from, msg_t& message);

// Puts an info string (or only the ping, for a null one) into an entry, or into every listed entry of the address.
void CL_FillServerEntry(browserServer_t& server, const char* info, int ping);
void CL_FillServerEntries(const netadr_t& address, const char* info, int ping);

// For the user-interface module. A slot number outside 0..31 or not in use gives empty texts and a time of 0.
void CL_GetPing(int number, std::string& address, int& time);
std::string CL_GetPingInfo(int number);
void CL_ClearPing(int number);
int CL_GetPingQueueCount();

// The server named by the last argument of `ping` or `serverstatus`, with an address family chosen by "-4" or "-6"
// before it in a three-argument call. Nothing for a name that does not resolve.
std::optional<netadr_t> CL_ResolveServerArgument();

// Pings the visible entries of a list that have no ping yet. True while there is more to come.
bool CL_UpdateVisiblePings(int source);

// Asks a server for its status and gives 1 when the answer is in `text`. A null address forgets every answer; a null
// text only marks the address's answer taken.
int CL_ServerStatus(const char* address, std::string* text);
