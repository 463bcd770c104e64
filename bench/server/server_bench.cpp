/*
 * Times the sending of snapshots, per client, and the answering of getinfo packets that arrive in
 * a flood. In both, the send hook is replaced by one that drops the packet, so delivery costs
 * nothing. FrameBudget does no work: it reports the length of a frame as a yardstick to hold the
 * other times against.
 */
#include <benchmark/benchmark.h>

#include <chrono>

#include "base/bytes.h"
#include "common/cvar.h"
#include "network/hooks.h"
#include "server/game.h"
#include "server/server.h"
#include "server/snapshot.h"
#include "server/state.h"
#include "server/transmit.h"
#include "server/world.h"
#include "server_fixture/test_server.h"

namespace {

constexpr int FRAME_MSEC = 8;
constexpr int ENTITY_COUNT = 1000;
constexpr int MOVER_COUNT = 300;

// The rest of the thousand stand still: few in sight, since a snapshot holds only so many.
void AddScenery() {
    // The movers count as placed from the start, so 700 entities are added. They must be linked
    // before this runs, since a linked slot is how the loop knows to leave an entity alone.
    for (int number = 0, placed = MOVER_COUNT; placed < ENTITY_COUNT; ++number) {
        sharedEntity_t& entity = SV_GentityNum(number);
        if (entity.r.linked) continue;

        // Every sixteenth number goes to the hall, odd ones to the yard and the other even ones to
        // the vault: 32, 33 and 34 go to one each.
        const bounds_t& room = number % 16 == 0 ? STAGE_HALL : number % 2 ? STAGE_YARD : STAGE_VAULT;
        entity.s.number = number;
        entity.r.currentOrigin = room.mins + vector3_t{static_cast<float>(number % 400 + 50), 50, 50};
        SV_LinkEntity(entity);
        ++placed;
    }
}

// Building, writing and sending, for each client; the game's own frame is not counted. About 200 entities in sight
// move in every frame, and every snapshot is acknowledged at once.
void Snapshots(benchmark::State& state, int clients) {
    TestServer server{clients};
    Cvar_SetInteger("stage_movers", MOVER_COUNT);
    server.Start();
    for (int i = 0; i < clients; ++i) server.AddPeer("\\rate\\0");
    server.Tick(40);
    AddScenery();
    net_hooks.send = [](std::span<const uint8_t>, const netadr_t&) {};

    for (auto _ : state) {
        svs.time += FRAME_MSEC;
        // The time advances within the argument, so the game is given the new time. This is done
        // before the clock is read.
        SV_CallGame(GAME_RUN_FRAME, sv.time += FRAME_MSEC);

        const auto start = std::chrono::steady_clock::now();
        SV_SendSnapshots();
        // A snapshot too large for one packet leaves in fragments, and sending the rest belongs to
        // its cost.
        for (client_t& client : svs.clients) {
            while (client.netchan.unsentFragments) Netchan_TransmitNextFragment(client.netchan);
            // The outgoing sequence is that of the next message, so one less is the snapshot just
            // sent. The next one can then be a delta from it.
            client.deltaMessage = client.netchan.outgoingSequence - 1;
        }
        // Divided by the number of clients: with 64 of them, the whole frame took 64 times the
        // reported value.
        state.SetIterationTime(std::chrono::duration<double>{std::chrono::steady_clock::now() - start}.count() /
                               clients);
    }
    if (svs.clients.back().state != CS_ACTIVE) state.SkipWithError("the clients are not in the world");
}

void SnapshotForOne(benchmark::State& state) {
    Snapshots(state, 1);
}
BENCHMARK(SnapshotForOne)->UseManualTime()->Iterations(3000);

void SnapshotForEachOf64(benchmark::State& state) {
    Snapshots(state, MAX_CLIENTS);
}
BENCHMARK(SnapshotForEachOf64)->UseManualTime()->Iterations(200);

void FrameBudget(benchmark::State& state) {
    // The divisor is a double, as whole numbers would give 0 instead of 0.008 seconds.
    for (auto _ : state) state.SetIterationTime(FRAME_MSEC / 1000.0);
}
BENCHMARK(FrameBudget)->UseManualTime()->Iterations(1);

// A million packets a second.
void Flood(benchmark::State& state, int addresses) {
    TestServer server;
    server.Start();
    net_hooks.send = [](std::span<const uint8_t>, const netadr_t&) {};

    std::array<uint8_t, MAX_RECEIVED_MSGLEN> storage;
    msg_t msg;
    MSG_InitOOB(msg, storage);
    MSG_WriteData(msg, Bytes_OfText("\xff\xff\xff\xffgetinfo xxx"));

    unsigned count = 0;
    for (auto _ : state) {
        if (++count % 1000 == 0) server.Wait(1);
        // An odd factor visits every address once before any repeats, provided that their number
        // is a power of two, as the mask needs as well. Among 16384 addresses the first packets
        // come from 7735 and 15470; with a single one the mask is 0.
        constexpr unsigned SCATTER = 40503;
        SV_PacketEvent(Test_Address(static_cast<int>(count * SCATTER & (addresses - 1))), msg);
    }
}

void FloodFromOne(benchmark::State& state) {
    Flood(state, 1);
}
BENCHMARK(FloodFromOne);

void FloodFromMany(benchmark::State& state) {
    Flood(state, 1 << 14);
}
BENCHMARK(FloodFromMany);

void FloodFromTooMany(benchmark::State& state) {
    Flood(state, 1 << 20);
}
BENCHMARK(FloodFromTooMany);

}  // namespace
