// The first byte chooses the door: a channel and the readers behind it, expansion, or a round trip of compression.
#include <algorithm>
#include <cstdlib>

#include "base/byte_reader.h"
#include "fuzz/fuzzer.h"
#include "network/channel.h"
#include "network/delta.h"
#include "network/hooks.h"
#include "network/huffman.h"
#include "support/test_core.h"

namespace {

// DOOR_COUNT is the divisor that turns any first byte into a door: 4 % 3 is 1, DOOR_EXPAND.
enum door_t : uint8_t { DOOR_CHANNEL, DOOR_EXPAND, DOOR_COMPRESS, DOOR_COUNT };

constexpr netadr_t PEER = {NA_IP, {203, 0, 113, 1}};

// Called before seeds are made and before each run. The core is built on the first call only;
// taking the output each time keeps it from piling up over many runs.
void Start() {
    static TestCore core;
    Netchan_Init(1);
    Test_TakeOutput();
}

// Cuts the bytes to what the storage holds, so the write cannot overflow. The message works inside
// that storage, which must outlive it.
msg_t Holding(std::span<uint8_t> storage, std::span<const uint8_t> bytes) {
    msg_t msg;
    MSG_InitOOB(msg, storage);
    MSG_WriteData(msg, bytes.first(std::min(bytes.size(), storage.size())));
    return msg;
}

// Each value is announced by a byte, so this ends only if the readers find the end.
void ReadAll(msg_t& msg) {
    entityState_t entity = {};
    playerState_t player = {};
    usercmd_t command = {};
    std::array<uint8_t, 40> bytes;

    // Holding began the message out of band, as plain bytes, while the delta and string readers
    // work on the compressed bit stream.
    MSG_UseHuffman(msg);
    // MSG_ReadByte gives -1 at the end of the message, which is the loop's only way out apart from
    // an error. Any other byte picks a reader: 7 % 6 is 1, a player state.
    for (int kind; (kind = MSG_ReadByte(msg)) >= 0;) {
        switch (kind % 6) {
        // The entity is both the base and the result, so each delta builds on what the earlier
        // ones left, however odd. The player and the command are treated alike.
        case 0: MSG_ReadDeltaEntity(msg, &entity, entity, MSG_ReadBits(msg, ENTITY_NUMBER_BITS)); break;
        case 1: MSG_ReadDeltaPlayerstate(msg, &player, player); break;
        case 2: MSG_ReadDeltaUsercmdKey(msg, kind, command, command); break;
        case 3: MSG_ReadString(msg); break;
        case 4: MSG_ReadBigString(msg); break;
        default: MSG_ReadData(msg, bytes); break;
        }
    }
}

// Datagrams, each behind its length.
void RunChannel(ByteReader input) {
    static netchan_t channel;
    // Set up again for each input, so that a result does not hang on the sequence numbers or
    // fragments of the input before.
    Netchan_Setup(NS_SERVER, channel, PEER, 0, 0, true);

    std::vector<uint8_t> storage(MAX_RECEIVED_MSGLEN);
    while (!input.Failed()) {
        msg_t msg = Holding(storage, input.ReadBytes(input.Read<uint16_t>()));
        // Only a message that the channel accepts as whole goes on to the readers. The catch is
        // inside the loop so that a drop error ends one message and the next datagram is still
        // tried.
        if (Netchan_Process(channel, msg)) Test_Catch([&] { ReadAll(msg); });
    }
}

std::vector<uint8_t> ChannelSeed() {
    // Static because the hook captures nothing and stays installed after this function returns.
    // The first byte is the door that Fuzz_Run takes off.
    static std::vector<uint8_t> seed = {DOOR_CHANNEL};
    net_hooks.send = [](std::span<const uint8_t> packet, const netadr_t&) {
        Bytes_AppendRecord(seed, static_cast<uint16_t>(packet.size()));
        Bytes_Append(seed, packet);
    };

    netchan_t channel;
    // The client's side, since RunChannel receives as the server and the two sides write different
    // packet headers.
    Netchan_Setup(NS_CLIENT, channel, PEER, 0, 0, true);
    std::vector<uint8_t> storage(MAX_MSGLEN);
    for (const size_t textLength : {5, 1500}) {
        msg_t msg;
        MSG_Init(msg, storage);
        const entityState_t entity = {.number = 3, .origin = {1, 2.5f, 3}, .frame = 2};
        // The bytes 0, 1 and 4 written ahead of the values are the cases of ReadAll that read an
        // entity, a player state and a big string; the two lists must change together.
        MSG_WriteByte(msg, 0);
        MSG_WriteDeltaEntity(msg, nullptr, &entity, true);
        MSG_WriteByte(msg, 1);
        MSG_WriteDeltaPlayerstate(msg, nullptr, {.pm_time = -3, .powerups = {1}});
        MSG_WriteByte(msg, 4);
        MSG_WriteBigString(msg, std::string(textLength, 'x'));

        // A long message goes out in fragments, and the rest must be sent before the next message
        // can start.
        Netchan_Transmit(channel, MSG_Bytes(msg));
        while (channel.unsentFragments) Netchan_TransmitNextFragment(channel);
    }
    return seed;
}

}  // namespace

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    Start();
    return {ChannelSeed(),
            {DOOR_EXPAND, 0x00, 0x0b, 0x86, 0x8c, 0x70, 0x12, 0x63, 0x63, 0x62, 0x03},
            {DOOR_COMPRESS, 1, 2, 1, 3, 3, 1}};
}

void Fuzz_Run(std::span<const uint8_t> input) {
    Start();
    if (input.empty()) return;
    const int door = input[0] % DOOR_COUNT;
    input = input.subspan(1);
    if (door == DOOR_CHANNEL) return RunChannel(ByteReader{input});

    std::vector<uint8_t> storage(2048);
    msg_t msg = Holding(storage, input);
    // Holding may have cut the input at 2048 bytes, so the comparison covers only the part that
    // the message took: 3000 bytes in, 2048 compared.
    const auto original = input.first(msg.curSize);
    // Without a compressed form there is nothing to compare.
    if (door == DOOR_COMPRESS && !Huff_Compress(msg, 0)) return;
    Huff_Decompress(msg, 0);
    // Abort, not an error, because a round trip that changes the bytes has to count as a crash.
    // Bytes from DOOR_EXPAND have no original, so they need only expand without harm.
    if (door == DOOR_COMPRESS && !std::ranges::equal(MSG_Bytes(msg), original)) std::abort();
}
