/*
 * Plays the client's end of the connection. Receive passes a packet through the channel, then
 * reads its operations in order and updates the configstrings, commands, snapshots and download.
 * Send answers with the sequence numbers reached, the commands not yet acknowledged and a move.
 * Both directions depend on shared state: the last server command and the channel's sequence are
 * part of the keys for moves and the legacy mask, so they must match what the server holds.
 */
#include "server_fixture/test_peer.h"

#include <stdexcept>

#include "base/info.h"
#include "base/text.h"
#include "common/command.h"
#include "network/delta.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) throw std::runtime_error{what};
}

const entityState_t* Find(const entityMap_t& entities, int number) {
    const auto found = entities.find(number);
    return found == entities.end() ? nullptr : &found->second;
}

}  // namespace

void TestPeer::Receive(std::span<const uint8_t> packet) {
    // A deaf peer drops the packet before the channel sees it, so its acknowledgements stand still
    // too.
    if (deaf) return;
    bytesReceived += packet.size();
    std::array<uint8_t, MAX_RECEIVED_MSGLEN> storage;
    msg_t msg;
    MSG_InitOOB(msg, storage);
    MSG_WriteData(msg, packet);
    // False for a stale or repeated packet and for a fragment that does not complete its message.
    if (!Netchan_Process(channel, msg)) return;

    // The mask's position counts from here, so it is noted before anything of the body is read.
    // The channel's header was plain bytes; from here on the bits are Huffman coded.
    const int start = msg.readCount;
    MSG_UseHuffman(msg);
    commandsAcknowledged = MSG_ReadLong(msg);
    Require(commandsAcknowledged >= 0 && commandsAcknowledged <= std::ssize(commands), "bad acknowledgement");
    // The acknowledgement lies before the masked part and has to be read first, as it picks the
    // command that serves as key. Sequence 1 is commands[0].
    if (channel.compat)
        Netchan_ApplyLegacyMask(MSG_Bytes(msg), start + SERVER_MASK_START, channel.challenge ^ channel.incomingSequence,
                                commandsAcknowledged > 0 ? commands[commandsAcknowledged - 1] : "");

    for (int operation; (operation = MSG_ReadByte(msg)) != svc_EOF;) {
        switch (operation) {
        case svc_serverCommand: ReadServerCommand(msg); break;
        case svc_gamestate: ReadGamestate(msg); break;
        case svc_snapshot: ReadSnapshot(msg); break;
        case svc_download: ReadDownload(msg); break;
        default: Require(operation == svc_nop, "bad operation");
        }
    }
}

void TestPeer::SetConfigstring(int index, const std::string& text) {
    configstrings[index] = text;
    if (index == CFG_SYSTEMINFO) serverId = Str_ToInt(Info_ValueForKey(text.c_str(), "sv_serverid"));
}

void TestPeer::ReadServerCommand(msg_t& msg) {
    const int32_t sequence = MSG_ReadLong(msg);
    const char* text = MSG_ReadString(msg);
    // The server repeats commands until they are acknowledged. The text has been read by now, so
    // skipping one leaves the reader at the next operation. After 4, a 3 is passed over, 5 is
    // taken and 6 throws.
    if (sequence <= serverCommandSequence) return;
    Require(sequence == ++serverCommandSequence, "lost a command");
    serverCommands_[sequence] = text;

    Cmd_TokenizeString(text);
    const std::string_view word = Cmd_Argv(0);
    // A long configstring comes in pieces: bcs0 starts it, bcs1 adds to it and bcs2 completes it.
    // A plain cs does all three at once.
    if (word == "cs" || word == "bcs0") pieces_.clear();
    if (word == "cs" || word.starts_with("bcs")) pieces_ += Cmd_Argv(2);
    if (word == "cs" || word == "bcs2") SetConfigstring(Str_ToInt(Cmd_Argv(1)), pieces_);
}

void TestPeer::ReadGamestate(msg_t& msg) {
    ++gamestates;
    configstrings.clear();
    baselines_.clear();
    // The fresh snapshot has the flag for not being active, so IsPlaying turns false until the new
    // game state yields a snapshot. Command sequences are kept, since they run on across game
    // states.
    snapshot = {};
    history_ = {};
    move = {};

    Require(MSG_ReadLong(msg) == serverCommandSequence, "the game state skips commands");
    for (int operation; (operation = MSG_ReadByte(msg)) != svc_EOF;) {
        if (operation == svc_configstring) {
            const int index = MSG_ReadShort(msg);
            SetConfigstring(index, MSG_ReadBigString(msg));
        } else {
            Require(operation == svc_baseline, "bad operation in a game state");
            const int number = MSG_ReadBits(msg, ENTITY_NUMBER_BITS);
            MSG_ReadDeltaEntity(msg, nullptr, baselines_[number], number);
        }
    }
    clientNum = MSG_ReadLong(msg);
    checksumFeed = MSG_ReadLong(msg);
}

void TestPeer::ReadSnapshot(msg_t& msg) {
    // Braces evaluate their elements from left to right, which keeps these reads in the order of
    // the message.
    peerSnapshot_t next = {channel.incomingSequence, MSG_ReadLong(msg), MSG_ReadByte(msg), MSG_ReadByte(msg)};
    next.hiddenAreas.resize(MSG_ReadByte(msg));
    MSG_ReadData(msg, next.hiddenAreas);
    if (next.baseAge != 0) {
        // The ring slot may hold another snapshot by now, so its sequence is compared: snapshot 40
        // with an age of 3 needs 37.
        const peerSnapshot_t& base = history_[(next.sequence - next.baseAge) & PACKET_MASK];
        Require(base.sequence == next.sequence - next.baseAge, "a delta from a snapshot that never arrived");
        next.player = base.player;
        next.entities = base.entities;
    }

    MSG_ReadDeltaPlayerstate(msg, &next.player, next.player);
    // Entities that the message does not mention stay as they were in the base.
    for (int last = -1, number; (number = MSG_ReadBits(msg, ENTITY_NUMBER_BITS)) != ENTITY_NONE; last = number) {
        Require(number > last, "entities out of order");
        // Looked up before the subscript below creates the entry; otherwise a new entity would
        // find its own blank state in place of its baseline.
        const entityState_t* old = Find(next.entities, number);
        MSG_ReadDeltaEntity(msg, old ? old : Find(baselines_, number), next.entities[number], number);
        // A state with this number marks a removal.
        if (next.entities[number].number == ENTITY_NONE) next.entities.erase(number);
    }

    ++snapshots;
    snapshot = history_[next.sequence & PACKET_MASK] = next;
}

void TestPeer::ReadDownload(msg_t& msg) {
    const int block = MSG_ReadShort(msg);
    // Block 0 alone has this extra number in front. If negative, an error text follows in place of
    // data.
    if (block == 0 && MSG_ReadLong(msg) < 0) {
        downloadError = MSG_ReadString(msg);
        return;
    }

    std::vector<uint8_t> bytes(MSG_ReadShort(msg));
    MSG_ReadData(msg, bytes);
    // The data has been read already, so a repeated block is dropped without upsetting the rest of
    // the message.
    if (block != nextBlock_) return;

    download.insert(download.end(), bytes.begin(), bytes.end());
    // An empty block ends the file, and it is acknowledged like the others.
    downloadEnded = bytes.empty();
    commands.push_back(Str_Format("nextdl %i", nextBlock_++));
}

const std::string& TestPeer::LastServerCommand() const {
    static const std::string none;
    return serverCommands_.empty() ? none : serverCommands_.rbegin()->second;
}

std::string TestPeer::Heard() const {
    std::string text;
    for (const auto& [sequence, command] : serverCommands_) text += command + '\n';
    return text;
}

msg_t TestPeer::BeginMessage(std::span<uint8_t> storage) const {
    msg_t msg;
    MSG_Init(msg, storage);
    MSG_WriteLong(msg, serverId);
    MSG_WriteLong(msg, channel.incomingSequence);
    MSG_WriteLong(msg, serverCommandSequence);
    return msg;
}

// Expects a message from BeginMessage, since the legacy mask starts behind that head and is keyed
// by its numbers. Masking comes after the last byte is written.
void TestPeer::Transmit(msg_t& msg) {
    MSG_WriteByte(msg, clc_EOF);
    if (channel.compat)
        Netchan_ApplyLegacyMask(MSG_Bytes(msg), CLIENT_MASK_START,
                                serverId ^ channel.incomingSequence ^ channel.challenge, LastServerCommand());
    // Transmit sends a long message's first fragment; the loop pushes out the rest at once.
    Netchan_Transmit(channel, MSG_Bytes(msg));
    while (channel.unsentFragments) Netchan_TransmitNextFragment(channel);
}

void TestPeer::Send() {
    std::array<uint8_t, MAX_MSGLEN> storage;
    msg_t msg = BeginMessage(storage);
    // Every unacknowledged command goes out again each time, which makes up for lost packets. With
    // 2 of 4 acknowledged, sequences 3 and 4 are sent from commands[2] and commands[3].
    for (int32_t sequence = commandsAcknowledged + 1; sequence <= std::ssize(commands); ++sequence) {
        MSG_WriteByte(msg, clc_clientCommand);
        MSG_WriteLong(msg, sequence);
        MSG_WriteString(msg, commands[sequence - 1]);
    }

    if (gamestates > 0 && !loading) {
        const int32_t key =
            checksumFeed ^ channel.incomingSequence ^ MSG_HashKey(LastServerCommand().c_str(), USERCMD_KEY_TEXT_LENGTH);
        const usercmd_t previous = move;
        move.serverTime += 8;

        // The head acknowledges the latest packet. Unless that packet brought a snapshot, it
        // cannot serve as a base, and the peer asks for a full one.
        MSG_WriteByte(msg, snapshot.sequence == channel.incomingSequence ? clc_move : clc_moveNoDelta);
        // The previous move is repeated before the new one, so a single lost packet loses no move.
        MSG_WriteByte(msg, 2);
        MSG_WriteDeltaUsercmdKey(msg, key, {}, previous);
        MSG_WriteDeltaUsercmdKey(msg, key, previous, move);
    }
    Transmit(msg);
}
