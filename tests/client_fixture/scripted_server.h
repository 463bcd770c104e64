// The other end of the loopback channel, with every message written by the test.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "abi/entity.h"
#include "abi/player.h"
#include "network/channel.h"
#include "network/protocol.h"

using configstrings_t = std::map<int, std::string>;

struct testSnapshot_t {
    int32_t serverTime = 0;
    std::vector<entityState_t> entities;  // in rising order
    playerState_t player = {};
    int32_t flags = 0;
    int32_t messageNum = 0;  // set when it is sent
};

struct clientPacket_t {
    int move = 0;  // clc_move, clc_moveNoDelta, or 0 without user commands
    std::vector<usercmd_t> commands;
};

// The operations of a message.
void Test_WriteGamestate(msg_t& message, const configstrings_t& configstrings,
                         const std::vector<entityState_t>& baselines = {}, int32_t commandSequence = 0);
void Test_WriteCommand(msg_t& message, int32_t sequence, const std::string& text);

// Hands the client a connectionless packet.
void Test_SendOutOfBand(const netadr_t& from, const std::string& text);

class ScriptedServer {
public:
    static constexpr int32_t CLIENT_NUMBER = 3;
    static constexpr int32_t CHECKSUM_FEED = 0x1234;

    // Takes the client through "connect localhost" as far as CONN_CONNECTED; and on to CONN_ACTIVE.
    void Accept();
    void StartGame(const configstrings_t& configstrings = {}, const std::vector<entityState_t>& baselines = {});

    // Each is one message, which the client reads at once. `write` comes between the acknowledge and the end mark.
    void Send(const std::function<void(msg_t&)>& write);
    void SendGamestate(const configstrings_t& configstrings, const std::vector<entityState_t>& baselines = {});
    void SendCommand(const std::string& text);
    testSnapshot_t SendSnapshot(testSnapshot_t snapshot, const testSnapshot_t* base = nullptr);

    // Uses up sequence numbers, as lost messages do.
    void Lose(int messages) { channel_.outgoingSequence += messages; }

    // The packets since the last call. Their reliable commands are acknowledged with the next message.
    std::vector<clientPacket_t> Receive();

    // The new reliable commands, one to a line.
    std::string TakeCommands();

private:
    clientPacket_t Read(msg_t& message);

    netchan_t channel_;
    std::vector<entityState_t> baselines_;
    std::vector<std::string> sentCommands_ = {""};
    int32_t lastClientCommand_ = 0;
    std::string clientCommands_;
};
