/*
 * Finds the entities that a client may see, from its eye and through portals, and fills its frame
 * with pointers to their states. The first build of a server frame collects the linked entities
 * and copies their states into a ring; the other clients' builds share that list. When room runs
 * out the oldest lists are given up, and a snapshot's frame number alone tells whether its
 * entities are still there. SV_InitEntityRing must run for each map before a build, and
 * SV_BeginSnapshotFrame before each frame's builds.
 */
#include "server/visibility.h"

#include <algorithm>
#include <bitset>

#include "base/error.h"
#include "base/print.h"
#include "collision/collision.h"
#include "common/hunk.h"
#include "server/game.h"
#include "server/state.h"

namespace {

// With 500 entities a frame the states last for 65 frames. With 100 they would last for 327, but
// RING_LISTS then sets the limit at 128.
constexpr int RING_STATES = 0x8000;
constexpr int RING_LISTS = 128;
static_assert(RING_STATES >= MAX_GAME_ENTITIES, "one frame's list always finds room");

constexpr int CLIENT_MASK_BITS = 32;

// An entity that may be sent this frame, with what every client's pass would else fetch from the module's record.
struct candidate_t {
    // Points to the module's record at first, and to the ring's copy once CopyCandidatesToRing has
    // run.
    const entityState_t* state;
    int number;
    int32_t svFlags;
    int32_t singleClient;
};

// Each frame's states are one list in the ring. The lists from `oldestFrameNum` on are whole.
struct {
    std::span<entityState_t> states;
    int nextIndex = 0;
    int freeCount = 0;

    // Indexed by frame number modulo RING_LISTS.
    std::array<int, RING_LISTS> listLengths = {};
    int nextFrameNum = 0;
    int oldestFrameNum = 0;
    int frameStartNum = 0;  // the number that this frame's list has, or will have

    std::array<candidate_t, MAX_GAME_ENTITIES> candidates = {};
    size_t candidateCount = 0;
} ring;

// One client's pass over the candidates.
struct gathering_t {
    clientSnapshot_t& frame;
    // By entity number. The passes through portals share it, so that no entity is added twice.
    std::bitset<MAX_GAME_ENTITIES> seen;
    bool throughPortal = false;  // so the entities are no longer in order
};

struct viewpoint_t {
    int area;
    std::span<const uint8_t> pvs;
};

// ENTITY_NONE ends a snapshot's entities, so it cannot be one of them.
void CollectCandidates() {
    ring.candidateCount = 0;
    for (int number = 0; number < std::min(sv.numEntities, ENTITY_NONE); ++number) {
        sharedEntity_t& entity = SV_GentityNum(number);
        if (!entity.r.linked || (entity.r.svFlags & SVF_NOCLIENT)) continue;

        // The sorting and the deltas go by this number, so it has to be right before the state is
        // copied.
        if (entity.s.number != number) {
            Com_DevPrintf("FIXING ENT->S.NUMBER %i => %i\n", entity.s.number, number);
            entity.s.number = number;
        }
        ring.candidates[ring.candidateCount++] = {&entity.s, number, entity.r.svFlags, entity.r.singleClient};
    }
}

std::span<candidate_t> Candidates() {
    return std::span{ring.candidates}.first(ring.candidateCount);
}

void CopyCandidatesToRing() {
    const auto count = static_cast<int>(ring.candidateCount);
    // Gives up whole lists, the oldest first, until there is a free list and room for `count`
    // states. With 100 free and 300 needed, dropping a list of 250 leaves 350, which is enough.
    // Snapshots made from a dropped list can no longer be bases.
    while (ring.nextFrameNum - ring.oldestFrameNum >= RING_LISTS || ring.freeCount < count)
        ring.freeCount += ring.listLengths[ring.oldestFrameNum++ % RING_LISTS];

    ring.listLengths[ring.nextFrameNum++ % RING_LISTS] = count;
    ring.freeCount -= count;
    // A frame's list may run over the ring's end and go on at index 0, since each candidate keeps
    // a pointer of its own. The copies keep their values when the module changes its records
    // later.
    for (candidate_t& candidate : Candidates()) {
        candidate.state = &(ring.states[ring.nextIndex] = *candidate.state);
        ring.nextIndex = (ring.nextIndex + 1) % RING_STATES;
    }
}

bool IsMeantFor(const candidate_t& candidate, int clientNum) {
    // singleClient has two readings: a client number for the first two flags, a set of bits for
    // SVF_CLIENTMASK. As a set, 5 has bits 0 and 2 and so names clients 0 and 2.
    const bool isNamed = candidate.singleClient == clientNum;
    if (candidate.svFlags & (isNamed ? SVF_NOTSINGLECLIENT : SVF_SINGLECLIENT)) return false;
    if (!(candidate.svFlags & SVF_CLIENTMASK)) return true;

    // The set has 32 bits, and a shift by 32 or more is undefined.
    if (clientNum >= CLIENT_MASK_BITS) Com_Error(ERROR_DROP, "SVF_CLIENTMASK: clientNum >= 32");
    return (candidate.singleClient >> clientNum & 1) != 0;
}

bool TouchesVisibleCluster(const svEntity_t& entity, std::span<const uint8_t> pvs) {
    const auto clusters = std::span{entity.clusternums}.first(entity.numClusters);
    for (const int cluster : clusters)
        if (CM_RowSeesCluster(pvs, cluster)) return true;
    // A lastCluster of 0 means that the list is complete. An entity in no cluster is not visible.
    if (clusters.empty() || entity.lastCluster == 0) return false;

    // With 40 as the last one listed and a lastCluster of 44, clusters 40 to 44 are all tried. The
    // entity need not touch each of them, so this may send one too many but misses none in that
    // range.
    for (int cluster = clusters.back(); cluster <= entity.lastCluster; ++cluster)
        if (CM_RowSeesCluster(pvs, cluster)) return true;
    return false;
}

// A door stands in two areas, and is seen from both.
bool IsVisible(const svEntity_t& entity, const viewpoint_t& view) {
    return TouchesVisibleCluster(entity, view.pvs) &&
           (CM_AreasConnected(view.area, entity.areanum) || CM_AreasConnected(view.area, entity.areanum2));
}

void Add(gathering_t& gathering, const candidate_t& candidate) {
    // Marked even when the frame is full, where the entity is left out; another pass will not take
    // it up again.
    gathering.seen[candidate.number] = true;
    clientSnapshot_t& frame = gathering.frame;
    if (frame.num_entities < MAX_SNAPSHOT_ENTITIES) frame.ents[frame.num_entities++] = candidate.state;
}

// A portal's generic1 is its range, if it has one.
bool IsInRange(const entityState_t& portal, vector3_t origin) {
    const auto range = static_cast<float>(portal.generic1);
    // Squares are compared, which saves a root: a range of 200 admits squared distances up to
    // 40000.
    return portal.generic1 == 0 || !(Vec3_LengthSquared(portal.origin - origin) > range * range);
}

const sharedEntity_t* SelfPortalOf(int clientNum) {
    if (clientNum >= sv.numEntities) return nullptr;
    // Read from the module's record rather than the candidates, since those hold linked entities
    // only.
    const sharedEntity_t& entity = SV_GentityNum(clientNum);
    return entity.r.svFlags & SVF_SELF_PORTAL2_Y3E ? &entity : nullptr;
}

// Portals behind portals are followed too, each once; but none from the client's own second viewpoint.
void SV_AddVisibleEntities(gathering_t& gathering, vector3_t origin, bool inSelfPortal) {
    clientSnapshot_t& frame = gathering.frame;
    const int leaf = CM_PointLeafnum(origin);
    const viewpoint_t view = {CM_LeafArea(leaf), CM_ClusterPVS(CM_LeafCluster(leaf))};
    // Each viewpoint adds its areas to the same bits, which SV_BuildSnapshot has cleared.
    frame.areabytes = CM_WriteAreaBits(frame.areabits, view.area);

    for (const candidate_t& candidate : Candidates()) {
        if (!IsMeantFor(candidate, frame.ps.clientNum) || gathering.seen[candidate.number]) continue;
        const bool isBroadcast = (candidate.svFlags & SVF_BROADCAST) != 0;
        if (!isBroadcast && !IsVisible(sv.svEntities[candidate.number], view)) continue;

        // Must come before the portal is followed: two portals that see each other would else
        // recurse without end.
        Add(gathering, candidate);
        // A broadcast portal was taken without a test of visibility, so it is not followed.
        if ((candidate.svFlags & SVF_PORTAL) && !isBroadcast && !inSelfPortal && IsInRange(*candidate.state, origin)) {
            gathering.throughPortal = true;
            SV_AddVisibleEntities(gathering, candidate.state->origin2, false);
        }
    }

    // The pass from the second viewpoint gets true, so it follows neither portals nor this branch
    // again.
    if (const sharedEntity_t* self = inSelfPortal ? nullptr : SelfPortalOf(frame.ps.clientNum)) {
        gathering.throughPortal = true;
        SV_AddVisibleEntities(gathering, self->r.s.origin2, true);
    }
}

void GatherEntities(clientSnapshot_t& frame) {
    // The client makes its own entity from its player state.
    gathering_t gathering = {frame};
    // SV_BuildSnapshot has checked that the number is within the set.
    gathering.seen[frame.ps.clientNum] = true;

    const vector3_t eye = frame.ps.origin + vector3_t{0, 0, static_cast<float>(frame.ps.viewheight)};
    SV_AddVisibleEntities(gathering, eye, false);

    // WriteEntities needs ascending numbers. Without a portal the candidates' own order already
    // gives them.
    if (gathering.throughPortal)
        std::ranges::sort(std::span{frame.ents}.first(frame.num_entities), {}, &entityState_t::number);
    // Done once, after all viewpoints have added their areas: from here on a set bit marks an area
    // that is not seen.
    for (uint8_t& bits : frame.areabits) bits = static_cast<uint8_t>(~bits);
}

}  // namespace

void SV_InitEntityRing() {
    // Frame numbers start at 0 again, so a number from the last map could pass SV_IsSnapshotKept;
    // SV_ResetSnapshotRing therefore clears the clients' frames as well.
    ring = {.states = Hunk_AllocArray<entityState_t>(RING_STATES, HUNK_HIGH), .freeCount = RING_STATES};
}

void SV_BeginSnapshotFrame() {
    // Makes the next build collect anew. A snapshot forced between two calls uses the list of the
    // frame before, if one was made.
    ring.frameStartNum = ring.nextFrameNum;
}

void SV_BuildSnapshot(client_t& client) {
    clientSnapshot_t& frame = SV_OutgoingFrame(client);
    // Emptied before the early returns, so that a zombie or a client without an entity gets an
    // empty frame instead of the slot's old content.
    frame.areabits = {};
    frame.areabytes = frame.num_entities = 0;
    frame.frameNum = ring.frameStartNum;
    if (client.state == CS_ZOMBIE) return;

    frame.ps = SV_GameClientNum(SV_ClientNum(client));
    // The number comes from the module's player state and need not be the client's slot, so it is
    // checked before it serves as an index.
    if (frame.ps.clientNum < 0 || frame.ps.clientNum >= MAX_GAME_ENTITIES)
        Com_Error(ERROR_DROP, "SV_SvEntityForGentity: bad gEnt");
    if (!client.gentity) return;

    // True only for the first build of a frame, as copying the list raises nextFrameNum.
    if (ring.nextFrameNum == ring.frameStartNum) {
        CollectCandidates();
        CopyCandidatesToRing();
    }
    GatherEntities(frame);
}

bool SV_IsSnapshotKept(const clientSnapshot_t& frame) {
    // Lists are given up strictly from the oldest on, so one comparison is enough.
    return frame.frameNum >= ring.oldestFrameNum;
}
