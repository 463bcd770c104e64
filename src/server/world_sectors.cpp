// The sector tree, and linking entities into it and into the map's clusters and areas.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "base/error.h"
#include "base/geometry.h"
#include "base/print.h"
#include "base/scalar.h"
#include "collision/collision.h"
#include "server/game.h"
#include "server/state.h"
#include "server/world.h"

// An entity lies in the deepest sector that holds all of it.
struct worldSector_t {
    int axis;
    float dist;
    worldSector_t* children[2];  // above `dist` and below it; null in a leaf
    int count;
    std::array<int16_t, MAX_GAME_ENTITIES> entities;  // in the order of linking

    std::span<int16_t> Entities() { return std::span{entities}.first(count); }
};

namespace {

// Depth 4 needs 1 + 2 + 4 + 8 + 16 = 31 sectors.
constexpr int MAX_WORLD_SECTORS = 64;
constexpr int WORLD_SECTOR_DEPTH = 4;
constexpr int MAX_ENTITY_LEAFS = 128;
constexpr float LINK_MARGIN = 1;  // a sweep stops just short of an entity, which must still count as touched

struct {
    std::array<worldSector_t, MAX_WORLD_SECTORS> sectors;
    int used;
} tree;

// Takes its slot before its children do, so the root is sector 0. It relies on cleared slots: a
// leaf returns early with its children still null.
worldSector_t* SV_BuildWorldSector(int depth, const bounds_t& bounds) {
    worldSector_t& sector = tree.sectors[tree.used++];
    if (depth == WORLD_SECTOR_DEPTH) return &sector;

    const vector3_t size = bounds.maxs - bounds.mins;
    // Splits the longer horizontal side and never the height. A map 4096 wide in x and 2048 in y
    // is first cut across x.
    sector.axis = size.y >= size.x ? PLANETYPE_Y : PLANETYPE_X;
    sector.dist = (bounds.maxs[sector.axis] + bounds.mins[sector.axis]) * 0.5f;

    bounds_t above = bounds;
    bounds_t below = bounds;
    above.mins[sector.axis] = below.maxs[sector.axis] = sector.dist;
    sector.children[0] = SV_BuildWorldSector(depth + 1, above);
    sector.children[1] = SV_BuildWorldSector(depth + 1, below);
    return &sector;
}

// Packs the size into one byte each for height, depth and half width. A body with maxs.x 15 and
// mins.z -24 has 24 << 8 | 15 = 6159 in its low two bytes. The clamp keeps each part from spilling
// into its neighbour and from being 0.
int32_t EncodeSolid(const entityShared_t& body) {
    if (body.bmodel) return SOLID_BMODEL;
    if (!(body.contents & (CONTENTS_SOLID | CONTENTS_BODY))) return 0;

    const auto byte = [](float reach) { return std::clamp<int32_t>(Math_FloatToInt(reach), 1, UINT8_MAX); };
    return byte(body.maxs.z + SOLID_UP_BIAS) << 16 | byte(-body.mins.z) << 8 | byte(body.maxs.x);
}

bounds_t AbsoluteBounds(const entityShared_t& body) {
    bounds_t local = {body.mins, body.maxs};
    // A turned model may reach anywhere within its radius, so it gets a cube: radius 50 gives -50
    // to 50, and the margin makes that 51 around the origin.
    if (body.bmodel && body.currentAngles != vector3_t{}) local = Bounds_Widened({}, Bounds_Radius(local));
    return Bounds_Widened({body.currentOrigin + local.mins, body.currentOrigin + local.maxs}, LINK_MARGIN);
}

// Keeps two areas, so that an entity across a border belongs to both sides. Leafs in areas 1, 2
// and 3 leave 1 and 3, as a third replaces the second.
void RecordAreas(svEntity_t& link, std::span<const int> leafs, const sharedEntity_t& entity) {
    for (const int leaf : leafs) {
        const int area = CM_LeafArea(leaf);
        if (area == NO_AREA) continue;
        if (link.areanum == NO_AREA || link.areanum == area) {
            link.areanum = area;
            continue;
        }

        if (link.areanum2 != NO_AREA && link.areanum2 != area && sv.state == SS_LOADING) {
            const vector3_t place = entity.r.absmin;
            Com_DevPrintf("Object %i touching 3 areas at %f %f %f\n", entity.s.number, place.x, place.y, place.z);
        }
        link.areanum2 = area;
    }
}

void RecordClusters(svEntity_t& link, std::span<const int> leafs, int lastLeaf) {
    for (const int leaf : leafs) {
        const int cluster = CM_LeafCluster(leaf);
        if (cluster == NO_CLUSTER) continue;

        link.clusternums[link.numClusters++] = cluster;
        // Once the list is full, the cluster of the last leaf is noted for those that no longer
        // fit. While there is room, lastCluster stays 0.
        if (link.numClusters < MAX_ENTITY_CLUSTERS) continue;
        link.lastCluster = CM_LeafCluster(lastLeaf);
        return;
    }
}

worldSector_t& SectorHolding(const bounds_t& box) {
    worldSector_t* sector = &tree.sectors[0];
    while (sector->children[0]) {
        // Both tests are strict, so a box that touches the plane stays here. With dist 0, mins at
        // 1 goes above but mins at 0 does not.
        const bool isAbove = box.mins[sector->axis] > sector->dist;
        const bool isBelow = box.maxs[sector->axis] < sector->dist;
        if (!isAbove && !isBelow) break;
        sector = sector->children[isAbove ? 0 : 1];
    }
    return *sector;
}

struct areaQuery_t {
    bounds_t box;
    std::span<int32_t> numbers;
    size_t count = 0;
};

// Four floats, compared at once. A record's absolute bounds are followed by its origin, so four floats read from
// either corner stay inside the record.
using lanes_t [[gnu::vector_size(16)]] = float;
using laneMask_t [[gnu::vector_size(16)]] = int32_t;
static_assert(offsetof(entityShared_t, absmax) == offsetof(entityShared_t, absmin) + sizeof(vector3_t));
static_assert(offsetof(entityShared_t, currentOrigin) == offsetof(entityShared_t, absmax) + sizeof(vector3_t));

lanes_t LoadLanes(const vector3_t& corner) {
    lanes_t lanes;
    std::memcpy(&lanes, &corner, sizeof lanes);
    return lanes;
}

// The box's corners with a fourth lane that never counts as apart.
struct laneBox_t {
    lanes_t mins;
    lanes_t maxs;

    // No float is below -INFINITY or above INFINITY, so the fourth lane, which in a body holds
    // part of the next field, compares as false both times.
    explicit laneBox_t(const bounds_t& box)
        : mins{box.mins.x, box.mins.y, box.mins.z, -INFINITY}, maxs{box.maxs.x, box.maxs.y, box.maxs.z, INFINITY} {}
};

// As Bounds_Intersect: apart when one's maxs lies below the other's mins on some axis.
bool Touches(const entityShared_t& body, const laneBox_t& box) {
    // A lane is all ones where the two are apart and 0 elsewhere. Equal edges don't count as
    // apart: absmax.x 10 touches mins.x 10.
    const laneMask_t apart = (LoadLanes(body.absmax) < box.mins) | (box.maxs < LoadLanes(body.absmin));
    std::array<uint64_t, 2> halves;
    std::memcpy(halves.data(), &apart, sizeof apart);
    return (halves[0] | halves[1]) == 0;
}

// Modules see the order: the latest link first, and a sector before those within it.
void SV_AreaEntitiesNode(const worldSector_t& sector, areaQuery_t& query, const laneBox_t& box) {
    for (int i = sector.count - 1; i >= 0; --i) {
        if (!Touches(SV_GentityNum(sector.entities[i]).r, box)) continue;
        // Leaves this sector and those within it, but a caller may still go on to the sibling,
        // which then stops at its own first match.
        if (query.count == query.numbers.size()) return Com_Printf("SV_AreaEntities: MAXCOUNT\n");
        query.numbers[query.count++] = sector.entities[i];
    }

    if (!sector.children[0]) return;
    // A strict test is enough: an entity in the upper child has its mins beyond dist, so a box
    // ending at dist can't touch it. A box across the plane searches both.
    if (query.box.maxs[sector.axis] > sector.dist) SV_AreaEntitiesNode(*sector.children[0], query, box);
    if (query.box.mins[sector.axis] < sector.dist) SV_AreaEntitiesNode(*sector.children[1], query, box);
}

}  // namespace

void SV_InitWorldSectors() {
    tree.sectors.fill({});
    tree.used = 0;
    // Old pointers into the emptied tree would make the next link try to unlink from a sector that
    // no longer lists the entity.
    for (svEntity_t& link : sv.svEntities) link.worldSector = nullptr;
    SV_BuildWorldSector(0, CM_ModelBounds(CM_InlineModel(WORLD_MODEL_HANDLE)));
}

void SV_SectorList_f() {
    for (int i = 0; i < MAX_WORLD_SECTORS; ++i) Com_Printf("sector %i: %i entities\n", i, tree.sectors[i].count);
}

svEntity_t& SV_SvEntityForGentity(const sharedEntity_t& entity) {
    if (entity.s.number < 0 || entity.s.number >= MAX_GAME_ENTITIES)
        Com_Error(ERROR_DROP, "SV_SvEntityForGentity: bad gEnt");
    return sv.svEntities[entity.s.number];
}

void SV_LinkEntity(sharedEntity_t& entity) {
    svEntity_t& link = SV_SvEntityForGentity(entity);
    // Without this the entity would be listed twice, once by its old place.
    if (link.worldSector) SV_UnlinkEntity(entity);

    const bounds_t box = AbsoluteBounds(entity.r);
    entity.s.solid = EncodeSolid(entity.r);
    entity.r.absmin = box.mins;
    entity.r.absmax = box.maxs;
    link.numClusters = link.lastCluster = 0;
    link.areanum = link.areanum2 = NO_AREA;

    std::array<int, MAX_ENTITY_LEAFS> leafs;
    const boxLeafs_t found = CM_BoxLeafnums(box, leafs);
    // Where no leaf is touched the entity stays unlinked, though its bounds and s.solid are
    // already new.
    if (found.count == 0) return;
    RecordAreas(link, std::span{leafs}.first(found.count), entity);
    RecordClusters(link, std::span{leafs}.first(found.count), found.lastLeaf);

    worldSector_t& sector = SectorHolding(box);
    sector.entities[sector.count++] = static_cast<int16_t>(entity.s.number);
    link.worldSector = &sector;
    entity.r.linkcount = Math_WrapAdd(entity.r.linkcount, 1);
    entity.r.linked = true;
}

void SV_UnlinkEntity(sharedEntity_t& entity) {
    svEntity_t& link = SV_SvEntityForGentity(entity);
    entity.r.linked = false;
    if (!link.worldSector) return;

    worldSector_t& sector = *std::exchange(link.worldSector, nullptr);
    const std::span<int16_t> members = sector.Entities();
    // Shifts the later entries down, which keeps the order of linking that queries follow: 5, 9,
    // 12 without 9 is 5, 12.
    const auto end = std::remove(members.begin(), members.end(), entity.s.number);
    if (end == members.end()) Com_Printf("WARNING: SV_UnlinkEntity: not found in worldSector\n");
    sector.count = static_cast<int>(end - members.begin());
}

int SV_AreaEntities(const bounds_t& box, std::span<int32_t> numbers) {
    areaQuery_t query = {box, numbers};
    SV_AreaEntitiesNode(tree.sectors[0], query, laneBox_t{box});
    return static_cast<int>(query.count);
}
