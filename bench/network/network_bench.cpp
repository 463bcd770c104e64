/*
 * Times two decoders of the fixed code on the same random bits, then the writing and reading of
 * entity deltas. The decoders are the message reader and a plain walk down a binary tree, and each
 * fills the same number of bytes. The delta benchmarks share a pair of entity lists, 8 time units
 * apart; reading needs one untimed write to have a message to read.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "network/delta.h"
#include "network/fixed_code.h"

namespace {

constexpr size_t SYMBOL_COUNT = 1 << 16;  // too many for the branch predictor to learn
constexpr int ENTITY_COUNT = 256;

// Bytes as frequent as the code expects them to be: what random bits decode to.
msg_t RandomStream() {
    // Static, because the returned message goes on using this storage. It holds 16 bits for each
    // symbol to be decoded.
    static std::vector<uint8_t> storage(SYMBOL_COUNT * 2);
    std::mt19937 random{1};
    for (uint8_t& byte : storage) byte = static_cast<uint8_t>(random());

    msg_t msg;
    MSG_Init(msg, storage);
    // Declares the whole storage to be content, as if it had been written through the message.
    msg.curSize = msg.maxSize;
    return msg;
}

void DecodeByTable(benchmark::State& state) {
    msg_t msg = RandomStream();
    std::vector<uint8_t> bytes(SYMBOL_COUNT);
    for (auto _ : state) {
        MSG_BeginReading(msg);
        MSG_ReadData(msg, bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DecodeByTable);

// The children of each node: another node's index, or a byte's complement.
std::vector<std::array<int16_t, 2>> BuildTree() {
    std::vector<std::array<int16_t, 2>> tree = {{-1, -1}};
    for (int byte = 0; byte < 256; ++byte) {
        const fixedCode_t entry = FIXED_CODES[byte];
        int node = 0;
        // Bits are taken from the lowest up. All but the last lead through inner nodes, which are
        // made on demand; the last picks the slot for the leaf. A code of binary 110 with length 3
        // goes to child 0, then to child 1, and its leaf lands in slot 1.
        for (int depth = 0; depth + 1 < entry.length; ++depth) {
            const int branch = entry.code >> depth & 1;
            if (tree[node][branch] < 0) {
                // The new node's index is the size before it is appended.
                tree[node][branch] = static_cast<int16_t>(tree.size());
                tree.push_back({-1, -1});
            }
            node = tree[node][branch];
        }
        // Byte 65 is stored as -66. Any negative child thus ends a walk, and a second complement
        // gives the byte back.
        tree[node][entry.code >> (entry.length - 1)] = static_cast<int16_t>(~byte);
    }
    return tree;
}

void DecodeByTree(benchmark::State& state) {
    const msg_t msg = RandomStream();
    const auto tree = BuildTree();
    std::vector<uint8_t> bytes(SYMBOL_COUNT);
    for (auto _ : state) {
        size_t bit = 0;
        for (uint8_t& byte : bytes) {
            int node = 0;
            // Bit 13 of the stream is bit 5 of byte 1. The step that reaches a leaf still advances
            // the position, so the next symbol starts at the bit after it.
            for (; node >= 0; ++bit) node = tree[node][msg.data[bit / 8] >> bit % 8 & 1];
            byte = static_cast<uint8_t>(~node);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DecodeByTree);

// Moving players: time, position, velocity and yaw change.
std::vector<entityState_t> EntitiesAt(int time) {
    std::vector<entityState_t> entities;
    for (int i = 0; i < ENTITY_COUNT; ++i) {
        // Entity 0 stands at x = 370 for time 1000 and at 372.96 for time 1008, so position,
        // velocity and yaw all differ between the two lists.
        const auto t = static_cast<float>(time + i);
        entities.push_back({.number = i,
                            .eType = 1,
                            .pos = {1, time, 0, {t * 0.37f, t * -1.1f, 24}, {t, -t, 0}},
                            .apos = {.trBase = {0, t * 0.01f, 0}}});
    }
    return entities;
}

struct snapshots_t {
    void Write() {
        // Starting the message over on each call keeps it from filling up across iterations.
        MSG_Init(msg, storage);
        for (int i = 0; i < ENTITY_COUNT; ++i) MSG_WriteDeltaEntity(msg, &before[i], &after[i], false);
    }

    std::vector<entityState_t> before = EntitiesAt(1000);
    std::vector<entityState_t> after = EntitiesAt(1008);
    std::vector<uint8_t> storage = std::vector<uint8_t>(MAX_MSGLEN);
    msg_t msg;
};

void WriteEntityDeltas(benchmark::State& state) {
    snapshots_t snapshots;
    for (auto _ : state) snapshots.Write();
    state.SetItemsProcessed(state.iterations() * ENTITY_COUNT);
}
BENCHMARK(WriteEntityDeltas);

void ReadEntityDeltas(benchmark::State& state) {
    snapshots_t snapshots;
    snapshots.Write();
    for (auto _ : state) {
        MSG_BeginReading(snapshots.msg);
        // Entities come back in the order they were written. Each number precedes its delta in the
        // stream, and as an argument it is read before the call begins.
        for (int i = 0; i < ENTITY_COUNT; ++i)
            MSG_ReadDeltaEntity(snapshots.msg, &snapshots.before[i], snapshots.after[i],
                                MSG_ReadBits(snapshots.msg, ENTITY_NUMBER_BITS));
    }
    state.SetItemsProcessed(state.iterations() * ENTITY_COUNT);
}
BENCHMARK(ReadEntityDeltas);

}  // namespace
