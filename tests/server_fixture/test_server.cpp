/*
 * Runs the real server inside the test process, with its clock and its network replaced. What
 * server and peers send lands in one queue, and Deliver hands it on by address: marked packets to
 * the server, connectionless ones to the announcements, the rest to the matching peer. Tick
 * advances the clock, runs a server frame and lets the peers answer, while Inject bypasses the
 * queue to get an answer at once. The queue and the clock belong to the file, so one TestServer
 * can exist at a time.
 */
#include "server_fixture/test_server.h"

#include <stdexcept>

#include "base/bytes.h"
#include "base/scalar.h"
#include "collision/collision.h"
#include "common/hooks.h"
#include "common/state.h"
#include "map_writer/map_writer.h"
#include "network/hooks.h"
#include "server/level.h"
#include "server/server.h"
#include "server/state.h"
#include "vm/vm.h"

namespace {

constexpr int FRAME_MSEC = 8;
// 60000 / 8 = 7500 frames.
constexpr int PATIENCE_FRAMES = 60'000 / FRAME_MSEC;
constexpr int YPORT = 7;
constexpr std::string_view MARKER = "\xff\xff\xff\xff";

// A peer sends to its own address, with this in the scope.
constexpr uint32_t TO_SERVER = 1;

struct packet_t {
    netadr_t address;
    std::vector<uint8_t> bytes;
};

std::vector<packet_t> wire;
int now = 0;  // goes on from test to test, since the server's limits do

std::vector<uint8_t> StageMap() {
    mapScene_t scene;
    const std::vector<bounds_t> rooms = {STAGE_HALL, STAGE_PASSAGE, STAGE_YARD, STAGE_VAULT};
    for (const bounds_t& wall : Scene_WallsAround(rooms, 16)) scene.world.brushes.push_back(Scene_Box(wall));
    // The portal brush fills the passage's whole cross-section between x = 312 and 328, so the
    // hall and the yard become separate areas.
    scene.world.brushes.push_back(Scene_Box({{312, -64, -64}, {328, 64, 128}}, {.contents = CONTENTS_AREAPORTAL}));
    for (const bounds_t& room : {STAGE_HALL, STAGE_YARD, STAGE_VAULT})
        scene.entities.push_back({"mark", (room.mins + room.maxs) / 2});
    return MapWriter_Write(scene);
}

void GiveToServer(const netadr_t& from, std::span<const uint8_t> packet) {
    std::array<uint8_t, MAX_RECEIVED_MSGLEN> storage;
    msg_t msg;
    MSG_InitOOB(msg, storage);
    MSG_WriteData(msg, packet);
    SV_PacketEvent(from, msg);
}

// Expects a connectionless packet, whose first four bytes are the marker.
std::string TextOf(const packet_t& packet) {
    return std::string{Bytes_AsText(packet.bytes).substr(MARKER.size())};
}

// Throws the whole answer if it starts otherwise, so that a refusal's reason appears in the failed
// test.
int32_t NumberIn(const std::string& answer, std::string_view word) {
    if (!answer.starts_with(word)) throw std::runtime_error{"the server answered: " + answer};
    return Str_ToInt(answer.substr(word.size()));
}

}  // namespace

netadr_t Test_Address(int host, uint16_t port) {
    const auto byte = [&](int shift) { return static_cast<uint8_t>(host >> shift); };
    return {NA_IP, {198, static_cast<uint8_t>(18 + byte(16)), byte(8), byte(0)}, Endian_Swap16(port)};
}

TestServer::TestServer(int slots) {
    // Built once and shared by all tests in the process.
    static const std::vector<uint8_t> map = StageMap();
    core.AddFile("maps/stage.bsp", map);
    core.AddFile("vm/yagame.yvm", Test_ReadFile(STAGE_MODULE "/vm/yagame.yvm"));

    // A minute's pause lets rate limits from the previous test run out.
    Wait(60'000);
    net_hooks.milliseconds = [] { return now; };
    net_hooks.send = [](std::span<const uint8_t> bytes, const netadr_t& to) {
        wire.push_back({to, {bytes.begin(), bytes.end()}});
    };
    com_hooks.forgetHunkUsers = VM_FreeAll;

    Netchan_Init(YPORT);
    VM_Init();
    SV_Init();
    SV_OverrideSlotCount(slots);
}

TestServer::~TestServer() {
    // The shutdown may still send packets, so the hooks go after it, and the queue is emptied
    // last, lest the next test receive them.
    SV_Shutdown("the test is over");
    CM_ClearMap();
    net_hooks = {};
    wire.clear();
}

void TestServer::Start() {
    const std::string output = Console("map stage");
    // A failed map command shows in the server's state, and the console output then tells why.
    if (sv.state != SS_GAME) throw std::runtime_error{output};
}

std::string TestServer::Console(std::string_view lines) {
    Wait(1);
    // Discards earlier output, so that the result holds just what these lines print.
    Test_TakeOutput();
    return Test_Run(lines);
}

void TestServer::Wait(int msec) {
    com.frameTime = now = Math_WrapAdd(now, msec);
}

void TestServer::WindClockToWrap(int msecBefore) {
    // Waits for INT32_MAX - msecBefore - now. With the clock at 60000 and 1000 asked for, that is
    // 2147422647 ms.
    Wait(Math_WrapSubtract(Math_WrapSubtract(INT32_MAX, msecBefore), now));
}

void TestServer::Tick(int frames) {
    for (int frame = 0; frame < frames; ++frame) {
        Wait(FRAME_MSEC);
        Cbuf_Execute();
        SV_Frame(FRAME_MSEC);
        // A console command or the frame itself may have stopped the server.
        if (Cvar_IsOn(com.sv_running)) SV_SendQueuedPackets();
        Deliver();

        for (TestPeer& peer : peers)
            if (!peer.silent) peer.Send();
        // The second delivery brings the peers' answers to the server within the same tick, so the
        // next frame already knows their acknowledgements.
        Deliver();
    }
}

bool TestServer::TickUntil(const std::function<bool()>& condition) {
    // The condition is tested before each frame, so no time passes if it holds at once.
    for (int frame = 0; frame < PATIENCE_FRAMES && !condition(); ++frame) Tick();
    return condition();
}

void TestServer::Deliver() {
    const auto isTroubled = [&] { return static_cast<int>(random_() % 100) < troublePercent; };
    // The queue is moved out first, because the receivers add to it during the loop. What they
    // send waits for the next delivery.
    for (packet_t& packet : std::exchange(wire, {})) {
        if (isTroubled()) continue;
        if (isTroubled()) {
            // The copy is queued with its mark intact. Half of these packets are then held back
            // and arrive late; the other half are delivered now as well and come twice.
            wire.push_back(packet);
            if (random_() % 2) continue;
        }

        // The mark is removed on the way, so the server sees the peer's plain address.
        if (std::exchange(packet.address.scope, 0) == TO_SERVER)
            GiveToServer(packet.address, packet.bytes);
        else if (NET_IsOutOfBand(packet.bytes))
            announcements.emplace_back(packet.address, TextOf(packet));
        else
            for (TestPeer& peer : peers)
                if (NET_CompareAdr(peer.channel.remoteAddress, packet.address)) peer.Receive(packet.bytes);
    }
}

std::string TestServer::Inject(const netadr_t& from, std::span<const uint8_t> packet) {
    // Packets queued earlier are left alone; only what the server adds from here on is searched.
    // Answers on a channel stay queued for their peer.
    const auto waiting = static_cast<ptrdiff_t>(wire.size());
    GiveToServer(from, packet);

    std::string answers;
    for (auto sent = wire.begin() + waiting; sent != wire.end();) {
        if (!NET_IsOutOfBand(sent->bytes)) {
            ++sent;
            continue;
        }
        answers += TextOf(*sent);
        sent = wire.erase(sent);
    }
    return answers;
}

std::string TestServer::Ask(const netadr_t& from, std::string_view request) {
    return Inject(from, Bytes_OfText(std::string{MARKER}.append(request)));
}

std::string TestServer::AskToConnect(const netadr_t& from, std::string_view userinfo) {
    // The send hook puts the compressed request on the wire, from where it is taken back and given
    // to the server by hand. The address here is therefore of no account.
    NET_OutOfBandCompressed(NS_CLIENT, Test_Address(0), Bytes_OfText("connect \"" + std::string{userinfo} + '"'));
    const packet_t request = std::move(wire.back());
    wire.pop_back();
    return Inject(from, request.bytes);
}

std::string TestServer::Connect(const netadr_t& from, std::string_view keys, int protocol) {
    const int32_t challenge = NumberIn(Ask(from, "getchallenge"), "challengeResponse");
    return AskToConnect(
        from, Str_Format("\\challenge\\%i\\protocol\\%i\\yport\\%i", challenge, protocol, YPORT).append(keys));
}

TestPeer& TestServer::AddPeer(std::string_view keys, int protocol) {
    // Counting from 1 gives each peer an address of its own.
    netadr_t address = Test_Address(static_cast<int>(peers.size()) + 1);
    const int32_t challenge = NumberIn(Connect(address, keys, protocol), "connectResponse");

    TestPeer& peer = peers.emplace_back();
    // Set after the handshake, which goes through Inject and needs no mark. The channel keeps the
    // marked address, so that whatever the peer transmits is routed to the server.
    address.scope = TO_SERVER;
    Netchan_Setup(NS_CLIENT, peer.channel, address, YPORT, challenge, protocol == PROTOCOL_LEGACY);
    return peer;
}

TestPeer& TestServer::AddPlayer(std::string_view keys, int protocol) {
    TestPeer& peer = AddPeer(keys, protocol);
    if (!TickUntil([&] { return peer.IsPlaying(); })) throw std::runtime_error{Test_TakeOutput()};
    return peer;
}
