// The least of a client: it keeps what the server tells it, and acknowledges that. A malformed message throws.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "abi/entity.h"
#include "abi/level.h"
#include "abi/player.h"
#include "network/channel.h"
#include "network/protocol.h"

using entityMap_t = std::map<int, entityState_t>;

struct peerSnapshot_t {
    int32_t sequence = 0;
    int time = 0;
    int baseAge = 0;
    int flags = SNAPFLAG_NOT_ACTIVE;
    std::vector<uint8_t> hiddenAreas;
    playerState_t player = {};
    entityMap_t entities;
};

class TestPeer {
public:
    void Receive(std::span<const uint8_t> packet);

    // Sends its unacknowledged commands and, with a game state, a move.
    void Send();

    // The same head, before a body that the test writes.
    msg_t BeginMessage(std::span<uint8_t> storage) const;
    void Transmit(msg_t& msg);

    bool IsPlaying() const { return !(snapshot.flags & SNAPFLAG_NOT_ACTIVE); }
    bool AllAcknowledged() const { return commandsAcknowledged == std::ssize(commands); }

    // The server's commands, one to a line.
    std::string Heard() const;

    netchan_t channel;
    bool silent = false;
    bool deaf = false;
    bool loading = false;  // it sends no moves

    std::vector<std::string> commands;  // append to send
    int32_t commandsAcknowledged = 0;
    int32_t serverCommandSequence = 0;
    usercmd_t move = {};

    int gamestates = 0;
    int clientNum = -1;
    int32_t serverId = 0;
    int32_t checksumFeed = 0;
    std::map<int, std::string> configstrings;
    peerSnapshot_t snapshot;
    int snapshots = 0;
    size_t bytesReceived = 0;

    std::vector<uint8_t> download;
    std::string downloadError;
    bool downloadEnded = false;

private:
    void ReadServerCommand(msg_t& msg);
    void ReadGamestate(msg_t& msg);
    void ReadSnapshot(msg_t& msg);
    void ReadDownload(msg_t& msg);
    void SetConfigstring(int index, const std::string& text);
    const std::string& LastServerCommand() const;

    std::map<int32_t, std::string> serverCommands_;
    std::string pieces_;
    entityMap_t baselines_;
    std::array<peerSnapshot_t, PACKET_BACKUP> history_;
    int nextBlock_ = 0;
};
