// The life of a client slot between the connect request and the drop, and the commands that pass both ways.
#pragma once

#include <span>
#include <string_view>

#include "network/message.h"
#include "server/client_slot.h"

// The modules that a pure server vouches for.
constexpr const char* CGAME_IMAGE = "vm/cgame.yvm";
constexpr const char* UI_IMAGE = "vm/ui.yvm";

// Sends the configstrings and the baselines, which makes the client CS_PRIMED.
void SV_SendClientGameState(client_t& client);

// How many more bytes the game state could take.
int SV_GamestateRoom();

// Makes the client CS_ACTIVE. `command` may be null.
void SV_EnterWorld(client_t& client, const usercmd_t* command);

// Tells the game module and, unless `reason` is null, all clients. A bot's slot is free at once.
void SV_DropPlayer(client_t& client, const char* reason);

// Frees the messages and the download that the record owns.
void SV_ReleaseClient(client_t& client);

// Makes the client's next snapshot due now.
void SV_ForceSnapshot(client_t& client);

// How many clients are at least CS_CONNECTED; and how many of those are no bots.
int SV_CountClients();
int SV_CountHumans();

// Derives the rate and the snapshot interval from the user info; with `updateUserinfo` also the name and the server's
// own keys. It may drop the client.
void SV_ApplyUserinfo(client_t& client, bool updateUserinfo, bool runFilter);

// Copies a user info that came from a client, in a form that every reader takes the same way.
void SV_CopyUserinfo(std::span<char> userinfo, std::string_view received);

// Sets "ip" and "tld", whatever the client said; false when they do not fit.
bool SV_SetServerKeys(std::span<char> userinfo, const netadr_t& address, const char* tld);

// For the game module. Null is "". A bad number is a drop error, as an empty buffer is.
void SV_SetUserinfo(int clientNum, const char* text);
void SV_GetUserinfo(int clientNum, std::span<char> buffer);

// Queues a reliable command. A client that has fallen too far behind is dropped.
void SV_QueueServerCommand(client_t& client, const char* text);

// The same with a format, and for all clients when `client` is null.
[[gnu::format(NEMRA_PRINTF, 2, 3)]] void SV_SendReliableCommand(client_t* client, const char* format, ...);

// The commands that the client has not acknowledged, which from now on count as sent.
void SV_WritePendingCommands(client_t& client, msg_t& msg);

// One message that the channel has accepted.
void SV_ParseClientMessage(client_t& client, msg_t& msg);

// Runs a command of the client's, or hands it to the game module. False when it came too soon and must come again.
bool SV_RunClientCommand(client_t& client, const char* text);

// Stores the command and, for an active client, has the game module think.
void SV_RunUserCommand(client_t& client, const usercmd_t& command);

// The cp command: the client's proof that it uses the server's archives. One that fails is dropped.
void SV_VerifyPaks(client_t& client);

// Whether another game state must wait, for the limit or for the last one to leave; if not, one is counted.
bool SV_GamestateLimitExceeded(client_t& client);
