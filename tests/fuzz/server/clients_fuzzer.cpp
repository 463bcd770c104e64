// What a connected client can send: records of a kind, a length and that many bytes, one to a frame.
#include "base/byte_reader.h"
#include "common/cvar.h"
#include "fuzz/fuzzer.h"
#include "server/clients.h"
#include "server/server.h"
#include "server/state.h"
#include "server_fixture/test_server.h"

namespace {

enum kind_t : uint8_t {
    KIND_COMMAND,  // a reliable command
    KIND_BODY,     // bytes behind a true head
    KIND_MESSAGE,  // bytes in place of the head too
    KIND_PACKET,   // bytes in place of the channel's header too
    KIND_MOVE,
    KIND_COUNT,
};

constexpr int MAX_RECORDS = 12;

// Each run lets more than five seconds pass, so the clocks wrap within the first dozen runs and then go on.
constexpr int CLOCK_WRAP_AFTER_MSEC = 60'000;

void Send(TestServer& server, TestPeer& peer, int kind, std::span<const uint8_t> bytes) {
    std::array<uint8_t, MAX_PACKETLEN> storage;
    msg_t msg = peer.BeginMessage(storage);
    switch (kind) {
    case KIND_COMMAND: peer.commands.emplace_back(Str_FromField(Bytes_AsText(bytes))); return peer.Send();
    case KIND_MOVE: peer.loading = false; return peer.Send();
    case KIND_PACKET: server.Inject(Test_Address(1), bytes); return;
    case KIND_MESSAGE: MSG_Clear(msg); break;
    }
    MSG_WriteData(msg, bytes);
    peer.Transmit(msg);
}

std::vector<uint8_t> Seed(uint8_t protocol, std::initializer_list<std::pair<kind_t, std::string_view>> records) {
    std::vector<uint8_t> seed = {protocol};
    for (const auto& [kind, text] : records) {
        seed.insert(seed.end(), {kind, static_cast<uint8_t>(text.size())});
        Bytes_Append(seed, Bytes_OfText(text));
    }
    return seed;
}

}  // namespace

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    return {
        Seed(0, {{KIND_MOVE, ""}, {KIND_COMMAND, "userinfo \\name\\x\\rate\\1"}, {KIND_COMMAND, "say hi"}}),
        Seed(0, {{KIND_COMMAND, "download base/x.pk3"},
                 {KIND_COMMAND, "nextdl 0"},
                 {KIND_COMMAND, "stopdl"},
                 {KIND_COMMAND, "donedl"},
                 {KIND_COMMAND, "locations"},
                 {KIND_COMMAND, "disconnect"}}),
        Seed(1, {{KIND_COMMAND, "cp 2000000000 1 2 @ 3 4"}, {KIND_COMMAND, "vdr"}, {KIND_MOVE, ""}}),
        Seed(1, {{KIND_BODY, "\x02\x03moves"}, {KIND_MESSAGE, "head and body"}, {KIND_PACKET, "\x09\x01\x01\x80\x07"}}),
    };
}

void Fuzz_Run(std::span<const uint8_t> input) {
    static TestServer server{1};
    [[maybe_unused]] static const bool wound = (server.WindClockToWrap(CLOCK_WRAP_AFTER_MSEC), true);
    if (sv.state == SS_DEAD) {
        server.core.AddFile("x.pk3", std::string(3000, 'x'));
        server.Console("sv_clientTLD 1; sv_reconnectlimit 0; sv_maxclientsPerIP 2; set stage_movers 3");
        server.Start();
        Cvar_Set("sv_referencedPakNames", "base/x");
    }

    ByteReader reader{input};
    const bool legacyAndPure = reader.Read<uint8_t>() % 2;
    Cvar_SetInteger("sv_pure", legacyAndPure);
    server.Wait(5000);
    TestPeer& peer = server.AddPeer("\\rate\\1000000", legacyAndPure ? PROTOCOL_LEGACY : PROTOCOL_CURRENT);
    peer.loading = true;
    server.TickUntil([&] { return peer.gamestates > 0; });
    peer.silent = true;

    // A client must not even cause a drop error. One that lies may well be sent what it then cannot read.
    for (int i = 0; i < MAX_RECORDS && reader.Remaining() > 0 && !reader.Failed(); ++i) {
        const int kind = reader.Read<uint8_t>() % KIND_COUNT;
        Send(server, peer, kind, reader.ReadBytes(reader.Read<uint8_t>()));
        peer.deaf |= kind != KIND_COMMAND && kind != KIND_MOVE;
        server.Tick();
    }

    SV_DropPlayer(svs.clients[0], nullptr);
    svs.clients[0].state = CS_FREE;
    server.peers.clear();
    server.Tick();
    server.announcements.clear();
    Test_TakeOutput();
}
