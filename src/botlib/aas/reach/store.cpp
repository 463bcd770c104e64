/*
 * Collects links by the area they leave and finally copies them into the world's flat array.
 * AAS_ReachHeapSetup must run after the world's areas are loaded and before any link is created or
 * looked up, since areas index the lists unchecked.
 */
#include "botlib/aas/reach/store.h"

#include <algorithm>
#include <vector>

#include "botlib/aas/world.h"

namespace {

struct aas_reach_heap_t {
    std::vector<std::vector<aas_reach_link_t>> leaving;  // by area, oldest first
    int count = 0;
};

aas_reach_heap_t heap;

bool AAS_ReachHeapTake() {
    // The link that brings the count to the limit is still stored; the next one is refused.
    if (heap.count == MAX_REACHABILITIES) return false;
    if (++heap.count == MAX_REACHABILITIES) BotPrint(BOTPRINT_FATAL, "AAS_MAX_REACHABILITYSIZE\n");
    return true;
}

}  // namespace

void AAS_ReachHeapSetup() {
    AAS_ReachHeapFree();
    heap.leaving.resize(aas.areas.size());
}

void AAS_ReachHeapFree() {
    heap = {};
}

bool AAS_ReachCreate(int from, const aas_reach_link_t& reach) {
    if (!AAS_ReachHeapTake()) return false;
    heap.leaving[from].push_back(reach);
    return true;
}

bool AAS_ReachExists(int from, int to) {
    return std::ranges::find(heap.leaving[from], to, &aas_reach_link_t::area) != heap.leaving[from].end();
}

void AAS_ReachStoreAll() {
    // Entry 0 is a blank, so real links begin at 1. If area 0 has none and area 1 has two, area 1
    // starts at 1 and area 2 at 3.
    aas.reaches.assign(1, {});
    aas.reaches.reserve(1 + heap.count);
    for (size_t area = 0; area < heap.leaving.size(); ++area) {
        const std::vector<aas_reach_link_t>& leaving = heap.leaving[area];
        aas.settings[area].firstReach = static_cast<int32_t>(aas.reaches.size());
        aas.settings[area].reachCount = static_cast<int32_t>(leaving.size());
        aas.reaches.insert(aas.reaches.end(), leaving.rbegin(), leaving.rend());
    }
}
