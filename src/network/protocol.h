// What server and client agree on above the channel.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

constexpr int PROTOCOL_CURRENT = 71;
constexpr int PROTOCOL_LEGACY = 68;  // no check value, and masked payloads

constexpr uint16_t MASTER_PORT = 27950;

// Both sides keep rings of this many messages and reliable commands; a slot is the sequence number and the mask.
constexpr int PACKET_BACKUP = 32;
constexpr int PACKET_MASK = PACKET_BACKUP - 1;
constexpr int MAX_RELIABLE_COMMANDS = 64;
constexpr int RELIABLE_MASK = MAX_RELIABLE_COMMANDS - 1;

constexpr int MAX_PACKET_USERCMDS = 32;

// The level that a client names while it holds no game state of the server's, as every peer does before its first:
// a server never gives its own level this id.
constexpr int32_t NO_SERVER_ID = 0;

// The connectionless word by which a server tells a client that its slot was let go before the client was heard,
// followed by the challenge of that connection: the client starts the handshake over.
constexpr const char* CONNECT_AGAIN = "connectAgain";

// How much of the last acknowledged server command goes into the key of user commands.
constexpr int USERCMD_KEY_TEXT_LENGTH = 32;

enum svc_ops_t : int {
    svc_bad,
    svc_nop,
    svc_gamestate,
    svc_configstring,
    svc_baseline,
    svc_serverCommand,
    svc_download,
    svc_snapshot,
    svc_EOF,
    svc_voipSpeex,
    svc_voipOpus,
};

enum clc_ops_t : int { clc_move = 2, clc_moveNoDelta, clc_clientCommand, clc_EOF };

// The bytes at the start of a payload that the legacy protocol leaves unmasked.
constexpr int SERVER_MASK_START = 4;
constexpr int CLIENT_MASK_START = 12;

// Masks or unmasks `message` from byte `start` on with a key that runs through the text of a reliable command.
void Netchan_ApplyLegacyMask(std::span<uint8_t> message, int start, int32_t key, std::string_view text);
