// Finding the entities near a player, among a thousand that are spread over a large floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "base/geometry.h"
#include "game_host/puppet.h"
#include "map_writer/scatter.h"
#include "server/world.h"

namespace {

constexpr int ENTITY_COUNT = 1000;
constexpr bounds_t SPACE = {{-4096, -4096, 0}, {4096, 4096, 256}};
constexpr bounds_t BODY = {{-15, -15, -24}, {15, 15, 32}};
constexpr float QUERY_REACH = 64;

// Boxes and query centres are drawn from one seed that starts at 1, so the sectors and both scans
// face the same layout and the same row of query boxes. Linking the entities is not timed, but
// drawing each centre is, alike for all three.
void Query(benchmark::State& state, const auto& find) {
    Puppet game{{.world = {{Scene_Box(SPACE)}}}};
    uint32_t seed = 1;
    for (int number = 0; number < ENTITY_COUNT; ++number) game.LinkBox(number, Scatter_Point(seed, SPACE), BODY);

    // The scans write numbers without a check of the array's end, so it must have room for
    // ENTITY_COUNT of them.
    std::array<int32_t, MAX_GAME_ENTITIES> numbers;
    for (auto _ : state) {
        const vector3_t center = Scatter_Point(seed, SPACE);
        benchmark::DoNotOptimize(find(game, Bounds_Widened({center, center}, QUERY_REACH), numbers));
        benchmark::DoNotOptimize(numbers.data());
    }
}

void QuerySectors(benchmark::State& state) {
    Query(state,
          [](Puppet&, const bounds_t& box, std::span<int32_t> numbers) { return SV_AreaEntities(box, numbers); });
}
BENCHMARK(QuerySectors);

void ScanEveryEntity(benchmark::State& state) {
    Query(state, [](Puppet& game, const bounds_t& box, std::span<int32_t> numbers) {
        const uint8_t* record = &game.At<uint8_t>(Puppet::ENTITIES);
        int count = 0;
        // The stride is Puppet::ENTITY_SIZE bytes and not the size of sharedEntity_t, so the walk
        // goes by bytes and casts at each record.
        for (int number = 0; number < ENTITY_COUNT; ++number, record += Puppet::ENTITY_SIZE) {
            const entityShared_t& body = reinterpret_cast<const sharedEntity_t*>(record)->r;
            if (body.linked && Bounds_Intersect({body.absmin, body.absmax}, box)) numbers[count++] = number;
        }
        return count;
    });
}
BENCHMARK(ScanEveryEntity);

// The same scan with the comparison that the sectors make, four lanes at once.
using lanes_t [[gnu::vector_size(16)]] = float;
using laneMask_t [[gnu::vector_size(16)]] = int32_t;
lanes_t LoadLanes(const vector3_t& corner) {
    lanes_t lanes;
    std::memcpy(&lanes, &corner, sizeof lanes);
    return lanes;
}

void ScanEveryEntityFourLanes(benchmark::State& state) {
    Query(state, [](Puppet& game, const bounds_t& box, std::span<int32_t> numbers) {
        // The fourth lane of a loaded corner is not a coordinate. With infinite limits it can
        // never set two boxes apart, whatever float it holds: nothing is below -INFINITY or above
        // INFINITY, and a NaN compares false.
        const lanes_t mins{box.mins.x, box.mins.y, box.mins.z, -INFINITY};
        const lanes_t maxs{box.maxs.x, box.maxs.y, box.maxs.z, INFINITY};
        const uint8_t* record = &game.At<uint8_t>(Puppet::ENTITIES);
        int count = 0;
        for (int number = 0; number < ENTITY_COUNT; ++number, record += Puppet::ENTITY_SIZE) {
            const entityShared_t& body = reinterpret_cast<const sharedEntity_t*>(record)->r;
            // A lane becomes all ones where the boxes are apart on that axis: an absmax.x of 90
            // against a mins.x of 100 gives -1. The comparisons are strict, so boxes that merely
            // touch count as meeting.
            const laneMask_t apart = (LoadLanes(body.absmax) < mins) | (maxs < LoadLanes(body.absmin));
            std::array<uint64_t, 2> halves;
            std::memcpy(halves.data(), &apart, sizeof apart);
            if (body.linked && (halves[0] | halves[1]) == 0) numbers[count++] = number;
        }
        return count;
    });
}
BENCHMARK(ScanEveryEntityFourLanes);

}  // namespace
