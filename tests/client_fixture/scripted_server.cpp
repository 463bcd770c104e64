/*
 * Plays the server's side of a connection with the client under test, all over the engine's
 * loopback queues. Outgoing messages are built in Send, which puts the acknowledge in front, lets
 * a callback write the operations, and hands the result to the client before it returns. Incoming
 * packets pass through Receive to Read, which collects new reliable commands and decodes user
 * commands. Both directions share one channel, the list of sent commands and the last client
 * command seen. Accept has to come first, because it resets all of that state and sets up the
 * channel.
 */
#include "client_fixture/scripted_server.h"

#include <algorithm>

#include "base/bytes.h"
#include "client/client.h"
#include "client/state.h"
#include "network/delta.h"
#include "support/test_core.h"

namespace {

constexpr netadr_t LOOPBACK = {NA_LOOPBACK};
constexpr int32_t FIRST_SERVER_TIME = 1000;

// The message is set up again before each packet, since reading the last one has moved its
// position. All packets share one storage, so `deliver` must not keep the message.
void DeliverLoopPackets(netsrc_t side, const std::function<void(msg_t&)>& deliver) {
    std::vector<uint8_t> storage(MAX_RECEIVED_MSGLEN);
    netadr_t from;
    msg_t message;
    for (MSG_Init(message, storage); NET_GetLoopPacket(side, from, message); MSG_Init(message, storage))
        deliver(message);
}

const entityState_t* Find(const std::vector<entityState_t>& entities, int number) {
    const auto found = std::ranges::find(entities, number, &entityState_t::number);
    return found == entities.end() ? nullptr : &*found;
}

}  // namespace

void Test_WriteGamestate(msg_t& message, const configstrings_t& configstrings,
                         const std::vector<entityState_t>& baselines, int32_t commandSequence) {
    MSG_WriteByte(message, svc_gamestate);
    MSG_WriteLong(message, commandSequence);
    for (const auto& [index, text] : configstrings) {
        MSG_WriteByte(message, svc_configstring);
        MSG_WriteShort(message, index);
        MSG_WriteBigString(message, text);
    }
    for (const entityState_t& baseline : baselines) {
        MSG_WriteByte(message, svc_baseline);
        MSG_WriteDeltaEntity(message, nullptr, &baseline, true);
    }
    MSG_WriteByte(message, svc_EOF);
    MSG_WriteLong(message, ScriptedServer::CLIENT_NUMBER);
    MSG_WriteLong(message, ScriptedServer::CHECKSUM_FEED);
}

void Test_WriteCommand(msg_t& message, int32_t sequence, const std::string& text) {
    MSG_WriteByte(message, svc_serverCommand);
    MSG_WriteLong(message, sequence);
    MSG_WriteString(message, text);
}

void Test_SendOutOfBand(const netadr_t& from, const std::string& text) {
    std::vector<uint8_t> storage(MAX_RECEIVED_MSGLEN);
    msg_t message;
    MSG_InitOOB(message, storage);
    MSG_WriteLong(message, OUT_OF_BAND_MARKER);
    MSG_WriteData(message, Bytes_OfText(text));
    CL_PacketEvent(from, message);
}

void ScriptedServer::Accept() {
    *this = {};
    Test_Run("connect localhost");
    // The client's own connection packets are thrown away. The answer below is sent without
    // reading them.
    DeliverLoopPackets(NS_SERVER, [](msg_t&) {});
    Netchan_Setup(NS_SERVER, channel_, LOOPBACK, 0, 0, false);
    Test_SendOutOfBand(connection.serverAddress, "connectResponse 0");
}

void ScriptedServer::StartGame(const configstrings_t& configstrings, const std::vector<entityState_t>& baselines) {
    Accept();
    SendGamestate(configstrings, baselines);
    // The first snapshot and one short frame complete the connection. Commands and output from the
    // way there are then dropped, so that a test sees only its own.
    SendSnapshot({FIRST_SERVER_TIME});
    CL_Frame(1, 1);
    TakeCommands();
    Test_TakeOutput();
}

void ScriptedServer::Send(const std::function<void(msg_t&)>& write) {
    std::vector<uint8_t> storage(MAX_MSGLEN);
    msg_t message;
    MSG_Init(message, storage);
    MSG_WriteLong(message, lastClientCommand_);
    write(message);
    MSG_WriteByte(message, svc_EOF);

    // A long message leaves fragments waiting in the channel. They are all sent before the client
    // reads, so one Send delivers one whole message.
    Netchan_Transmit(channel_, MSG_Bytes(message));
    while (channel_.unsentFragments) Netchan_TransmitNextFragment(channel_);
    DeliverLoopPackets(NS_CLIENT, [](msg_t& packet) { CL_PacketEvent(LOOPBACK, packet); });
}

void ScriptedServer::SendGamestate(const configstrings_t& configstrings, const std::vector<entityState_t>& baselines) {
    baselines_ = baselines;
    Send([&](msg_t& message) {
        // The list starts with one empty text, so its last index is the sequence number of the
        // newest command: 0 before the first, 1 after it.
        Test_WriteGamestate(message, configstrings, baselines, static_cast<int>(sentCommands_.size()) - 1);
    });
}

void ScriptedServer::SendCommand(const std::string& text) {
    sentCommands_.push_back(text);
    Send([&](msg_t& message) { Test_WriteCommand(message, static_cast<int>(sentCommands_.size()) - 1, text); });
}

testSnapshot_t ScriptedServer::SendSnapshot(testSnapshot_t snapshot, const testSnapshot_t* base) {
    // The number has to be taken before Send, which moves the channel's sequence on.
    snapshot.messageNum = channel_.outgoingSequence;
    Send([&](msg_t& message) {
        MSG_WriteByte(message, svc_snapshot);
        MSG_WriteLong(message, snapshot.serverTime);
        // The base is named by its distance: message 9 built on message 7 writes 2. A 0 means that
        // the snapshot stands alone.
        MSG_WriteByte(message, base ? snapshot.messageNum - base->messageNum : 0);
        MSG_WriteByte(message, snapshot.flags);
        MSG_WriteByte(message, 0);
        MSG_WriteDeltaPlayerstate(message, base ? &base->player : nullptr, snapshot.player);
        for (int number = 0; number < ENTITY_NONE; ++number) {
            const entityState_t* was = base ? Find(base->entities, number) : nullptr;
            const entityState_t* is = Find(snapshot.entities, number);
            // An entity in both snapshots is written as a change from the base. One that is gone
            // has a null `is`, which writes its removal. A new one starts from its baseline, if it
            // has one, and is forced out even when nothing differs from it.
            if (was || is) MSG_WriteDeltaEntity(message, was ? was : Find(baselines_, number), is, !was);
        }
        MSG_WriteBits(message, ENTITY_NONE, ENTITY_NUMBER_BITS);
    });
    return snapshot;
}

clientPacket_t ScriptedServer::Read(msg_t& message) {
    MSG_UseHuffman(message);
    MSG_ReadLong(message);
    const int32_t messageAcknowledge = MSG_ReadLong(message);
    const int32_t commandAcknowledge = MSG_ReadLong(message);

    int operation = 0;
    while ((operation = MSG_ReadByte(message)) == clc_clientCommand) {
        const int32_t sequence = MSG_ReadLong(message);
        const std::string text = MSG_ReadString(message);
        // A command can arrive more than once, so just the next number in order is taken. Its text
        // is read before this check, or the following operation would be read from the wrong
        // place.
        if (sequence != lastClientCommand_ + 1) continue;
        ++lastClientCommand_;
        clientCommands_ += text + '\n';
    }
    if (operation == clc_EOF) return {};

    clientPacket_t packet = {operation, std::vector<usercmd_t>(MSG_ReadByte(message))};
    // The key must match the client's: it mixes the feed, the message the client acknowledges and
    // the text of the last server command it has seen. With an acknowledge for a command that was
    // not sent, `at` throws.
    const int32_t key = CHECKSUM_FEED ^ messageAcknowledge ^
                        MSG_HashKey(sentCommands_.at(commandAcknowledge).c_str(), USERCMD_KEY_TEXT_LENGTH);
    usercmd_t previous = {};
    // The first command is a change from an all-zero one, and each later one from the command
    // before it.
    for (usercmd_t& command : packet.commands) {
        MSG_ReadDeltaUsercmdKey(message, key, previous, command);
        previous = command;
    }
    return packet;
}

std::vector<clientPacket_t> ScriptedServer::Receive() {
    std::vector<clientPacket_t> packets;
    DeliverLoopPackets(NS_SERVER, [&](msg_t& message) {
        if (!NET_IsOutOfBand(MSG_Bytes(message)) && Netchan_Process(channel_, message))
            packets.push_back(Read(message));
    });
    return packets;
}

std::string ScriptedServer::TakeCommands() {
    Receive();
    return std::exchange(clientCommands_, {});
}
