/*
 * Collects the surfaces to draw and those lit by a single light, and puts each list in drawing
 * order. The push functions pack shader rank, entity and fog into an integer key, and
 * R_FinishSurfaceLists radix-sorts what was added since its last call and replaces the ranks with
 * shader handles. R_SplitSortKey therefore works only on finished keys. All sorting shares one
 * scratch array, so only one list can be sorted at a time.
 */
#include "renderer/scene/sort.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

#include "renderer/imports.h"
#include "renderer/scene/front_end.h"
#include "renderer/shaders/registry.h"

namespace {

static_assert(MAX_SHADERS <= 1 << (32 - KEY_SHADER_SHIFT));
// The world has the highest entity number, so if it fills the field exactly, all other numbers fit
// as well.
static_assert(ENTITY_NUMBER_WORLD << KEY_ENTITY_SHIFT == KEY_ENTITY_MASK);

// How many entries have each value of one byte.
using histogram_t = std::array<uint32_t, 256>;

struct surfaceList_t {
    std::span<sortedSurf_t> entries;
    size_t finished = 0;
    size_t used = 0;

    void Push(const sortedSurf_t& entry) {
        // Entries beyond the room are dropped without notice.
        if (used < entries.size()) entries[used++] = entry;
    }
    std::span<sortedSurf_t> TakeNew() {
        // With 100 finished and 130 used, this returns entries 100 to 129 and moves the mark to
        // 130.
        const size_t first = std::exchange(finished, used);
        return entries.subspan(first, used - first);
    }
};

struct {
    surfaceList_t drawn;
    surfaceList_t lit;
    std::span<sortedSurf_t> scratch;
} lists;

surfSortKey_t MakeKey(const shaderRecord_t& shader, int fog) {
    const uint32_t fogField = fog < KEY_FOG_LIMIT ? fog : 0;
    return static_cast<uint32_t>(shader.sortRank) << KEY_SHADER_SHIFT | frontEnd.entityNumber << KEY_ENTITY_SHIFT |
           fogField << KEY_FOG_SHIFT;
}

// One pass of a radix sort.
void Distribute(std::span<const sortedSurf_t> from, std::span<sortedSurf_t> to, histogram_t& counts, auto byteOf) {
    // Turns counts into start positions: 2, 0, 3 become 0, 2, 2. Entries with equal bytes keep
    // their order, which the later passes rely on.
    std::exclusive_scan(counts.begin(), counts.end(), counts.begin(), 0u);
    for (const sortedSurf_t& entry : from) to[counts[byteOf(entry)]++] = entry;
}

void GroupByLight(std::span<sortedSurf_t> entries) {
    histogram_t counts = {};
    // In the lit list this field is a light's index, below MAX_SCENE_LIGHTS, so it fits the 256
    // counters. Within one light the order by key remains.
    for (const sortedSurf_t& entry : entries) ++counts[entry.lights];

    Distribute(entries, lists.scratch, counts, [](const sortedSurf_t& entry) { return entry.lights; });
    std::copy_n(lists.scratch.begin(), entries.size(), entries.begin());
}

std::span<sortedSurf_t> Finish(surfaceList_t& list) {
    const std::span entries = list.TakeNew();
    R_SortSurfaces(entries, lists.scratch);

    constexpr surfSortKey_t BELOW_SHADER = (1u << KEY_SHADER_SHIFT) - 1;
    const std::span byRank = R_SortedShaders();
    for (sortedSurf_t& entry : entries) {
        // Done after the sort, because ranks give the drawing order while R_SplitSortKey looks
        // shaders up by handle. The ranks must not have changed since the push.
        const uint32_t handle = byRank[entry.key >> KEY_SHADER_SHIFT]->handle;
        entry.key = handle << KEY_SHADER_SHIFT | (entry.key & BELOW_SHADER);
    }
    return entries;
}

}  // namespace

void R_InitSurfaceLists() {
    const auto room = [] { return R_HunkArray<sortedSurf_t>(MAX_SORTED_SURFACES, HUNK_HIGH); };
    lists = {{room()}, {room()}, room()};
}

void R_ResetSurfaceLists() {
    lists.drawn = {lists.drawn.entries};
    lists.lit = {lists.lit.entries};
}

void R_PushSurface(const surface_t& surface, const shaderRecord_t& shader, int fog, uint32_t lightBits) {
    // The lowest bit puts surfaces with lights after those without, among otherwise equal keys.
    lists.drawn.Push({MakeKey(shader, fog) | (lightBits != 0), lightBits, &surface});
}

void R_PushLitSurface(const sceneLight_t& light, const surface_t& surface, const shaderRecord_t& shader, int fog) {
    // The light has to be an element of the current view's span, as its index comes from its
    // address.
    lists.lit.Push({MakeKey(shader, fog), static_cast<uint32_t>(&light - frontEnd.view.lights.data()), &surface});
    ++frontEnd.counters.litSurfaces;
}

surfaceLists_t R_FinishSurfaceLists() {
    const std::span lit = Finish(lists.lit);
    GroupByLight(lit);
    return {Finish(lists.drawn), lit};
}

splitSortKey_t R_SplitSortKey(surfSortKey_t key) {
    return {R_Shaders()[key >> KEY_SHADER_SHIFT], static_cast<int>((key & KEY_ENTITY_MASK) >> KEY_ENTITY_SHIFT),
            static_cast<int>(key >> KEY_FOG_SHIFT) % KEY_FOG_LIMIT};
}

void R_SortSurfaces(std::span<sortedSurf_t> surfaces, std::span<sortedSurf_t> scratch) {
    if (surfaces.empty()) return;

    const auto byteOf = [](const sortedSurf_t& entry, size_t i) { return static_cast<uint8_t>(entry.key >> 8 * i); };
    std::array<histogram_t, sizeof(surfSortKey_t)> counts = {};
    // One pass can count all bytes, since moving entries around does not change the counts.
    for (const sortedSurf_t& entry : surfaces)
        for (size_t i = 0; i < counts.size(); ++i) ++counts[i][byteOf(entry, i)];

    std::span from = surfaces;
    std::span to = scratch.first(surfaces.size());
    // Goes from the lowest byte to the highest, so that the highest decides last.
    for (size_t i = 0; i < counts.size(); ++i) {
        if (counts[i][byteOf(from[0], i)] == from.size()) continue;  // all have this byte in common

        Distribute(from, to, counts[i], [&](const sortedSurf_t& entry) { return byteOf(entry, i); });
        std::swap(from, to);
    }
    // After an odd number of passes the result is in the scratch array.
    if (from.data() != surfaces.data()) std::copy(from.begin(), from.end(), surfaces.begin());
}
